/*
 * Replaces the server's monitor list with the given rectangles.
 */
#include "support/TestMonitors.h"

#include <QByteArray>

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

void SetTestMonitors(Display* d, const QVector<QRect>& monitors) {
  const Window root = DefaultRootWindow(d);
  XRRScreenResources* resources = XRRGetScreenResourcesCurrent(d, root);
  for (int i = 0; i < monitors.size(); ++i) {
    const bool primary = i == 0;
    XRRMonitorInfo* info = XRRAllocateMonitor(d, primary ? 1 : 0);
    info->name = XInternAtom(d, QByteArray("TEST-" + QByteArray::number(i)).constData(), False);
    info->primary = primary;
    info->x = monitors[i].x();
    info->y = monitors[i].y();
    info->width = monitors[i].width();
    info->height = monitors[i].height();
    info->mwidth = info->mheight = 100;
    // XRRAllocateMonitor reserves one output slot only for the first monitor, which takes the
    // screen's first output; the others carry no output.
    if (primary) info->outputs[0] = resources->outputs[0];
    XRRSetMonitor(d, root, info);
    XRRFreeMonitors(info);
  }
  XRRFreeScreenResources(resources);
  XSync(d, False);
}
