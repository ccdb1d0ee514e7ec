#include "platform/x11/X11Connection.h"

#include <QHash>

#include <X11/Xlib.h>

#include <cerrno>

// The process-wide Xlib error handler: errors on our connections are counted, errors on any
// other connection (Qt's, say) go to whichever handler was installed before.
class X11ErrorHandler {
public:
  static QHash<Display*, X11Connection*>& Connections() {
    static QHash<Display*, X11Connection*> connections;
    return connections;
  }

  // Re-installed whenever a connection opens, in case someone replaced it in between.
  static void Install() {
    const XErrorHandler old = XSetErrorHandler(&Handle);
    if (old != &Handle) previous = old;
  }

  static int Handle(Display* display, XErrorEvent* event) {
    if (X11Connection* connection = Connections().value(display)) {
      ++connection->errors_;
      connection->lastError_ = event->error_code;
      return 0;
    }
    return previous ? previous(display, event) : 0;
  }

private:
  static inline XErrorHandler previous = nullptr;
};

X11Connection::X11Connection(const QByteArray& displayName) {
  errno = 0;
  display_ = XOpenDisplay(displayName.isEmpty() ? nullptr : displayName.constData());
  if (!display_) {
    openError_ = errno;
    return;
  }
  X11ErrorHandler::Connections().insert(display_, this);
  X11ErrorHandler::Install();
}

X11Connection::~X11Connection() {
  if (!display_) return;
  XCloseDisplay(display_);
  X11ErrorHandler::Connections().remove(display_);
}

unsigned long X11Connection::SyncErrorCount() {
  if (display_) XSync(display_, False);
  return errors_;
}
