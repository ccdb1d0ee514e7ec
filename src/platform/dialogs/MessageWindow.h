#pragma once
#include <QDialog>

class QPushButton;
class QTextEdit;

// A message for the user with one OK button. A text longer than its screen has room for (a list
// of files, a long path) scrolls inside the window, so the window and its button stay on the
// screen. Return, Enter and Space press OK, Escape closes it too; the arrows and Page Up/Down scroll
// the text once it has the focus (Tab). Given the window whose command it speaks for, it is
// transient for that window and opens over it; without one, on the main screen.
class MessageWindow : public QDialog {
  Q_OBJECT
public:
  explicit MessageWindow(const QString& text, QWidget* parent = nullptr);

  QTextEdit* MessageText;
  QPushButton* OkButton;
};
