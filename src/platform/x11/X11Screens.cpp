#include "platform/x11/X11Screens.h"

#include "platform/x11/X11Connection.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

X11Screens::X11Screens(const QByteArray& displayName)
    : connection_(std::make_unique<X11Connection>(displayName)) {}

X11Screens::~X11Screens() = default;

QList<QRect> X11Screens::RootMonitors(_XDisplay* display) {
  QList<QRect> monitors;
  if (!display) return monitors;
  const Window root = DefaultRootWindow(display);
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  // Monitors came with RandR 1.5; older servers get the root window as the one screen.
  if (XRRQueryExtension(display, &eventBase, &errorBase) && XRRQueryVersion(display, &major, &minor) &&
      (major > 1 || (major == 1 && minor >= 5))) {
    int count = 0;
    XRRMonitorInfo* info = XRRGetMonitors(display, root, True, &count);
    for (int i = 0; i < count; ++i) {
      const QRect rect(info[i].x, info[i].y, info[i].width, info[i].height);
      if (rect.isEmpty()) continue;
      if (info[i].primary)
        monitors.prepend(rect);
      else
        monitors.append(rect);
    }
    if (info) XRRFreeMonitors(info);
  }
  if (monitors.isEmpty()) {
    const int screen = DefaultScreen(display);
    monitors.append(QRect(0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)));
  }
  return monitors;
}

QList<QRect> X11Screens::List() {
  QList<QRect> monitors = RootMonitors(connection_->display());
  if (monitors.isEmpty()) return monitors;
  const QPoint origin = monitors.first().topLeft();
  for (QRect& rect : monitors) rect.translate(-origin);
  return monitors;
}

QPoint X11Screens::Origin() {
  const QList<QRect> monitors = RootMonitors(connection_->display());
  return monitors.isEmpty() ? QPoint() : monitors.first().topLeft();
}
