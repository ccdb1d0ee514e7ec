#pragma once
#include <QDialog>
#include <QRect>
#include <QSize>

class QPushButton;
class QTextEdit;

// A message for the user with one OK button. A text longer than its screen has room for (a list
// of files, a long path) scrolls inside the window, so the window and its button stay on the
// screen. Return, Enter, Space and Escape press OK; arrows and Page Up/Down scroll the text once it
// has the focus (Tab).
class MessageWindow : public QDialog {
  Q_OBJECT
public:
  explicit MessageWindow(const QString& text, QWidget* parent = nullptr);

  // The size of the window's contents for a text whose lines, wrapped at word boundaries (or
  // anywhere when a word is longer than a line), need textSize: as large as the text, but no more
  // than the usable area of a screen leaves room for, with the window manager's frame around it.
  static QSize ContentSize(const QSize& textSize, const QSize& buttonRow, const QRect& area);

  QTextEdit* MessageText;
  QPushButton* OkButton;
};
