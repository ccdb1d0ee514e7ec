#include "support/WindowManager.h"

#include "support/VellicorProcess.h"

#include <QElapsedTimer>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {
// Whether a window manager has put up its _NET_SUPPORTING_WM_CHECK window.
bool Announced(const QString& display) {
  Display* d = XOpenDisplay(display.toLocal8Bit().constData());
  if (!d) return false;
  const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  const bool found = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type, &format,
                                        &items, &after, &data) == Success &&
                     items == 1;
  if (data) XFree(data);
  XCloseDisplay(d);
  return found;
}

// Whether this window is in the manager's _NET_CLIENT_LIST.
bool Listed(Display* d, Window window) {
  const Atom list = XInternAtom(d, "_NET_CLIENT_LIST", False);
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  bool found = false;
  if (XGetWindowProperty(d, DefaultRootWindow(d), list, 0, 4096, False, XA_WINDOW, &type, &format, &items, &after,
                         &data) == Success &&
      data && format == 32)
    for (unsigned long i = 0; i < items && !found; ++i) found = reinterpret_cast<unsigned long*>(data)[i] == window;
  if (data) XFree(data);
  return found;
}

// openbox announces itself before it has started handling requests, and drops the map requests
// that come in between: a window mapped then never shows. A probe window, asked again until the
// manager frames it, shows that it handles them now. The probe never takes the focus, and it is
// gone from the manager's list before the test goes on, so nothing is left to fall back from.
bool HandlesRequests(const QString& display) {
  Display* d = XOpenDisplay(display.toLocal8Bit().constData());
  if (!d) return false;
  const Window root = DefaultRootWindow(d);
  const Window probe = XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0);
  XWMHints hints{};
  hints.flags = InputHint;
  hints.input = False;
  XSetWMHints(d, probe, &hints);
  XStoreName(d, probe, "window manager probe");
  QElapsedTimer sinceMap;
  const bool framed = VellicorProcess::waitFor(
      [&] {
        Window r = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(d, probe, &r, &parent, &children, &count)) return false;
        if (children) XFree(children);
        if (parent != root) return true;
        // A request still queued is answered in its turn; only one left unanswered is asked again.
        if (!sinceMap.isValid() || sinceMap.elapsed() > 500) {
          XMapWindow(d, probe);
          XSync(d, False);
          sinceMap.start();
        }
        return false;
      },
      10000);
  XDestroyWindow(d, probe);
  XSync(d, False);
  const bool released = VellicorProcess::waitFor([&] { return !Listed(d, probe); }, 10000);
  XCloseDisplay(d);
  return framed && released;
}
}  // namespace

WindowManager::WindowManager(const QString& display, const QProcessEnvironment& environment) : display_(display) {
  process_.setProcessEnvironment(environment);
  process_.setProgram(QStringLiteral("openbox"));
  process_.setArguments({QStringLiteral("--sm-disable")});
}

WindowManager::~WindowManager() { VellicorProcess::endHelper(process_); }

bool WindowManager::start() {
  process_.start();
  if (!process_.waitForStarted(10000)) return false;
  return VellicorProcess::waitFor([this] { return Announced(display_); }, 10000) && HandlesRequests(display_);
}

QByteArray WindowManager::errors() { return process_.readAllStandardError(); }
