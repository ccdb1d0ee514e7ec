#include "platform/dialogs/FileDialogs.h"

#include "platform/dialogs/WindowPlacement.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

namespace {
FileDialogs::Handler saveHandler;
FileDialogs::Handler folderHandler;

bool hasGui() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

// Runs a dialog made for over's window; its first chosen file, or empty. The window owns the
// dialog, so a window that goes while the dialog waits takes it along.
QString run(QPointer<QFileDialog> dialog, QWidget* over, QString* chosenFilter) {
  // The toolkit would centre a dialog without a window under the pointer, on any monitor.
  WindowPlacement::CentreOver(dialog, over);
  QString chosen;
  if (dialog->exec() == QDialog::Accepted && dialog) {
    chosen = dialog->selectedFiles().value(0);
    if (chosenFilter) *chosenFilter = dialog->selectedNameFilter();
  }
  delete dialog;
  WindowPlacement::GiveBackKeyboard(over);
  return chosen;
}
}  // namespace

QString FileDialogs::AskSaveName(QWidget* over, const QString& startPath, const QString& filters,
                                 QString* chosenFilter, Kind kind) {
  if (!hasGui()) return {};
  const QFileInfo start(startPath);
  QPointer<QFileDialog> dialog =
      new QFileDialog(WindowPlacement::OwnerWindow(over), QString(), start.absolutePath(), filters);
  if (kind == Kind::Own) dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  if (chosenFilter && !chosenFilter->isEmpty()) dialog->selectNameFilter(*chosenFilter);
  dialog->selectFile(start.fileName());
  return run(dialog, over, chosenFilter);
}

QString FileDialogs::AskFolder(QWidget* over, const QString& prompt, const QString& startFolder) {
  if (!hasGui()) return {};
  QPointer<QFileDialog> dialog = new QFileDialog(WindowPlacement::OwnerWindow(over), prompt, startFolder);
  dialog->setFileMode(QFileDialog::Directory);
  dialog->setOption(QFileDialog::ShowDirsOnly);
  return run(dialog, over, nullptr);
}

QString FileDialogs::GetSaveFolderItem(const QString& nameFilter, const QString& defaultName, QWidget* over) {
  if (saveHandler) return saveHandler(defaultName);
  // The dialog itself asks before replacing an existing file.
  return AskSaveName(over, QDir::home().filePath(defaultName), nameFilter);
}

QString FileDialogs::SelectFolder(const QString& prompt, QWidget* over) {
  if (folderHandler) return folderHandler(prompt);
  return AskFolder(over, prompt, QDir::homePath());
}

void FileDialogs::SetSaveHandler(Handler handler) { saveHandler = std::move(handler); }
void FileDialogs::SetFolderHandler(Handler handler) { folderHandler = std::move(handler); }
