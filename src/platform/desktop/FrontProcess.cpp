#include "platform/desktop/FrontProcess.h"

#include "platform/dialogs/WindowList.h"

#include <QWidget>

void FrontProcess::BringToFront() {
  // The window the user activated last, not whichever Qt happens to list last.
  QWidget* front = WindowList::Front();
  if (!front || front->testAttribute(Qt::WA_DontShowOnScreen)) return;
  front->raise();
  front->activateWindow();
}

void FrontProcess::ShowWindow(QWidget* window) {
  // A minimised window is unmapped (iconic): show() leaves it so, and Qt holds an activation back
  // until the window is mapped again. Leaving the minimised state maps it, which the window
  // manager takes as a request to restore it; the activation then goes out once it is mapped.
  if (window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
  window->show();
  window->raise();
  window->activateWindow();
  // In front from now on, also for a caller that brings the application forward right after,
  // before the window manager has answered with the activation.
  WindowList::BringForward(window);
}
