#include "platform/dialogs/FileDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>

namespace {
FileDialogs::Handler saveHandler;
FileDialogs::Handler folderHandler;

bool hasGui() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }
}  // namespace

QString FileDialogs::GetSaveFolderItem(const QString& nameFilter, const QString& defaultName) {
  if (saveHandler) return saveHandler(defaultName);
  if (!hasGui()) return {};
  // The dialog itself asks before replacing an existing file.
  return QFileDialog::getSaveFileName(nullptr, QString(), QDir::home().filePath(defaultName), nameFilter);
}

QString FileDialogs::SelectFolder(const QString& prompt) {
  if (folderHandler) return folderHandler(prompt);
  if (!hasGui()) return {};
  return QFileDialog::getExistingDirectory(nullptr, prompt, QDir::homePath());
}

void FileDialogs::SetSaveHandler(Handler handler) { saveHandler = std::move(handler); }
void FileDialogs::SetFolderHandler(Handler handler) { folderHandler = std::move(handler); }
