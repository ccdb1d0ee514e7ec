#include "platform/x11/WindowHider.h"

#include "platform/x11/Compositor.h"
#include "platform/x11/X11Connection.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QtGui/qguiapplication_platform.h>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <memory>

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

// Our windows have no background the server could fill in: until they repaint, the places the
// gone windows left keep their pixels. Those under them paint now, and the server has taken in
// what they drew before this returns.
void RepaintOurWindowsUnder(const QList<QRect>& places) {
  bool painted = false;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (!top->isVisible() || top->isMinimized()) continue;
    const QRect frame = top->frameGeometry();
    if (std::none_of(places.begin(), places.end(), [&](const QRect& place) { return frame.intersects(place); }))
      continue;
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

// One of our windows as it stood on the screen before it went.
struct Shown {
  QPointer<QWidget> widget;
  Window client = 0;
  // The frame a window manager put around it, or the window itself.
  Window frame = 0;
  // In Qt's coordinates, and in the root window's pixels.
  QRect place;
  QRect placeOnRoot;
};

// The places as the root window shows them, one after the other; empty when none can be read.
QByteArray ScreenPixels(X11Connection& connection, const QList<Shown>& shown) {
  QByteArray pixels;
  for (const Shown& window : shown) pixels += ScreenPixels(connection, window.placeOnRoot);
  return pixels;
}

// Takes the windows off the screen with takeAway (hide or close, in the order given) and waits
// until those that were shown are gone from it.
void TakeOffScreen(const QList<QWidget*>& windows, void (*takeAway)(QWidget*), int timeoutMs) {
  QList<QPointer<QWidget>> guarded;
  for (QWidget* window : windows) guarded.append(window);
  const bool anyShown = std::any_of(windows.begin(), windows.end(),
                                    [](const QWidget* w) { return w && w->isVisible() && w->windowHandle(); });
  // Only an X window has a place on the screen to wait for (tests run without one).
  std::unique_ptr<X11Connection> connection;
  if (anyShown && QGuiApplication::platformName() == QLatin1String("xcb")) {
    connection = std::make_unique<X11Connection>();
    if (!connection->ok()) connection.reset();
  }
  QList<Shown> shown;
  for (QWidget* window : windows) {
    if (!connection || !window || !window->isVisible() || !window->windowHandle()) continue;
    Shown s;
    s.widget = window;
    s.client = Window(window->winId());
    s.frame = TopLevelOf(connection->display(), s.client);
    s.place = window->frameGeometry();
    s.placeOnRoot = PlaceOnRoot(*connection, s.frame);
    shown.append(s);
  }
  // A close handler may close or delete another of the windows.
  for (const QPointer<QWidget>& window : guarded)
    if (window) takeAway(window);
  // One that refused to close stays where it is.
  const auto stays = [](const Shown& s) { return s.widget && s.widget->isVisible(); };
  shown.erase(std::remove_if(shown.begin(), shown.end(), stays), shown.end());
  if (shown.isEmpty()) return;
  const auto anyViewable = [&] {
    return std::any_of(shown.begin(), shown.end(), [&](const Shown& s) {
      return Viewable(*connection, s.client) || (s.frame != s.client && Viewable(*connection, s.frame));
    });
  };
  QElapsedTimer clock;
  clock.start();
  while (anyViewable()) {
    if (clock.elapsed() > timeoutMs) break;
    Pump(kPollMs);
  }
  connection->SyncErrorCount();
  QList<QRect> places;
  for (const Shown& s : shown) places.append(s.place);
  RepaintOurWindowsUnder(places);
  // What is drawn later (other programs' windows answering their expose, parts of ours painted
  // from the event loop): wait until the places the windows left stop changing.
  QByteArray seen = ScreenPixels(*connection, shown);
  QElapsedTimer settle;
  settle.start();
  while (!seen.isEmpty() && settle.elapsed() < kSettleLimitMs) {
    Pump(kSettleStepMs);
    const QByteArray now = ScreenPixels(*connection, shown);
    if (now == seen) break;
    seen = now;
  }
  if (Compositor::IsRunning()) {
    // The compositor paints the screen without the windows at its next frame.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal rate = screen && screen->refreshRate() > 1 ? screen->refreshRate() : 60.0;
    Pump(int(1000.0 / rate) + 1);
  }
}
}  // namespace

void WindowHider::HideUntilOffScreen(QWidget* window, int timeoutMs) {
  TakeOffScreen({window}, [](QWidget* w) { w->hide(); }, timeoutMs);
}

void WindowHider::CloseUntilOffScreen(const QList<QWidget*>& windows, int timeoutMs) {
  TakeOffScreen(windows, [](QWidget* w) { w->close(); }, timeoutMs);
}
