#include "support/WindowManager.h"

#include "support/VellicorProcess.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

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
  return VellicorProcess::waitFor([this] { return Announced(display_); }, 10000);
}

QByteArray WindowManager::errors() { return process_.readAllStandardError(); }
