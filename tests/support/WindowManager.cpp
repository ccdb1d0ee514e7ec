#include "support/WindowManager.h"

#include "support/VellicorProcess.h"

#include <QElapsedTimer>

#include <algorithm>
#include <csignal>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {
// The windows a root window property of the manager's names (_NET_SUPPORTING_WM_CHECK, _NET_CLIENT_LIST).
std::vector<Window> RootWindows(Display* d, const char* property) {
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<Window> windows;
  if (XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, property, False), 0, 4096, False, XA_WINDOW, &type,
                         &format, &items, &after, &data) == Success &&
      data && format == 32) {
    const auto* ids = reinterpret_cast<const unsigned long*>(data);
    windows.assign(ids, ids + items);
  }
  if (data) XFree(data);
  return windows;
}

// Whether a window manager has put up its _NET_SUPPORTING_WM_CHECK window.
bool Announced(const QString& display) {
  Display* d = XOpenDisplay(display.toLocal8Bit().constData());
  if (!d) return false;
  const bool found = RootWindows(d, "_NET_SUPPORTING_WM_CHECK").size() == 1;
  XCloseDisplay(d);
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
      30000);
  XDestroyWindow(d, probe);
  XSync(d, False);
  const bool released = VellicorProcess::waitFor(
      [&] {
        const std::vector<Window> clients = RootWindows(d, "_NET_CLIENT_LIST");
        return std::find(clients.begin(), clients.end(), probe) == clients.end();
      },
      10000);
  XCloseDisplay(d);
  return framed && released;
}
}  // namespace

WindowManager::WindowManager(const QString& display, const QProcessEnvironment& environment) : display_(display) {
  process_.setProcessEnvironment(environment);
  process_.setProgram(QStringLiteral("openbox"));
  process_.setArguments({QStringLiteral("--sm-disable")});
}

WindowManager::~WindowManager() {
  // A stopped one would keep the signal to end pending.
  resume();
  VellicorProcess::endHelper(process_);
}

bool WindowManager::start() {
  process_.start();
  if (!process_.waitForStarted(10000)) return false;
  // Two busy cores may keep openbox from getting this far for more than ten seconds.
  return VellicorProcess::waitFor([this] { return Announced(display_); }, 30000) && HandlesRequests(display_);
}

void WindowManager::pause() {
  if (process_.state() == QProcess::Running) ::kill(pid_t(process_.processId()), SIGSTOP);
}

void WindowManager::resume() {
  if (process_.state() == QProcess::Running) ::kill(pid_t(process_.processId()), SIGCONT);
}

QByteArray WindowManager::errors() { return process_.readAllStandardError(); }
