// gtest before Xlib, whose macros (None, Bool, ...) break gtest's headers.
#include <gtest/gtest.h>

#include "platform/x11/X11ScreenGrabber.h"
#include "platform/x11/X11Screens.h"
#include "support/XvfbServer.h"

#include "support/X11TestClient.h"

TEST(X11Screens, OneMonitorIsTheWholeRoot) {
  XvfbServer server(1280, 1024);
  ASSERT_TRUE(server.ok());
  X11Screens screens(server.display().toLatin1());
  EXPECT_EQ(screens.List(), QList<QRect>{QRect(0, 0, 1280, 1024)});
  EXPECT_EQ(screens.Count(), 1);
}

// The primary monitor is first and at (0, 0); the others keep their places relative to it, and
// grabs and the mouse follow the same coordinates.
TEST(X11Screens, PrimaryComesFirstAtTheOrigin) {
  XvfbServer server(1280, 1024);
  ASSERT_TRUE(server.ok());
  X11TestClient client(server.display());
  ASSERT_TRUE(client.ok());
  client.SetMonitors({QRect(640, 0, 640, 512), QRect(0, 0, 640, 512), QRect(640, 512, 640, 512)});

  X11Screens screens(server.display().toLatin1());
  EXPECT_EQ(screens.List(),
            (QList<QRect>{QRect(0, 0, 640, 512), QRect(-640, 0, 640, 512), QRect(0, 512, 640, 512)}));

  client.FillRoot(QRect(0, 0, 640, 512), 0x0000FF);
  client.FillRoot(QRect(640, 0, 640, 512), 0x00FF00);
  X11ScreenGrabber grabber(server.display().toLatin1());
  const QImage left = grabber.Grab(QRect(-640, 0, 640, 512));
  const QImage primary = grabber.Grab(QRect(0, 0, 640, 512));
  ASSERT_FALSE(left.isNull());
  ASSERT_FALSE(primary.isNull());
  EXPECT_EQ(left.pixel(320, 256), qRgb(0, 0, 255));
  EXPECT_EQ(primary.pixel(320, 256), qRgb(0, 255, 0));

  client.MoveTo(700, 30);
  EXPECT_EQ(grabber.MousePosition(), QPoint(60, 30));
  client.MoveTo(10, 20);
  EXPECT_EQ(grabber.MousePosition(), QPoint(-630, 20));
}

TEST(X11Screens, NoServerMeansNoScreens) {
  X11Screens screens(":9999");
  EXPECT_TRUE(screens.List().isEmpty());
}
