#pragma once
#include <QObject>
#include <QPointer>

class QAbstractButton;
class QPushButton;
class QWidget;

// Return and Escape for the program's windows. They are plain widgets, where a button marked
// default answers no key of its own: Return presses the window's enabled default button, Escape
// its cancel button. Only keys that the focused control leaves unused reach here, so a multi-line
// field or a key field keeps its own keys.
class DialogKeys : public QObject {
  Q_OBJECT
public:
  // cancel may be null: Escape is then left to the window. The handler goes with the window.
  static DialogKeys* Install(QWidget* window, QAbstractButton* cancel = nullptr);

  // The button Return presses now: the first visible, enabled push button of the window that is
  // marked default, or null.
  static QPushButton* DefaultButton(QWidget* window);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  DialogKeys(QWidget* window, QAbstractButton* cancel);
  QPointer<QAbstractButton> cancel_;
};
