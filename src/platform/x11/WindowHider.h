#pragma once
#include <QList>

class QWidget;

// Takes our windows off the screen before it is grabbed, so they are never in the shot.
class WindowHider {
public:
  // Hides the window and returns once it is really off the screen: the window and the frame a
  // window manager put around it are unmapped and the server has handled that; what lay under
  // it has been painted again (our own windows there at once, other programs' once the place
  // stops changing, for at most a few hundred ms); under a compositing manager, one frame later
  // still, so the screen no longer shows it. Gives up waiting for the unmap after timeoutMs (a
  // window manager that never answers must not hang a shot).
  static void HideUntilOffScreen(QWidget* window, int timeoutMs = 2000);
  // Closes the windows in the order given, each through its own close handling, and returns
  // once every one of them that was shown is off the screen, as above.
  static void CloseUntilOffScreen(const QList<QWidget*>& windows, int timeoutMs = 2000);
};
