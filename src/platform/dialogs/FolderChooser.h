#pragma once
#include <QString>
#include <functional>

class QWidget;

// Asks the user for a folder. Tests install a chooser that answers instead of a dialog.
class FolderChooser {
public:
  // Gets the prompt and the folder the dialog opens at.
  using Chooser = std::function<QString(const QString& prompt, const QString& startFolder)>;
  // The chosen folder's absolute path; empty when the user cancelled. The dialog opens at
  // startFolder.
  static QString Choose(QWidget* parent, const QString& prompt, const QString& startFolder);
  // Installs a chooser for the process; an empty one restores the dialog.
  static void SetChooser(Chooser chooser);
};
