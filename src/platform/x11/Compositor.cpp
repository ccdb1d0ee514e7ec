/*
 * Opens a private display connection and asks whether anyone owns the default screen's
 * compositing-manager selection.
 */
#include "platform/x11/Compositor.h"

#include <QByteArray>

#include <X11/Xlib.h>

bool Compositor::IsRunning() {
  Display* display = XOpenDisplay(nullptr);
  // An unreachable display reads as no compositor.
  if (!display) return false;
  // A compositing manager owns the selection _NET_WM_CM_S<screen>.
  const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(display));
  const Atom atom = XInternAtom(display, name.constData(), False);
  // Owner None (zero) means nobody holds it.
  const bool running = XGetSelectionOwner(display, atom) != 0;
  XCloseDisplay(display);
  return running;
}
