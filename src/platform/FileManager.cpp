/*
 * Opens a folder through the desktop's URL handler, or through a test-installed opener when one is
 * set; an empty folder string is refused first.
 */
#include "platform/FileManager.h"

#include <QDesktopServices>
#include <QUrl>

namespace {
std::function<bool(const QString&)> opener;
}

bool FileManager::ShowFolder(const QString& folder) {
  if (folder.isEmpty()) return false;
  return opener ? opener(folder) : QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void FileManager::SetOpener(std::function<bool(const QString&)> o) { opener = std::move(o); }
