#pragma once
#include <QByteArray>

// Xlib's Display, named without pulling the Xlib headers (and their macros) into this header.
struct _XDisplay;

// One private Xlib connection. X errors on it are counted instead of ending the process, which
// is what Xlib's default handler does (a grab of a bad rectangle must not kill the program).
class X11Connection {
public:
  // An empty name means $DISPLAY.
  explicit X11Connection(const QByteArray& displayName = {});
  ~X11Connection();
  X11Connection(const X11Connection&) = delete;
  X11Connection& operator=(const X11Connection&) = delete;

  bool ok() const { return display_ != nullptr; }
  // Why the connection could not be opened: the errno of the attempt, 0 when the system gave
  // none (a name that is not a display's, a server that refused; Xlib prints the server's words).
  int OpenError() const { return openError_; }
  _XDisplay* display() const { return display_; }

  // Waits until the server has handled every request sent so far, then returns how many
  // errors it reported on this connection since it was opened. Compare two counts to learn
  // whether the requests in between failed.
  unsigned long SyncErrorCount();
  // The error code of the last error reported on this connection (0 when none).
  int LastErrorCode() const { return lastError_; }

private:
  friend class X11ErrorHandler;

  _XDisplay* display_ = nullptr;
  unsigned long errors_ = 0;
  int lastError_ = 0;
  int openError_ = 0;
};
