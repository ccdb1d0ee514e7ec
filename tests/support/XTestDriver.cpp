#include "support/XTestDriver.h"

#include "support/TestMonitors.h"
#include "support/VellicorProcess.h"

#include <QElapsedTimer>
#include <QThread>
#include <QUrl>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <functional>

namespace {
Display* dpy(void* d) { return static_cast<Display*>(d); }

XErrorHandler previousHandler = nullptr;
// Windows are listed while the program maps and destroys its own: one that goes between the
// listing and the question about it is no failure (Xlib's default handler would end the test).
bool focusRefused = false;
int ignoreGoneWindows(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow || error->error_code == BadDrawable) return 0;
  // Focus on a window the window manager has not made viewable yet (see createKeyWindow).
  if (error->error_code == BadMatch && error->request_code == X_SetInputFocus) {
    focusRefused = true;
    return 0;
  }
  return previousHandler ? previousHandler(display, error) : 0;
}

void collect(Display* d, Window w, QStringList& names, const QString& wanted, QList<QRect>* found,
             QList<Window>* ids = nullptr) {
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &count)) return;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
    char* name = nullptr;
    if (XFetchName(d, children[i], &name) && name) {
      const QString n = QString::fromUtf8(name);
      names << n;
      if (found && n == wanted) {
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates(d, children[i], root, 0, 0, &x, &y, &child);
        found->append(QRect(x, y, a.width, a.height));
        if (ids) ids->append(children[i]);
      }
      XFree(name);
    }
    collect(d, children[i], names, wanted, found, ids);
  }
  if (children) XFree(children);
}

// The windows of this name below w, mapped or not.
void collectAll(Display* d, Window w, const QString& wanted, QList<Window>& ids) {
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &count)) return;
  for (unsigned i = 0; i < count; ++i) {
    char* name = nullptr;
    if (XFetchName(d, children[i], &name) && name) {
      if (QString::fromUtf8(name) == wanted) ids.append(children[i]);
      XFree(name);
    }
    collectAll(d, children[i], wanted, ids);
  }
  if (children) XFree(children);
}

// The pid in a window's _NET_WM_PID, or 0.
long windowPid(Display* d, Window w) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  long pid = 0;
  if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL, &type, &format, &count,
                         &after, &data) == Success &&
      data) {
    if (type == XA_CARDINAL && format == 32 && count == 1) pid = *reinterpret_cast<const long*>(data);
    XFree(data);
  }
  return pid;
}

// The first window at or under w that process pid made, or None.
Window windowOfPid(Display* d, Window w, long pid) {
  if (windowPid(d, w) == pid) return w;
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &count)) return None;
  Window found = None;
  for (unsigned i = 0; i < count && found == None; ++i) found = windowOfPid(d, children[i], pid);
  if (children) XFree(children);
  return found;
}

// The viewable children of the root, lowest first, with their attributes.
QList<QPair<Window, XWindowAttributes>> mappedTopLevels(Display* d) {
  QList<QPair<Window, XWindowAttributes>> mapped;
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return mapped;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes a;
    if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable) mapped.append({children[i], a});
  }
  if (children) XFree(children);
  return mapped;
}

// The first viewable window of this name and its place, or None.
Window firstNamed(Display* d, const QString& name, QRect* place = nullptr) {
  QStringList names;
  QList<QRect> found;
  QList<Window> ids;
  collect(d, DefaultRootWindow(d), names, name, &found, &ids);
  if (ids.isEmpty()) return None;
  if (place) *place = found.first();
  return ids.first();
}
// A client message about window, sent to target (the window itself, or the root window for the
// window manager to take).
void sendClientMessage(Display* d, Window target, Window window, const char* type, long data0, long eventMask) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(d, type, False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = data0;
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, target, False, eventMask, &e);
  XSync(d, False);
}

// One XDND message from source to target (data.l[0] is always the source).
void sendXdnd(Display* d, Window target, Window source, const char* message, long l1, long l2, long l3, long l4) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = target;
  e.xclient.message_type = XInternAtom(d, message, False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(source);
  e.xclient.data.l[1] = l1;
  e.xclient.data.l[2] = l2;
  e.xclient.data.l[3] = l3;
  e.xclient.data.l[4] = l4;
  XSendEvent(d, target, False, NoEventMask, &e);
  XFlush(d);
}

