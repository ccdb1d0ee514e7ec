/*
 * Runs trayer as a child on the test display and finds where an icon docked in it. start launches
 * the process and polls, over a fresh X connection each time, until some client owns the tray
 * selection of screen 0. icon opens its own connection, walks the window tree from the root down
 * to a window of class "trayer", and searches beneath it for a viewable window of the asked class,
 * returning that window's rectangle in root coordinates. waitForIcon repeats icon until it finds
 * one, and the destructor hands the process to VellicorProcess::endHelper.
 */
#include "support/SystemTray.h"

#include "support/VellicorProcess.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>


namespace {
// A new connection per call, so each poll sees the owner as it is now; None means no tray has
// claimed the selection yet.
bool selectionOwned(const QString& display) {
  Display* d = XOpenDisplay(display.toLocal8Bit().constData());
  if (!d) return false;
  const Atom selection = XInternAtom(d, "_NET_SYSTEM_TRAY_S0", False);
  const bool owned = XGetSelectionOwner(d, selection) != None;
  XCloseDisplay(d);
  return owned;
}

bool hasClass(Display* d, Window w, const QString& windowClass) {
  XClassHint hint{};
  if (!XGetClassHint(d, w, &hint)) return false;
  // Either part of WM_CLASS may match, case ignored; Xlib allocates both strings, so each is freed
  // whether or not it matched.
  const bool match = (hint.res_name && windowClass.compare(QString::fromLocal8Bit(hint.res_name), Qt::CaseInsensitive) == 0) ||
                     (hint.res_class && windowClass.compare(QString::fromLocal8Bit(hint.res_class), Qt::CaseInsensitive) == 0);
  if (hint.res_name) XFree(hint.res_name);
  if (hint.res_class) XFree(hint.res_class);
  return match;
}

QRect findIn(Display* d, Window w, const QString& windowClass) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  // Depth first, stopping at the first match; a window that is not viewable is skipped with its
  // whole subtree, since the recursion comes after that check.
  if (!XQueryTree(d, w, &root, &parent, &children, &count)) return QRect();
  QRect found;
  for (unsigned i = 0; i < count && found.isNull(); ++i) {
    const Window child = children[i];
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(d, child, &attributes) || attributes.map_state != IsViewable) continue;
    if (hasClass(d, child, windowClass)) {
      int x = 0, y = 0;
      Window ignored = 0;
      // Only the child's origin is translated to root coordinates; the size comes from its
      // attributes, without the border.
      XTranslateCoordinates(d, child, root, 0, 0, &x, &y, &ignored);
      found = QRect(x, y, attributes.width, attributes.height);
    } else {
      found = findIn(d, child, windowClass);
    }
  }
  if (children) XFree(children);
  return found;
}

// A docked icon is a viewable window of that class inside the tray's panel (a window manager's
// frames hold the program's other windows, so only the tray's own windows are searched).
QRect findDocked(Display* d, Window w, const QString& windowClass) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &count)) return QRect();
  QRect found;
  // Windows that are not trayer's are only descended through; under a trayer window findIn alone
  // searches, and a trayer window without the icon lets the loop go on to the next sibling.
  for (unsigned i = 0; i < count && found.isNull(); ++i)
    found = hasClass(d, children[i], QStringLiteral("trayer")) ? findIn(d, children[i], windowClass)
                                                                 : findDocked(d, children[i], windowClass);
  if (children) XFree(children);
  return found;
}
}  // namespace

SystemTray::SystemTray(const QString& display, const QProcessEnvironment& environment) : display_(display) {
  process_.setProcessEnvironment(environment);
  process_.setProgram(QStringLiteral("trayer"));
  // A 24-pixel panel on the top edge, aligned right, as wide as its icons ask for.
  process_.setArguments({QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                         QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("request"),
                         QStringLiteral("--height"), QStringLiteral("24")});
}

SystemTray::~SystemTray() { VellicorProcess::endHelper(process_); }

bool SystemTray::start() {
  process_.start();
  if (!process_.waitForStarted(10000)) return false;
  // Two busy cores may keep the tray from getting this far for more than ten seconds.
  return VellicorProcess::waitFor([this] { return selectionOwned(display_); }, 30000);
}

QRect SystemTray::icon(const QString& windowClass) const {
  Display* d = XOpenDisplay(display_.toLocal8Bit().constData());
  if (!d) return QRect();
  // The search starts at the root, since trayer's panel may sit below window manager frames.
  const QRect found = findDocked(d, DefaultRootWindow(d), windowClass);
  XCloseDisplay(d);
  return found;
}

QRect SystemTray::waitForIcon(const QString& windowClass, int timeoutMs) const {
  QRect found;
  VellicorProcess::waitFor(
      [&] {
        found = icon(windowClass);
        return !found.isNull();
      },
      timeoutMs);
  return found;
}
