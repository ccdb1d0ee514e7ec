#include "platform/x11/X11WindowPicker.h"

#include "platform/desktop/QuitSignals.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11ScreenGrabber.h"
#include "platform/x11/X11Screens.h"

#include <QElapsedTimer>
#include <QList>

#include <cerrno>
#include <functional>

#include <poll.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>

namespace {
// Another client may hold the pointer for a moment (a menu closing, the hot key's own release).
constexpr int kGrabTries = 50;
constexpr int kGrabRetryMs = 20;
// How long one wait for events lasts, so Escape is also seen by reading the key state.
constexpr int kWaitMs = 20;

bool HasWmState(Display* display, Window window, Atom wmState) {
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  const int status =
      XGetWindowProperty(display, window, wmState, 0, 0, False, AnyPropertyType, &type, &format, &items, &after, &data);
  if (data) XFree(data);
  return status == Success && type != 0;
}

// The client window inside a top-level (usually a window manager's frame): the first window,
// breadth first, that carries WM_STATE; the top-level itself when none does.
Window ClientOf(Display* display, Window topLevel) {
  const Atom wmState = XInternAtom(display, "WM_STATE", True);
  if (!wmState) return topLevel;
  QList<Window> queue{topLevel};
  while (!queue.isEmpty()) {
    const Window window = queue.takeFirst();
    if (HasWmState(display, window, wmState)) return window;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count)) {
      for (unsigned int i = 0; i < count; ++i) queue.append(children[i]);
      if (children) XFree(children);
    }
  }
  return topLevel;
}

bool GrabWithRetries(const std::function<int()>& grab) {
  for (int i = 0; i < kGrabTries; ++i) {
    if (grab() == GrabSuccess) return true;
    usleep(kGrabRetryMs * 1000);
  }
  return false;
}
}  // namespace

X11WindowPicker::X11WindowPicker(const QByteArray& displayName, int timeoutMs)
    : displayName_(displayName), timeoutMs_(timeoutMs) {}

WindowPicker::Result X11WindowPicker::PickWindow() {
  X11Connection connection(displayName_);
  if (!connection.ok()) return {};
  Display* display = connection.display();
  const Window root = DefaultRootWindow(display);

  const Cursor crosshair = XCreateFontCursor(display, XC_crosshair);
  const bool pointerGrabbed = GrabWithRetries([&] {
    return XGrabPointer(display, root, False, ButtonPressMask | ButtonReleaseMask, GrabModeAsync, GrabModeAsync, 0,
                        crosshair, CurrentTime);
  });
  if (!pointerGrabbed) {
    XFreeCursor(display, crosshair);
    return {};
  }
  // Escape should not reach other programs while picking; without the grab it is still read
  // from the key state below.
  const bool keyboardGrabbed = GrabWithRetries(
      [&] { return XGrabKeyboard(display, root, False, GrabModeAsync, GrabModeAsync, CurrentTime); });
  const KeyCode escape = XKeysymToKeycode(display, XK_Escape);

  QElapsedTimer clock;
  clock.start();
  bool cancelled = false, done = false, pressed = false;
  Window target = 0;
  while (!done && !cancelled) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == ButtonPress && event.xbutton.button == Button1) {
        pressed = true;
        target = event.xbutton.subwindow;
      } else if (event.type == ButtonRelease && event.xbutton.button == Button1 && pressed) {
        // The button is up again, so the release does not reach the window under the pointer.
        pressed = false;
        if (target) done = true;  // a click on the bare desktop picks nothing; keep picking
      } else if (event.type == KeyPress && event.xkey.keycode == escape) {
        cancelled = true;
      }
      if (done || cancelled) break;
    }
    if (done || cancelled) break;
    if (!keyboardGrabbed && escape) {
      char keys[32] = {};
      XQueryKeymap(display, keys);
      if (keys[escape >> 3] & (1 << (escape & 7))) cancelled = true;
    }
    if (timeoutMs_ >= 0 && clock.elapsed() > timeoutMs_) cancelled = true;
    // The quit signals are read by the event loop, which does not run while this one does: a
    // pick ends when one comes, so the program can quit.
    if (QuitSignals::Received()) cancelled = true;
    if (cancelled) break;
    pollfd wait{ConnectionNumber(display), POLLIN, 0};
    if (poll(&wait, 1, kWaitMs) < 0 && errno != EINTR) cancelled = true;
  }
  XUngrabPointer(display, CurrentTime);
  if (keyboardGrabbed) XUngrabKeyboard(display, CurrentTime);
  XFreeCursor(display, crosshair);
  XSync(display, False);
  if (cancelled) return {};

  // The window may be gone by now; its errors are counted, not fatal.
  const unsigned long before = connection.SyncErrorCount();
  const Window client = ClientOf(display, target);
  XWindowAttributes attributes{};
  Window child = 0;
  int x = 0, y = 0;
  const bool placed = XGetWindowAttributes(display, client, &attributes) &&
                      XTranslateCoordinates(display, client, root, 0, 0, &x, &y, &child);
  if (!placed || connection.SyncErrorCount() != before) return {};

  const QList<QRect> monitors = X11Screens::RootMonitors(display);
  const QPoint origin = monitors.isEmpty() ? QPoint() : monitors.first().topLeft();
  Result result;
  result.rect = QRect(QPoint(x, y) - origin, QSize(attributes.width, attributes.height));
  X11ScreenGrabber grabber(displayName_);
  result.picture = grabber.Grab(result.rect);
  if (result.picture.isNull()) return {};
  result.picked = true;
  return result;
}
