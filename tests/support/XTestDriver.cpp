#include "support/XTestDriver.h"

#include "support/TestMonitors.h"

#include <QThread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace {
Display* dpy(void* d) { return static_cast<Display*>(d); }

XErrorHandler previousHandler = nullptr;
// Windows are listed while the program maps and destroys its own: one that goes between the
// listing and the question about it is no failure (Xlib's default handler would end the test).
int ignoreGoneWindows(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow || error->error_code == BadDrawable) return 0;
  return previousHandler ? previousHandler(display, error) : 0;
}

void collect(Display* d, Window w, QStringList& names, const QString& wanted, QList<QRect>* found) {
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
      }
      XFree(name);
    }
    collect(d, children[i], names, wanted, found);
  }
  if (children) XFree(children);
}
}  // namespace

XTestDriver::XTestDriver(const QString& display) {
  display_ = XOpenDisplay(display.toLocal8Bit().constData());
  if (XErrorHandler old = XSetErrorHandler(ignoreGoneWindows); old != ignoreGoneWindows) previousHandler = old;
}

XTestDriver::~XTestDriver() {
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
  moveTo(x, y);
  QThread::msleep(20);
  buttonDown(button);
  QThread::msleep(20);
  buttonUp(button);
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

QList<QRect> XTestDriver::windowGeometries(const QString& name) {
  QStringList names;
  QList<QRect> found;
  collect(dpy(display_), DefaultRootWindow(dpy(display_)), names, name, &found);
  return found;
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
  // Focus can only go to a viewable window; a window manager may map it a little later.
  for (int i = 0; i < 500; ++i) {
    XWindowAttributes a;
    if (XGetWindowAttributes(d, keyWindow_, &a) && a.map_state == IsViewable) break;
    QThread::msleep(10);
  }
  XSetInputFocus(d, keyWindow_, RevertToParent, CurrentTime);
  XSync(d, False);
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
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return order;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
    QStringList names;
    collect(d, children[i], names, QString(), nullptr);
    char* name = nullptr;
    if (XFetchName(d, children[i], &name) && name) {
      names.prepend(QString::fromUtf8(name));
      XFree(name);
    }
    if (!names.isEmpty()) order << names.first();
  }
  if (children) XFree(children);
  return order;
}

bool XTestDriver::keyboardGrabbedByOther() {
  Display* d = dpy(display_);
  const int result = XGrabKeyboard(d, DefaultRootWindow(d), False, GrabModeAsync, GrabModeAsync, CurrentTime);
  if (result == GrabSuccess) XUngrabKeyboard(d, CurrentTime);
  XSync(d, False);
  return result == AlreadyGrabbed;
}
