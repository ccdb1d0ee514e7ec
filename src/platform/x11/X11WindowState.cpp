#include "platform/x11/X11WindowState.h"

#include "platform/x11/X11Connection.h"

#include <QGuiApplication>
#include <QWidget>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {
// The window's X id, or 0 when it has none (off X11, or never shown).
Window XWindowOf(const QWidget* window) {
  if (!window || QGuiApplication::platformName() != QLatin1String("xcb")) return 0;
  return Window(window->internalWinId());
}

// EWMH's source indication for a request made on the user's behalf by a pager or task bar:
// the window manager honours it whatever window has the focus.
constexpr long kSourceUser = 2;
}  // namespace

bool X11WindowState::IsIconic(const QWidget* window) {
  const Window id = XWindowOf(window);
  if (!id) return false;
  X11Connection connection;
  if (!connection.ok()) return false;
  Display* display = connection.display();
  const Atom wmState = XInternAtom(display, "WM_STATE", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const unsigned long before = connection.SyncErrorCount();
  const int status =
      XGetWindowProperty(display, id, wmState, 0, 2, False, wmState, &type, &format, &count, &after, &data);
  bool iconic = false;
  if (status == Success && connection.SyncErrorCount() == before && data && format == 32 && count >= 1)
    iconic = reinterpret_cast<const long*>(data)[0] == IconicState;
  if (data) XFree(data);
  return iconic;
}

void X11WindowState::Activate(const QWidget* window) {
  const Window id = XWindowOf(window);
  if (!id) return;
  X11Connection connection;
  if (!connection.ok()) return;
  Display* display = connection.display();
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = id;
  event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = kSourceUser;
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  connection.SyncErrorCount();
}