// The 32-bit items of a window's property of this type; empty when it has none.
QList<long> longProperty(Display* d, Window w, const char* property, Atom wanted, long most) {
  QList<long> items;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, XInternAtom(d, property, False), 0, most, False, wanted, &type, &format, &count, &after,
                         &data) == Success &&
      data) {
    if (type == wanted && format == 32)
      for (unsigned long i = 0; i < count; ++i) items << reinterpret_cast<const long*>(data)[i];
    XFree(data);
  }
  return items;
}
}  // namespace

XTestDriver::XTestDriver(const QString& display) {
  display_ = XOpenDisplay(display.toLocal8Bit().constData());
  if (XErrorHandler old = XSetErrorHandler(ignoreGoneWindows); old != ignoreGoneWindows) previousHandler = old;
  int screen = 0;
  xcb_connection_t* probe = xcb_connect(display.toLocal8Bit().constData(), &screen);
  if (xcb_connection_has_error(probe)) {
    xcb_disconnect(probe);
    return;
  }
  xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(probe));
  for (int i = 0; i < screen && roots.rem; ++i) xcb_screen_next(&roots);
  grabProbe_ = probe;
  grabProbeRoot_ = roots.data->root;
}

XTestDriver::~XTestDriver() {
  if (focusWatch_) XCloseDisplay(dpy(focusWatch_));
  if (grabProbe_) xcb_disconnect(static_cast<xcb_connection_t*>(grabProbe_));
  if (display_) XCloseDisplay(dpy(display_));
}

void XTestDriver::keyDown(const char* keysym) {
  XTestFakeKeyEvent(dpy(display_), XKeysymToKeycode(dpy(display_), XStringToKeysym(keysym)), True, CurrentTime);
  XFlush(dpy(display_));
}

void XTestDriver::keyUp(const char* keysym) {
  XTestFakeKeyEvent(dpy(display_), XKeysymToKeycode(dpy(display_), XStringToKeysym(keysym)), False, CurrentTime);
  XFlush(dpy(display_));
}

void XTestDriver::tap(const char* keysym, int holdMs) {
  keyDown(keysym);
  QThread::msleep(holdMs);
  keyUp(keysym);
}

void XTestDriver::tapTogether(const QStringList& modifiers, const char* keysym, int leadMicroseconds) {
  Display* d = dpy(display_);
  const auto code = [d](const QString& name) { return XKeysymToKeycode(d, XStringToKeysym(name.toLatin1().constData())); };
  for (const QString& modifier : modifiers) XTestFakeKeyEvent(d, code(modifier), True, CurrentTime);
  if (leadMicroseconds > 0) {
    XFlush(d);
    QThread::usleep(unsigned(leadMicroseconds));
  }
  XTestFakeKeyEvent(d, code(QString::fromLatin1(keysym)), True, CurrentTime);
  XFlush(d);
  XTestFakeKeyEvent(d, code(QString::fromLatin1(keysym)), False, CurrentTime);
  // With a lead the key also comes up ahead of the modifiers, as a hand lets go.
  if (leadMicroseconds > 0) XFlush(d);
  for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) XTestFakeKeyEvent(d, code(*it), False, CurrentTime);
  XFlush(d);
}

void XTestDriver::moveTo(int x, int y) {
  XTestFakeMotionEvent(dpy(display_), -1, x, y, CurrentTime);
  XFlush(dpy(display_));
}

void XTestDriver::buttonDown(int button) {
  XTestFakeButtonEvent(dpy(display_), unsigned(button), True, CurrentTime);
  XFlush(dpy(display_));
}

void XTestDriver::buttonUp(int button) {
  XTestFakeButtonEvent(dpy(display_), unsigned(button), False, CurrentTime);
  XFlush(dpy(display_));
}

void XTestDriver::click(int x, int y, int button) {
  // Two clicks at one place within the double-click time are a double click to the toolkit, as to
  // a user; a test can get from one to the next in less on a fast machine (a tray icon clicked
  // again a few steps later got its double-click signal, not a click). Single clicks come farther
  // apart, as a user's do. Qt's default time is 400 ms, its distance a few pixels.
  constexpr qint64 kDoubleClickMs = 400 + 100;
  constexpr int kDoubleClickDistance = 10;
  if (lastClick_.isValid() && button == lastClickButton_ &&
      (QPoint(x, y) - lastClickAt_).manhattanLength() <= kDoubleClickDistance && lastClick_.elapsed() < kDoubleClickMs)
    QThread::msleep(kDoubleClickMs - lastClick_.elapsed());
  lastClick_.start();
  lastClickAt_ = QPoint(x, y);
  lastClickButton_ = button;
  moveTo(x, y);
  QThread::msleep(20);
  buttonDown(button);
  QThread::msleep(20);
  buttonUp(button);
}

