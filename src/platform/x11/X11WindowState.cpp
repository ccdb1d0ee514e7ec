#include "platform/x11/X11WindowState.h"

#include "platform/x11/X11Connection.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>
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

// A window manager that offers frame extents answers at once; this is the most a window's first
// show waits for one that is stuck.
constexpr int kFrameAnswerMs = 300;
constexpr int kFramePollMs = 2;

bool Supported(Display* display, Atom wanted) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom supported = XInternAtom(display, "_NET_SUPPORTED", False);
  bool found = false;
  if (XGetWindowProperty(display, DefaultRootWindow(display), supported, 0, 4096, False, XA_ATOM, &type, &format,
                         &count, &after, &data) == Success &&
      data && format == 32) {
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count && !found; ++i) found = atoms[i] == wanted;
  }
  if (data) XFree(data);
  return found;
}

// left, right, top, bottom, as the window manager set them; false when not (yet) set.
bool ReadExtents(X11Connection& connection, Window id, Atom extents, long out[4]) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const unsigned long before = connection.SyncErrorCount();
  const int status = XGetWindowProperty(connection.display(), id, extents, 0, 4, False, XA_CARDINAL, &type, &format,
                                        &count, &after, &data);
  const bool ok = status == Success && connection.SyncErrorCount() == before && data && format == 32 && count == 4;
  if (ok)
    for (int i = 0; i < 4; ++i) out[i] = reinterpret_cast<const long*>(data)[i];
  if (data) XFree(data);
  return ok;
}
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

QMargins X11WindowState::FrameExtents(QWidget* window) {
  if (!window || QGuiApplication::platformName() != QLatin1String("xcb")) return {};
  X11Connection connection;
  if (!connection.ok()) return {};
  Display* display = connection.display();
  const Atom request = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
  if (!Supported(display, request)) return {};
  const Window id = Window(window->winId());
  if (!id) return {};
  const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
  // Asked each time: the window's hints (a frameless window, a dialog) may have changed since.
  XDeleteProperty(display, id, extents);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = id;
  event.xclient.message_type = request;
  event.xclient.format = 32;
  XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  long edges[4] = {};
  QElapsedTimer waited;
  waited.start();
  bool answered = false;
  while (!(answered = ReadExtents(connection, id, extents, edges)) && waited.elapsed() < kFrameAnswerMs)
    QThread::msleep(kFramePollMs);
  if (!answered) return {};
  // The window manager counts screen pixels; the window is placed in its own.
  const qreal ratio = window->devicePixelRatioF();
  const auto own = [ratio](long pixels) { return int(qRound(pixels / ratio)); };
  return {own(edges[0]), own(edges[2]), own(edges[1]), own(edges[3])};
}

std::optional<QPoint> X11WindowState::RootPosition(const QWidget* window) {
  const Window id = XWindowOf(window);
  if (!id) return std::nullopt;
  X11Connection connection;
  if (!connection.ok()) return std::nullopt;
  Display* display = connection.display();
  const unsigned long before = connection.SyncErrorCount();
  int x = 0, y = 0;
  Window child = 0;
  const bool same =
      XTranslateCoordinates(display, id, DefaultRootWindow(display), 0, 0, &x, &y, &child) == True;
  if (!same || connection.SyncErrorCount() != before) return std::nullopt;
  // The server counts screen pixels.
  const qreal ratio = window->devicePixelRatioF();
  return QPoint(qRound(x / ratio), qRound(y / ratio));
}
