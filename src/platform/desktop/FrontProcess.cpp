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