void XTestDriver::doubleClick(int x, int y) {
  click(x, y);
  QThread::msleep(60);
  // The second click of the pair is meant to come within the double-click time.
  moveTo(x, y);
  buttonDown(1);
  QThread::msleep(20);
  buttonUp(1);
  lastClick_.start();
}

QImage XTestDriver::grabRoot(const QRect& rect) {
  Display* d = dpy(display_);
  const Window root = DefaultRootWindow(d);
  XWindowAttributes a;
  XGetWindowAttributes(d, root, &a);
  const QRect r = rect.isNull() ? QRect(0, 0, a.width, a.height) : rect;
  XImage* img = XGetImage(d, root, r.x(), r.y(), unsigned(r.width()), unsigned(r.height()), AllPlanes, ZPixmap);
  if (!img) return QImage();
  QImage out(r.size(), QImage::Format_RGB32);
  for (int y = 0; y < r.height(); ++y)
    for (int x = 0; x < r.width(); ++x) out.setPixel(x, y, 0xFF000000u | (XGetPixel(img, x, y) & 0xFFFFFFu));
  XDestroyImage(img);
  return out;
}

QStringList XTestDriver::mappedWindowNames() {
  QStringList names;
  collect(dpy(display_), DefaultRootWindow(dpy(display_)), names, QString(), nullptr);
  return names;
}

QRect XTestDriver::windowGeometry(const QString& name) {
  const QList<QRect> found = windowGeometries(name);
  return found.isEmpty() ? QRect() : found.first();
}

QString XTestDriver::focusedWindowName() {
  Display* d = dpy(display_);
  Window w = None;
  int revert = 0;
  XGetInputFocus(d, &w, &revert);
  while (w != None && w != PointerRoot && w != DefaultRootWindow(d)) {
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name) {
      const QString n = QString::fromUtf8(name);
      XFree(name);
      return n;
    }
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &count)) break;
    if (children) XFree(children);
    w = parent;
  }
  return QString();
}

bool XTestDriver::iconic(const QString& name) {
  Display* d = dpy(display_);
  QList<Window> ids;
  collectAll(d, DefaultRootWindow(d), name, ids);
  const Atom wmState = XInternAtom(d, "WM_STATE", False);
  for (Window id : ids) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, id, wmState, 0, 2, False, wmState, &type, &format, &count, &after, &data) != Success ||
        !data)
      continue;
    const bool isIconic = format == 32 && count >= 1 && reinterpret_cast<const long*>(data)[0] == 3 /* IconicState */;
    XFree(data);
    if (isIconic) return true;
  }
  return false;
}

QRect XTestDriver::windowFrameGeometry(const QString& name) {
  Display* d = dpy(display_);
  QRect outer;
  const Window id = firstNamed(d, name, &outer);
  if (id == None) return QRect();
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, id, XInternAtom(d, "_NET_FRAME_EXTENTS", False), 0, 4, False, XA_CARDINAL, &type,
                         &format, &count, &after, &data) == Success &&
      data) {
    if (type == XA_CARDINAL && format == 32 && count == 4) {
      const auto* extents = reinterpret_cast<const long*>(data);  // left, right, top, bottom
      outer.adjust(-int(extents[0]), -int(extents[2]), int(extents[1]), int(extents[3]));
    }
    XFree(data);
  }
  return outer;
}

QList<QRect> XTestDriver::windowGeometries(const QString& name) {
  QStringList names;
  QList<QRect> found;
  collect(dpy(display_), DefaultRootWindow(dpy(display_)), names, name, &found);
  return found;
}

bool XTestDriver::closeWindow(const QString& name) {
  Display* d = dpy(display_);
  const Window id = firstNamed(d, name);
  if (id == None) return false;
  // What a window manager sends when its close button is pressed.
  sendClientMessage(d, id, id, "WM_PROTOCOLS", long(XInternAtom(d, "WM_DELETE_WINDOW", False)), NoEventMask);
  return true;
}

