#include "platform/dialogs/FolderChooser.h"

#include <QDir>
#include <QFileDialog>

namespace {
FolderChooser::Chooser chooser;
}

QString FolderChooser::Choose(QWidget* parent, const QString& prompt) {
  const QString folder = chooser ? chooser(prompt) : QFileDialog::getExistingDirectory(parent, prompt);
  return folder.isEmpty() ? QString() : QDir(folder).absolutePath();
}

void FolderChooser::SetChooser(Chooser c) { chooser = std::move(c); }
