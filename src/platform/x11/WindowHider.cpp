#include "platform/x11/WindowHider.h"

#include "platform/x11/Compositor.h"
#include "platform/x11/X11Connection.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QtGui/qguiapplication_platform.h>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {
// How often the window's state is asked while waiting.
constexpr int kPollMs = 5;
// Other programs' windows under it repaint when they answer their expose, and parts of ours
// from the event loop: the place is looked at this often until it stops changing, for at most
// kSettleLimitMs (a window that keeps changing, a playing video say, must not hold the shot back).
constexpr int kSettleStepMs = 25;
constexpr int kSettleLimitMs = 300;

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

// The window's rectangle on the root window in screen pixels, border included; empty when gone.
QRect PlaceOnRoot(X11Connection& connection, Window window) {
  Display* display = connection.display();
  const unsigned long before = connection.SyncErrorCount();
  XWindowAttributes attributes{};
  const Status ok = XGetWindowAttributes(display, window, &attributes);
  Window child = 0;
  int x = 0, y = 0;
  const Bool translated = ok && XTranslateCoordinates(display, window, DefaultRootWindow(display), -attributes.border_width,
                                                      -attributes.border_width, &x, &y, &child);
  if (!ok || !translated || connection.SyncErrorCount() != before) return {};
  const int border = 2 * attributes.border_width;
  const QRect root(0, 0, DisplayWidth(display, DefaultScreen(display)), DisplayHeight(display, DefaultScreen(display)));
  return QRect(x, y, attributes.width + border, attributes.height + border).intersected(root);
}

// What the root window shows in rect; empty when it cannot be read.
QByteArray ScreenPixels(X11Connection& connection, const QRect& rect) {
  if (rect.isEmpty()) return {};
  Display* display = connection.display();
  const unsigned long before = connection.SyncErrorCount();
  XImage* image = XGetImage(display, DefaultRootWindow(display), rect.x(), rect.y(), unsigned(rect.width()),
                            unsigned(rect.height()), AllPlanes, ZPixmap);
  if (connection.SyncErrorCount() != before || !image) {
    if (image) XDestroyImage(image);
    return {};
  }
  QByteArray pixels(image->data, qsizetype(image->bytes_per_line) * image->height);
  XDestroyImage(image);
  return pixels;
}

// Our windows have no background the server could fill in: until they repaint, the place the
// hidden window left keeps its pixels. Those under it paint now, and the server has taken in
// what they drew before this returns.
void RepaintOurWindowsUnder(const QWidget* hidden, const QRect& place) {
  bool painted = false;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top == hidden || !top->isVisible() || top->isMinimized()) continue;
    if (!top->frameGeometry().intersects(place)) continue;
    top->repaint();
    painted = true;
  }
  if (!painted) return;
  // A round trip on Qt's own connection, which carried the drawing.
  auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (x11 && x11->display())
    XSync(x11->display(), False);
  else
    QGuiApplication::sync();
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
  const QRect place = window->frameGeometry();
  const QRect placeOnRoot = PlaceOnRoot(connection, frame);
  window->hide();
  QElapsedTimer clock;
  clock.start();
  while (Viewable(connection, client) || (frame != client && Viewable(connection, frame))) {
    if (clock.elapsed() > timeoutMs) break;
    Pump(kPollMs);
  }
  connection.SyncErrorCount();
  RepaintOurWindowsUnder(window, place);
  // What is drawn later (other programs' windows answering their expose, parts of ours painted
  // from the event loop): wait until the place the window left stops changing.
  QByteArray shown = ScreenPixels(connection, placeOnRoot);
  QElapsedTimer settle;
  settle.start();
  while (!shown.isEmpty() && settle.elapsed() < kSettleLimitMs) {
    Pump(kSettleStepMs);
    const QByteArray now = ScreenPixels(connection, placeOnRoot);
    if (now == shown) break;
    shown = now;
  }
  if (Compositor::IsRunning()) {
    // The compositor paints the screen without the window at its next frame.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal rate = screen && screen->refreshRate() > 1 ? screen->refreshRate() : 60.0;
    Pump(int(1000.0 / rate) + 1);
  }
}