bool XTestDriver::dropFiles(const QPoint& at, const QStringList& paths, int timeoutMs) {
  QByteArray uris;
  for (const QString& path : paths) uris += QUrl::fromLocalFile(path).toEncoded() + "\r\n";
  return dropOffers(at, {{"text/uri-list", uris}}, timeoutMs);
}

bool XTestDriver::dropText(const QPoint& at, const QByteArray& utf8, int timeoutMs) {
  return dropOffers(at, {{"text/plain;charset=utf-8", utf8}, {"UTF8_STRING", utf8}, {"text/plain", utf8}}, timeoutMs);
}

bool XTestDriver::dropOffers(const QPoint& at, const QList<QPair<QByteArray, QByteArray>>& offers, int timeoutMs) {
  Display* d = dpy(display_);
  const Window root = DefaultRootWindow(d);
  auto atom = [d](const char* name) { return XInternAtom(d, name, False); };
  const Atom aware = atom("XdndAware"), selection = atom("XdndSelection");
  QList<Atom> types;
  for (const auto& offer : offers) types << atom(offer.first.constData());
  const Atom copy = atom("XdndActionCopy");

  // The deepest window under the point that takes drops.
  Window target = 0;
  for (Window parent = root, child = 0;; parent = child) {
    int x = 0, y = 0;
    if (!XTranslateCoordinates(d, root, parent, at.x(), at.y(), &x, &y, &child) || !child) break;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, child, aware, 0, 1, False, AnyPropertyType, &type, &format, &items, &after, &data) ==
            Success &&
        type != None)
      target = child;
    if (data) XFree(data);
  }
  if (!target) return false;

  const Window source = XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(d, selection, source, CurrentTime);
  auto send = [&](const char* message, long l1, long l2, long l3, long l4) {
    sendXdnd(d, target, source, message, l1, l2, l3, l4);
  };
  // Serves the dragged data while waiting for the target's answer.
  auto waitFor = [&](const char* message, long* answer) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
      while (XPending(d)) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == SelectionRequest) {
          XSelectionRequestEvent& r = e.xselectionrequest;
          XEvent reply{};
          reply.xselection.type = SelectionNotify;
          reply.xselection.requestor = r.requestor;
          reply.xselection.selection = r.selection;
          reply.xselection.target = r.target;
          reply.xselection.time = r.time;
          reply.xselection.property = None;
          if (const int i = int(types.indexOf(r.target)); i >= 0) {
            const QByteArray& data = offers[i].second;
            XChangeProperty(d, r.requestor, r.property, r.target, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()));
            reply.xselection.property = r.property;
          }
          XSendEvent(d, r.requestor, False, NoEventMask, &reply);
          XFlush(d);
        } else if (e.type == ClientMessage && e.xclient.message_type == atom(message)) {
          if (answer) *answer = e.xclient.data.l[1];
          return true;
        }
      }
      QThread::msleep(5);
    }
    return false;
  };

  long status = 0;
  // Up to three types go in the enter message itself.
  send("XdndEnter", 5L << 24, long(types.value(0)), long(types.value(1)), long(types.value(2)));
  send("XdndPosition", 0, (long(at.x()) << 16) | at.y(), CurrentTime, long(copy));
  bool done = waitFor("XdndStatus", &status) && (status & 1);
  if (done) {
    send("XdndDrop", 0, CurrentTime, 0, 0);
    done = waitFor("XdndFinished", nullptr);
  } else {
    send("XdndLeave", 0, 0, 0, 0);
  }
  XDestroyWindow(d, source);
  XSync(d, False);
  return done;
}

void XTestDriver::fillRoot(const QRect& rect, unsigned rgb) {
  Display* d = dpy(display_);
  const Window root = DefaultRootWindow(d);
  GC gc = XCreateGC(d, root, 0, nullptr);
  XSetForeground(d, gc, rgb);
  XFillRectangle(d, root, gc, rect.x(), rect.y(), unsigned(rect.width()), unsigned(rect.height()));
  XFreeGC(d, gc);
  XSync(d, False);
}

void XTestDriver::setRootBackground(unsigned rgb) {
  Display* d = dpy(display_);
  XSetWindowBackground(d, DefaultRootWindow(d), rgb);
  XClearWindow(d, DefaultRootWindow(d));
  XSync(d, False);
}

void XTestDriver::sync() { XSync(dpy(display_), False); }

