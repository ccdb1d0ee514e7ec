#include "support/X11HelperProcess.h"

#include "support/TempXdg.h"
#include "support/WindowManager.h"
#include "support/XvfbServer.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

// With no window manager nobody answers the question of the frame: none is assumed, and the
// window's show is not held up for long.
TEST(X11WindowState, NoWindowManagerNoFrameAndNoWait) {
  XvfbServer server(640, 480);
  ASSERT_TRUE(server.ok());
  QElapsedTimer took;
  took.start();
  X11HelperProcess helper(server.display(), {"centred-window"});
  EXPECT_EQ(helper.ReadLine(5000), "shown") << qPrintable(helper.Errors());
  EXPECT_LT(took.elapsed(), 5000);
}
