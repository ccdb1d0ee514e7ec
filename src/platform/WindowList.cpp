/*
 * Collects the visible top-level widgets that count as windows and picks the front one. Both calls
 * return nothing when the process runs without a widget application.
 */
#include "platform/WindowList.h"

#include <QApplication>
#include <QWidget>

QList<QWidget*> WindowList::Windows() {
  QList<QWidget*> result;
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return result;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    const Qt::WindowType type = w->windowType();
    // Popups, tool tips and the desktop widget are top-level widgets but not windows here.
    if (!w->isVisible() || type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop) continue;
    result.append(w);
  }
  return result;
}

int WindowList::Count() { return int(Windows().size()); }

QWidget* WindowList::Front() {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
  if (QWidget* active = QApplication::activeWindow()) return active;
  const QList<QWidget*> windows = Windows();
  // With no active window, the last one listed stands in front.
  return windows.isEmpty() ? nullptr : windows.last();
}
