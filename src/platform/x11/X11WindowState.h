#pragma once
#include <QMargins>
#include <QPoint>

#include <optional>

class QWidget;

// Our window as the window manager holds it, read from and asked of the server itself. The
// toolkit learns of a minimise only once it has handled the events that tell it, so a command
// that comes in before them (a second launch through the socket, say) must not trust its view.
// Off X11 these do nothing; the first two also nothing for a window that has no X window yet.
class X11WindowState {
public:
  // The window manager has the window minimised: its WM_STATE is Iconic.
  static bool IsIconic(const QWidget* window);
  // Asks the window manager to restore, raise and activate the window, as a task bar does for a
  // click on its button. Returns once the server has passed the request on, so that a request
  // the toolkit sends after it reaches the window manager later.
  static void Activate(const QWidget* window);
  // The frame the window manager will put round the window, in the window's own pixels, asked of
  // it before the window is first shown (EWMH _NET_REQUEST_FRAME_EXTENTS), so the window can be
  // placed frame and all and not jump once framed. Gives the window its X window. Empty when the
  // window manager does not offer this or has not answered within a moment.
  static QMargins FrameExtents(QWidget* window);
  // Where the window's top-left stands on the screen now, as the server has it, in the window's
  // own pixels: the toolkit's view lags while events that move it are on their way. Nothing off
  // X11, for a window that has no X window yet, or when the server cannot tell.
  static std::optional<QPoint> RootPosition(const QWidget* window);
};
