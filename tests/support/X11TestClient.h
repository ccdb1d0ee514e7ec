#pragma once
// A test's own connection to its private Xvfb: keys and clicks through XTest, coloured windows,
// painted root areas and made-up monitors. Only test files include it, so Xlib's macros stay here.
#include <QByteArray>
#include <QRect>
#include <QString>
#include <QThread>
#include <QVector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>

#include "support/TestMonitors.h"

class X11TestClient {
public:
  explicit X11TestClient(const QString& display) : d(XOpenDisplay(display.toLatin1().constData())) {
    if (d) root = DefaultRootWindow(d);
  }
  ~X11TestClient() {
    if (d) XCloseDisplay(d);
  }
  X11TestClient(const X11TestClient&) = delete;
  X11TestClient& operator=(const X11TestClient&) = delete;

  bool ok() const { return d != nullptr; }

  KeyCode Code(KeySym keysym) { return XKeysymToKeycode(d, keysym); }
  void KeyCodeEvent(KeyCode code, bool down) {
    XTestFakeKeyEvent(d, code, down ? True : False, CurrentTime);
    XSync(d, False);
  }
  void Key(KeySym keysym, bool down) { KeyCodeEvent(Code(keysym), down); }
  void Tap(KeySym keysym, int heldMs) {
    Key(keysym, true);
    QThread::msleep(heldMs);
    Key(keysym, false);
  }

  void MoveTo(int x, int y) {
    XTestFakeMotionEvent(d, DefaultScreen(d), x, y, CurrentTime);
    XSync(d, False);
  }
  void Click(int x, int y) {
    MoveTo(x, y);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XSync(d, False);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XSync(d, False);
  }

  // A window of one colour (0xRRGGBB) that no window manager moves; parent 0 means the root.
  Window MakeWindow(const QRect& rect, unsigned long colour, Window parent = 0) {
    XSetWindowAttributes attributes{};
    attributes.background_pixel = colour;
    attributes.override_redirect = True;
    const Window window = XCreateWindow(d, parent ? parent : root, rect.x(), rect.y(), unsigned(rect.width()),
                                        unsigned(rect.height()), 0, CopyFromParent, InputOutput, CopyFromParent,
                                        CWBackPixel | CWOverrideRedirect, &attributes);
    XMapWindow(d, window);
    XSync(d, False);
    return window;
  }
  // Marks a window as a window manager's client.
  void SetWmState(Window window) {
    const Atom wmState = XInternAtom(d, "WM_STATE", False);
    const long state[2] = {1 /* NormalState */, 0};
    XChangeProperty(d, window, wmState, wmState, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(state),
                    2);
    XSync(d, False);
  }

  void FillRoot(const QRect& rect, unsigned long colour) {
    GC gc = XCreateGC(d, root, 0, nullptr);
    XSetForeground(d, gc, colour);
    XSetSubwindowMode(d, gc, IncludeInferiors);
    XFillRectangle(d, root, gc, rect.x(), rect.y(), unsigned(rect.width()), unsigned(rect.height()));
    XFreeGC(d, gc);
    XSync(d, False);
  }

  // Replaces the monitors with made-up ones, the first carrying the server's one output and
  // marked primary. They last as long as this connection.
  void SetMonitors(const QVector<QRect>& monitors) { SetTestMonitors(d, monitors); }

  Display* d = nullptr;
  Window root = 0;
};