unsigned long XTestDriver::makeWindow(const QRect& rect, unsigned rgb, const QString& title, long eventMask) {
  Display* d = dpy(display_);
  XSetWindowAttributes attrs;
  attrs.background_pixel = rgb;
  attrs.override_redirect = False;
  attrs.event_mask = eventMask;
  const Window w = XCreateWindow(d, DefaultRootWindow(d), rect.x(), rect.y(), unsigned(rect.width()),
                                 unsigned(rect.height()), 0, CopyFromParent, InputOutput, CopyFromParent,
                                 CWBackPixel | CWEventMask, &attrs);
  XStoreName(d, w, title.toUtf8().constData());
  return w;
}

void XTestDriver::createWindow(const QRect& rect, unsigned rgb, const QString& title) {
  Display* d = dpy(display_);
  const Window w = makeWindow(rect, rgb, title, 0);
  // Window pickers look for the client window by its WM_STATE, as a window manager would set it.
  const Atom wmState = XInternAtom(d, "WM_STATE", False);
  const long state[2] = {1 /* NormalState */, 0};
  XChangeProperty(d, w, wmState, wmState, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(state), 2);
  XMapWindow(d, w);
  XSync(d, False);
}

void XTestDriver::createKeyWindow(const QRect& rect, const QString& title) {
  Display* d = dpy(display_);
  keyWindow_ = makeWindow(rect, 0xffffff, title, KeyPressMask | StructureNotifyMask);
  XMapWindow(d, keyWindow_);
  XSync(d, False);
  // Focus can only go to a viewable window; a window manager maps it when it gets to it, which
  // on a loaded machine may be seconds later, so the focus is asked for until it is ours.
  VellicorProcess::waitFor([&] {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, keyWindow_, &a) || a.map_state != IsViewable) return false;
    focusRefused = false;
    XSetInputFocus(d, keyWindow_, RevertToParent, CurrentTime);
    XSync(d, False);
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    return !focusRefused && focus == keyWindow_;
  });
}

QStringList XTestDriver::takeKeyPresses() {
  Display* d = dpy(display_);
  XSync(d, False);
  QStringList keys;
  while (XPending(d) > 0) {
    XEvent event;
    XNextEvent(d, &event);
    if (event.type != KeyPress) continue;
    const char* name = XKeysymToString(XLookupKeysym(&event.xkey, 0));
    const QString key = QString::fromLatin1(name ? name : "?");
    keys << (event.xkey.window == keyWindow_ ? key : "grab " + key);
  }
  return keys;
}

void XTestDriver::grabKey(const char* keysym) {
  Display* d = dpy(display_);
  XGrabKey(d, XKeysymToKeycode(d, XStringToKeysym(keysym)), 0, DefaultRootWindow(d), False, GrabModeAsync,
           GrabModeAsync);
  XSync(d, False);
}

void XTestDriver::setMonitors(const QVector<QRect>& monitors) { SetTestMonitors(dpy(display_), monitors); }

QStringList XTestDriver::stackingOrder() {
  Display* d = dpy(display_);
  QStringList order;
  for (const auto& [window, attributes] : mappedTopLevels(d)) {
    QStringList names;
    collect(d, window, names, QString(), nullptr);
    char* name = nullptr;
    if (XFetchName(d, window, &name) && name) {
      names.prepend(QString::fromUtf8(name));
      XFree(name);
    }
    if (!names.isEmpty()) order << names.first();
  }
  return order;
}

namespace {
// A list of windows the window manager keeps on the root window; empty when it keeps none.
QList<Window> rootWindowList(Display* d, const char* property) {
  QList<Window> windows;
  for (long w : longProperty(d, DefaultRootWindow(d), property, XA_WINDOW, 4096)) windows << Window(w);
  return windows;
}

// The window's name; false when it has none at all (the about window's is empty, not missing).
bool nameOf(Display* d, Window w, QString* out) {
  char* name = nullptr;
  if (!XFetchName(d, w, &name) || !name) return false;
  *out = QString::fromUtf8(name);
  XFree(name);
  return true;
}

// The first client of the window manager with this name, or None.
Window namedClient(Display* d, const QString& name) {
  QString n;
  for (Window w : rootWindowList(d, "_NET_CLIENT_LIST"))
    if (nameOf(d, w, &n) && n == name) return w;
  return None;
}

bool isDock(Display* d, Window w) {
  const long dock = long(XInternAtom(d, "_NET_WM_WINDOW_TYPE_DOCK", False));
  return longProperty(d, w, "_NET_WM_WINDOW_TYPE", XA_ATOM, 16).contains(dock);
}
}  // namespace

