#include "platform/FrontProcess.h"

#include <QApplication>
#include <QWidget>

void FrontProcess::BringToFront() {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  QWidget* front = QApplication::activeWindow();
  if (!front) {
    // Top-level widgets are listed in creation order; the last visible one was shown last.
    const auto windows = QApplication::topLevelWidgets();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
      if ((*it)->isVisible() && (*it)->isWindow() && !(*it)->testAttribute(Qt::WA_DontShowOnScreen)) {
        front = *it;
        break;
      }
    }
  }
  if (!front) return;
  front->raise();
  front->activateWindow();
}
