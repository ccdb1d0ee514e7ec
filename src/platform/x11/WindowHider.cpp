#include "platform/x11/WindowHider.h"

#include "platform/x11/Compositor.h"
#include "platform/x11/X11Connection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <X11/Xlib.h>

namespace {
// How often the window's state is asked while waiting.
constexpr int kPollMs = 5;

// The window's ancestor that is a child of the root: the frame a window manager reparented it
// into, or the window itself.
Window TopLevelOf(Display* display, Window window) {
  Window current = window;
  for (int depth = 0; depth < 16; ++depth) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, current, &root, &parent, &children, &count)) return current;
    if (children) XFree(children);
    if (!parent || parent == root) return current;
    current = parent;
  }
  return current;
}

// False also for a window that is gone.
bool Viewable(X11Connection& connection, Window window) {
  const unsigned long before = connection.SyncErrorCount();
  XWindowAttributes attributes{};
  const Status ok = XGetWindowAttributes(connection.display(), window, &attributes);
  if (!ok || connection.SyncErrorCount() != before) return false;
  return attributes.map_state == IsViewable;
}

// Runs the event loop for this long, so Qt sends its requests and handles its events meanwhile.
void Pump(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec(QEventLoop::ExcludeUserInputEvents);
}
}  // namespace

void WindowHider::HideUntilOffScreen(QWidget* window, int timeoutMs) {
  if (!window) return;
  const bool wasVisible = window->isVisible() && window->windowHandle();
  // Only an X window has a place on the screen to wait for (tests run without one).
  if (!wasVisible || QGuiApplication::platformName() != QLatin1String("xcb")) {
    window->hide();
    return;
  }
  X11Connection connection;
  if (!connection.ok()) {
    window->hide();
    return;
  }
  const Window client = Window(window->winId());
  const Window frame = TopLevelOf(connection.display(), client);
  window->hide();
  QElapsedTimer clock;
  clock.start();
  while (Viewable(connection, client) || (frame != client && Viewable(connection, frame))) {
    if (clock.elapsed() > timeoutMs) break;
    Pump(kPollMs);
  }
  connection.SyncErrorCount();
  if (Compositor::IsRunning()) {
    // The compositor paints the screen without the window at its next frame.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal rate = screen && screen->refreshRate() > 1 ? screen->refreshRate() : 60.0;
    Pump(int(1000.0 / rate) + 1);
  }
}
