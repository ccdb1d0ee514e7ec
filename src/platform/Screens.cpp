/*
 * Current gives the test-installed screens or one X11Screens made on first use; WidgetGeometry
 * scales a rectangle for the screen that holds its centre.
 */
#include "platform/Screens.h"

#include "platform/ServiceSlot.h"
#include "platform/x11/X11Screens.h"

#include <QGuiApplication>
#include <QScreen>

namespace {
using Slot = ServiceSlot<Screens, X11Screens>;
}  // namespace

Screens& Screens::Current() { return Slot::Get(); }

void Screens::SetCurrent(Screens* screens) { Slot::Set(screens); }

QRect Screens::WidgetGeometry(const QRect& desktopRect) {
  const QRect root = desktopRect.translated(Origin());
  // Qt keeps each screen's top-left in screen pixels and scales what lies on it from there.
  const QScreen* screen = QGuiApplication::primaryScreen();
  for (const QScreen* candidate : QGuiApplication::screens()) {
    // Screen sizes are in scaled pixels, so multiplying by the ratio gives the native extent to
    // test against.
    const QRect native(candidate->geometry().topLeft(), candidate->geometry().size() * candidate->devicePixelRatio());
    if (native.contains(root.center())) {
      screen = candidate;
      break;
    }
  }
  if (!screen) return root;
  const qreal ratio = screen->devicePixelRatio();
  if (ratio == 1.0) return root;
  const QPoint origin = screen->geometry().topLeft();
  // For example, with ratio 2, origin (1920,0) and a root rect at (2120,100) of 400x300: (1920,0)
  // + (200,100)/2 = (2020,50), and the size is 200x150.
  return QRect(origin + (root.topLeft() - origin) / ratio, root.size() / ratio);
}
