#pragma once
#include <QString>
#include <functional>

class QWidget;

// Asks the user for a folder. Tests install a chooser that answers instead of a dialog.
class FolderChooser {
public:
  using Chooser = std::function<QString(const QString& prompt)>;
  // The chosen folder's absolute path; empty when the user cancelled.
  static QString Choose(QWidget* parent, const QString& prompt);
  // Installs a chooser for the process; an empty one restores the dialog.
  static void SetChooser(Chooser chooser);
};
