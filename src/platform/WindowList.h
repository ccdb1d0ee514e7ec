#pragma once
#include <QList>

class QWidget;

// The application's open windows, front to back as far as Qt knows.
class WindowList {
public:
  // Visible top-level windows (menus, tool tips and the like are not windows here).
  static QList<QWidget*> Windows();
  static int Count();
  // The active window, else the visible window shown last; nullptr when none.
  static QWidget* Front();
};
