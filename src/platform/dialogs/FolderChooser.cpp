/*
 * Returns the folder that the installed chooser gives, or the folder dialog when no chooser is
 * set, as an absolute path; an empty answer stays empty.
 */
#include "platform/dialogs/FolderChooser.h"

#include "platform/dialogs/FileDialogs.h"

#include <QDir>

namespace {
FolderChooser::Chooser chooser;
}

QString FolderChooser::Choose(QWidget* parent, const QString& prompt, const QString& startFolder) {
  const QString folder =
      chooser ? chooser(prompt, startFolder) : FileDialogs::AskFolder(parent, prompt, startFolder);
  return folder.isEmpty() ? QString() : QDir(folder).absolutePath();
}

void FolderChooser::SetChooser(Chooser c) { chooser = std::move(c); }
