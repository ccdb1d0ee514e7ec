#pragma once
#include <QObject>

class QWidget;

// The cancel key test of long operations: Escape or Control-. pressed in a watched window since
// the last Reset.
class CancelKeys : public QObject {
  Q_OBJECT
public:
  // Watches key presses in window (and its children) until it goes.
  static void Watch(QWidget* window);
  static bool UserCancelled();
  static void Reset();
  // As if the user had pressed a cancel key.
  static void Request();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};
