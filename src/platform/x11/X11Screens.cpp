/*
 * Lists an X server's monitors through RandR, the primary first. The static RootMonitors reads
 * them in root coordinates from any display and falls back to the whole root window; the grabber
 * and the picker call it on their own connections. List moves every monitor by the first one's
 * top-left, so that monitor starts at (0, 0), and Origin gives that top-left in root coordinates.
 * List and Origin use the connection opened in the constructor.
 */
#include "platform/x11/X11Screens.h"

#include "platform/x11/X11Connection.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

X11Screens::X11Screens(const QByteArray& displayName)
    : connection_(std::make_unique<X11Connection>(displayName)) {}

X11Screens::~X11Screens() = default;

QList<QRect> X11Screens::RootMonitors(_XDisplay* display) {
  if (!display) return {};
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  if (!XRRQueryExtension(display, &eventBase, &errorBase) || !XRRQueryVersion(display, &major, &minor))
    major = minor = 0;
  return RootMonitors(display, major, minor);
}

QList<QRect> X11Screens::RootMonitors(_XDisplay* display, int randrMajor, int randrMinor) {
  if (!display) return {};
  const Window root = DefaultRootWindow(display);
  QList<QRect> monitors;
  // Monitors came with RandR 1.5; older servers get the root window as the one screen.
  if (randrMajor > 1 || (randrMajor == 1 && randrMinor >= 5)) {
    int count = 0;
    XRRMonitorInfo* info = XRRGetMonitors(display, root, True, &count);
    QList<ReportedMonitor> reported;
    for (int i = 0; i < count; ++i)
      reported.append({QRect(info[i].x, info[i].y, info[i].width, info[i].height), info[i].primary != 0});
    // On failure info is null and count stays 0, so Arrange gets an empty list.
    if (info) XRRFreeMonitors(info);
    monitors = Arrange(reported);
  }
  // Also reached when every reported monitor is empty.
  if (monitors.isEmpty()) {
    const int screen = DefaultScreen(display);
    monitors.append(QRect(0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)));
  }
  return monitors;
}

QList<QRect> X11Screens::Arrange(const QList<ReportedMonitor>& reported) {
  QList<QRect> monitors;
  for (const ReportedMonitor& monitor : reported) {
    if (monitor.rect.isEmpty()) continue;
    // Each primary is put in front, so with monitors A, B (primary), C the list is B, A, C.
    if (monitor.primary)
      monitors.prepend(monitor.rect);
    else
      monitors.append(monitor.rect);
  }
  return monitors;
}

QList<QRect> X11Screens::List() {
  QList<QRect> monitors = RootMonitors(connection_->display());
  if (monitors.isEmpty()) return monitors;
  const QPoint origin = monitors.first().topLeft();
  // Example: primary at (1920, 0) and a monitor at (0, 0) give (0, 0) and (-1920, 0).
  for (QRect& rect : monitors) rect.translate(-origin);
  return monitors;
}

QPoint X11Screens::Origin() {
  const QList<QRect> monitors = RootMonitors(connection_->display());
  return monitors.isEmpty() ? QPoint() : monitors.first().topLeft();
}