XTestDriver::WmState XTestDriver::wmState(const QString& name) {
  Display* d = dpy(display_);
  const Window id = namedClient(d, name);
  if (id == None) return WmState::Missing;
  const QList<long> state = longProperty(d, id, "WM_STATE", XInternAtom(d, "WM_STATE", False), 2);
  if (state.isEmpty()) return WmState::Withdrawn;
  if (state.first() == NormalState) return WmState::Normal;
  if (state.first() == IconicState) return WmState::Iconic;
  return WmState::Withdrawn;
}

bool XTestDriver::iconify(const QString& name) {
  Display* d = dpy(display_);
  const Window id = namedClient(d, name);
  if (id == None) return false;
  sendClientMessage(d, DefaultRootWindow(d), id, "WM_CHANGE_STATE", IconicState,
                    SubstructureRedirectMask | SubstructureNotifyMask);
  return true;
}

QStringList XTestDriver::clientStacking() {
  Display* d = dpy(display_);
  QStringList names;
  QString n;
  for (Window w : rootWindowList(d, "_NET_CLIENT_LIST_STACKING"))
    if (!isDock(d, w)) names << (nameOf(d, w, &n) ? n : QStringLiteral("(no name)"));
  return names;
}

QString XTestDriver::transientFor(const QString& name) {
  Display* d = dpy(display_);
  const Window id = firstNamed(d, name);
  Window owner = None;
  if (id == None || !XGetTransientForHint(d, id, &owner) || owner == None) return QString();
  QString ownerName;
  if (!nameOf(d, owner, &ownerName)) ownerName = QStringLiteral("(no name)");
  XWindowAttributes a;
  const bool shown = XGetWindowAttributes(d, owner, &a) && a.map_state == IsViewable;
  return shown ? ownerName : QStringLiteral("(hidden) ") + ownerName;
}

bool XTestDriver::isActive(const QString& name) {
  Display* d = dpy(display_);
  const QList<Window> active = rootWindowList(d, "_NET_ACTIVE_WINDOW");
  if (active.isEmpty() || active.first() == None) return false;
  QString activeName;
  return nameOf(d, active.first(), &activeName) && activeName == name;
}

QList<long> XTestDriver::motifHints(const QString& name) {
  Display* d = dpy(display_);
  const Window id = namedClient(d, name);
  if (id == None) return {};
  return longProperty(d, id, "_MOTIF_WM_HINTS", XInternAtom(d, "_MOTIF_WM_HINTS", False), 5);
}

QStringList XTestDriver::allowedActions(const QString& name) {
  Display* d = dpy(display_);
  const Window id = namedClient(d, name);
  QStringList actions;
  if (id == None) return actions;
  for (long atom : longProperty(d, id, "_NET_WM_ALLOWED_ACTIONS", XA_ATOM, 64)) {
    if (char* text = XGetAtomName(d, Atom(atom))) {
      actions << QString::fromLatin1(text);
      XFree(text);
    }
  }
  return actions;
}

int XTestDriver::openMenus() {
  Display* d = dpy(display_);
  int menus = 0;
  for (const auto& [window, a] : mappedTopLevels(d)) {
    if (!a.override_redirect) continue;
    QString name;
    // Toolkit popups carry a name, the window manager's own helper windows none.
    if (nameOf(d, window, &name) && (name.isEmpty() || name == QLatin1String("Vellicor"))) ++menus;
  }
  return menus;
}

QList<XTestDriver::TopLevel> XTestDriver::topLevelsOf(long pid) {
  Display* d = dpy(display_);
  QList<TopLevel> found;
  for (const auto& [window, a] : mappedTopLevels(d)) {
    const Window own = windowOfPid(d, window, pid);
    if (own == None) continue;
    TopLevel top;
    char* name = nullptr;
    if (XFetchName(d, own, &name) && name) {
      top.name = QString::fromUtf8(name);
      XFree(name);
    }
    top.rect = QRect(a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width);
    top.overrideRedirect = a.override_redirect;
    found.append(top);
  }
  return found;
}

