#include "support/X11HelperProcess.h"

#include "support/TempXdg.h"
#include "support/VellicorProcess.h"
#include "support/WindowManager.h"
#include "support/XTestDriver.h"
#include "support/XvfbServer.h"

#include <gtest/gtest.h>

// Rectangles in failure messages as "x,y wxh".
static void PrintTo(const QRect& r, std::ostream* out) {
  *out << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}

// The first window a program centres stands centred, frame and all, where openbox first puts it:
// it does not have to move once framed. The window's program handles nothing after asking to show
// it, so what is seen is openbox's placement from the request alone.
TEST(WindowPlacementOnX11, TheFirstCentredWindowIsCentredWithItsFrameFromTheStart) {
  XvfbServer server(1280, 1024);
  ASSERT_TRUE(server.ok());
  TempXdg xdg;
  WindowManager openbox(server.display(), xdg.environment(server.display()));
  ASSERT_TRUE(openbox.start()) << openbox.errors().constData();
  XTestDriver x(server.display());

  X11HelperProcess helper(server.display(), {"centred-window"});
  ASSERT_EQ(helper.ReadLine(), "shown") << qPrintable(helper.Errors());
  const QString title = QStringLiteral("Centred");
  // openbox's frame window, the top-level that holds the helper's window, with a frame round it.
  QRect frame, window;
  ASSERT_TRUE(VellicorProcess::waitFor([&] {
    window = x.windowGeometry(title);
    frame = QRect();
    for (const XTestDriver::TopLevel& top : x.topLevelsOf(helper.Pid()))
      if (top.name == title) frame = top.rect;
    return !frame.isNull() && !window.isNull() && frame.height() > window.height();
  })) << "openbox framed no window";
  EXPECT_EQ(window.size(), QSize(300, 200));
  // Centred within a pixel (an odd difference cannot be halved).
  EXPECT_LE(qAbs(frame.center().x() - 640), 1) << ::testing::PrintToString(frame);
  EXPECT_LE(qAbs(frame.center().y() - 512), 1) << ::testing::PrintToString(frame);
  helper.WriteLine("done");
}