// A program takes its grab once (a toolkit's popup menu when it opens) and goes without when
// another client holds the grab at that moment. So the probe asks for the grab and lets it go in
// one write: the server handles the two requests back to back, and the program's request comes
// before them (the probe finds the grab taken) or after them (the program gets it).
bool XTestDriver::keyboardGrabbedByOther() {
  auto* c = static_cast<xcb_connection_t*>(grabProbe_);
  if (!c) return false;
  const xcb_grab_keyboard_cookie_t asked = xcb_grab_keyboard(c, 0, grabProbeRoot_, XCB_CURRENT_TIME,
                                                             XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
  xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
  xcb_flush(c);
  xcb_grab_keyboard_reply_t* reply = xcb_grab_keyboard_reply(c, asked, nullptr);
  const bool taken = reply && reply->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
  std::free(reply);
  return taken;
}

bool XTestDriver::pointerGrabbedByOther() {
  auto* c = static_cast<xcb_connection_t*>(grabProbe_);
  if (!c) return false;
  const xcb_grab_pointer_cookie_t asked =
      xcb_grab_pointer(c, 0, grabProbeRoot_, 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE,
                       XCB_CURRENT_TIME);
  xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
  xcb_flush(c);
  xcb_grab_pointer_reply_t* reply = xcb_grab_pointer_reply(c, asked, nullptr);
  const bool taken = reply && reply->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
  std::free(reply);
  return taken;
}


bool XTestDriver::settle(const QString& name, int timeoutMs) {
  // Its own connection, so what it waits for does not mix with the driver's own events.
  Display* d = XOpenDisplay(display_ ? DisplayString(dpy(display_)) : nullptr);
  if (!d) return false;
  const Window root = DefaultRootWindow(d);
  const Window client = namedClient(d, name);
  const auto atom = [d](const char* n) { return XInternAtom(d, n, False); };
  QElapsedTimer waited;
  waited.start();
  const auto waitFor = [&](const std::function<bool()>& done) {
    while (waited.elapsed() < timeoutMs) {
      if (done()) return true;
      QThread::msleep(2);
    }
    return false;
  };
  // A window of ours that is never mapped: the source of the drag below, and the window whose
  // frame the window manager is asked for.
  const Window probe = XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0);
  bool ok = client != None;
  if (ok) {
    // A drag of nothing that enters the client and leaves again. The toolkit answers a drag's
    // position in the order of its events (a ping's answer would go to the window manager only).
    sendXdnd(d, client, probe, "XdndEnter", 5L << 24, 0, 0, 0);
    sendXdnd(d, client, probe, "XdndPosition", 0, 0, CurrentTime, long(atom("XdndActionCopy")));
    const Atom status = atom("XdndStatus");
    ok = waitFor([&] {
      while (XPending(d)) {
        XEvent answer;
        XNextEvent(d, &answer);
        if (answer.type == ClientMessage && answer.xclient.message_type == status) return true;
      }
      return false;
    });
    sendXdnd(d, client, probe, "XdndLeave", 0, 0, 0, 0);
  }
  if (ok) {
    sendClientMessage(d, root, probe, "_NET_REQUEST_FRAME_EXTENTS", 0, SubstructureRedirectMask | SubstructureNotifyMask);
    ok = waitFor([&] { return longProperty(d, probe, "_NET_FRAME_EXTENTS", XA_CARDINAL, 4).size() == 4; });
  }
  XDestroyWindow(d, probe);
  XCloseDisplay(d);
  return ok;
}

bool XTestDriver::watchFocus(const QString& name) {
  if (focusWatch_) XCloseDisplay(dpy(focusWatch_));
  focusWatch_ = nullptr;
  focusGained_ = 0;
  Display* d = XOpenDisplay(display_ ? DisplayString(dpy(display_)) : nullptr);
  if (!d) return false;
  const Window client = namedClient(d, name);
  if (client == None) {
    XCloseDisplay(d);
    return false;
  }
  XSelectInput(d, client, FocusChangeMask);
  XSync(d, False);
  focusWatch_ = d;
  return true;
}

int XTestDriver::focusGainedSinceWatch() {
  Display* d = dpy(focusWatch_);
  if (!d) return 0;
  XSync(d, False);
  while (XPending(d)) {
    XEvent e;
    XNextEvent(d, &e);
    // The focus moving to the window itself, not to or from a child or by the pointer alone.
    if (e.type == FocusIn && e.xfocus.detail != NotifyPointer && e.xfocus.detail != NotifyInferior) ++focusGained_;
  }
  return focusGained_;
}
