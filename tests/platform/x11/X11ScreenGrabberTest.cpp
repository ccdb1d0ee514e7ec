// gtest before Xlib, whose macros (None, Bool, ...) break gtest's headers.
#include <gtest/gtest.h>

#include "platform/x11/X11Connection.h"
#include "platform/x11/X11ScreenGrabber.h"
#include "support/XvfbServer.h"

#include "support/X11TestClient.h"

namespace {
// Every pixel of the area has the colour.
::testing::AssertionResult AllPixels(const QImage& image, const QRect& area, QRgb colour) {
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (image.pixel(x, y) != colour)
        return ::testing::AssertionFailure()
               << "pixel (" << x << ", " << y << ") is " << std::hex << image.pixel(x, y) << ", not " << colour;
  return ::testing::AssertionSuccess();
}

// Both ways of reading the server: shared memory and the plain request.
class X11ScreenGrabberTest : public ::testing::TestWithParam<bool> {
protected:
  void SetUp() override {
    ASSERT_TRUE(server.ok());
    ASSERT_TRUE(client.ok());
    ASSERT_TRUE(grabber.ok());
    grabber.SetSharedMemoryAllowed(GetParam());
    // Left half red, right half blue, a white square at (100, 100).
    client.FillRoot(QRect(0, 0, 320, 240), 0xFF0000);
    client.FillRoot(QRect(320, 0, 320, 240), 0x0000FF);
    client.FillRoot(QRect(100, 100, 10, 10), 0xFFFFFF);
  }

  XvfbServer server{640, 240};
  X11TestClient client{server.display()};
  X11ScreenGrabber grabber{server.display().toLatin1()};
};

TEST_P(X11ScreenGrabberTest, GrabsTheRectangleOpaque) {
  const QImage image = grabber.Grab(QRect(90, 90, 300, 40));
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(grabber.LastGrabShared(), GetParam());
  EXPECT_EQ(image.format(), QImage::Format_RGB32);
  EXPECT_EQ(image.size(), QSize(300, 40));
  EXPECT_TRUE(AllPixels(image, QRect(10, 10, 10, 10), qRgb(255, 255, 255)));
  EXPECT_TRUE(AllPixels(image, QRect(0, 0, 10, 40), qRgb(255, 0, 0)));
  EXPECT_TRUE(AllPixels(image, QRect(230, 0, 70, 40), qRgb(0, 0, 255)));
  // The top byte is opaque in memory too, not only through pixel().
  EXPECT_EQ(reinterpret_cast<const quint32*>(image.constScanLine(0))[0] >> 24, 0xFFu);
}

TEST_P(X11ScreenGrabberTest, OutsideTheRootIsBlack) {
  const QImage corner = grabber.Grab(QRect(-10, -20, 30, 40));
  ASSERT_FALSE(corner.isNull());
  EXPECT_EQ(corner.size(), QSize(30, 40));
  EXPECT_TRUE(AllPixels(corner, QRect(0, 0, 30, 20), qRgb(0, 0, 0)));
  EXPECT_TRUE(AllPixels(corner, QRect(0, 20, 10, 20), qRgb(0, 0, 0)));
  EXPECT_TRUE(AllPixels(corner, QRect(10, 20, 20, 20), qRgb(255, 0, 0)));

  const QImage farRight = grabber.Grab(QRect(630, 230, 20, 20));
  EXPECT_TRUE(AllPixels(farRight, QRect(0, 0, 10, 10), qRgb(0, 0, 255)));
  EXPECT_TRUE(AllPixels(farRight, QRect(10, 0, 10, 20), qRgb(0, 0, 0)));

  const QImage away = grabber.Grab(QRect(5000, 5000, 8, 8));
  ASSERT_FALSE(away.isNull());
  EXPECT_TRUE(AllPixels(away, away.rect(), qRgb(0, 0, 0)));
}

TEST_P(X11ScreenGrabberTest, EmptyRectangleGivesNoPicture) {
  EXPECT_TRUE(grabber.Grab(QRect(0, 0, 0, 100)).isNull());
  EXPECT_TRUE(grabber.Grab(QRect(0, 0, 100, -5)).isNull());
}

// Readied ahead of a first shot, a grab still shows the screen as it is at the grab, for that
// rectangle and for others.
TEST_P(X11ScreenGrabberTest, APreparedGrabShowsTheScreenOfItsOwnMoment) {
  grabber.Prepare(QRect(0, 0, 640, 240));
  client.FillRoot(QRect(0, 0, 320, 240), 0x00FF00);
  const QImage whole = grabber.Grab(QRect(0, 0, 640, 240));
  EXPECT_TRUE(AllPixels(whole, QRect(0, 0, 100, 240), qRgb(0, 255, 0)));
  EXPECT_TRUE(AllPixels(whole, QRect(320, 0, 320, 240), qRgb(0, 0, 255)));
  grabber.Prepare(QRect(-50, 200, 100, 100));
  const QImage other = grabber.Grab(QRect(600, 0, 20, 10));
  EXPECT_TRUE(AllPixels(other, other.rect(), qRgb(0, 0, 255)));
  EXPECT_EQ(grabber.LastGrabShared(), GetParam());
}

// The movie recorder grabs one rectangle again and again: each grab shows the screen as it is now,
// and a change of size works too.
TEST_P(X11ScreenGrabberTest, RepeatedGrabsShowTheCurrentScreen) {
  const QRect rect(0, 0, 64, 48);
  EXPECT_EQ(grabber.Grab(rect).pixel(5, 5), qRgb(255, 0, 0));
  client.FillRoot(rect, 0x00FF00);
  EXPECT_EQ(grabber.Grab(rect).pixel(5, 5), qRgb(0, 255, 0));
  const QImage bigger = grabber.Grab(QRect(0, 0, 400, 48));
  EXPECT_EQ(bigger.pixel(5, 5), qRgb(0, 255, 0));
  EXPECT_EQ(bigger.pixel(390, 5), qRgb(0, 0, 255));
  EXPECT_EQ(grabber.Grab(rect).pixel(63, 47), qRgb(0, 255, 0));
}

INSTANTIATE_TEST_SUITE_P(Ways, X11ScreenGrabberTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "SharedMemory" : "Plain"; });
}  // namespace

TEST(X11ScreenGrabberMouse, PositionInDesktopCoordinates) {
  XvfbServer server(640, 480);
  ASSERT_TRUE(server.ok());
  X11TestClient client(server.display());
  X11ScreenGrabber grabber(server.display().toLatin1());
  client.MoveTo(123, 456);
  EXPECT_EQ(grabber.MousePosition(), QPoint(123, 456));
}

TEST(X11ScreenGrabberWithoutServer, GivesNoPicture) {
  X11ScreenGrabber grabber(":9999");
  EXPECT_FALSE(grabber.ok());
  EXPECT_TRUE(grabber.Grab(QRect(0, 0, 10, 10)).isNull());
  EXPECT_EQ(grabber.MousePosition(), QPoint());
}

// Xlib's default handler ends the process on any error; ours counts it and carries on.
TEST(X11Connection, ErrorsAreCountedNotFatal) {
  XvfbServer server(320, 240);
  ASSERT_TRUE(server.ok());
  X11Connection connection(server.display().toLatin1());
  ASSERT_TRUE(connection.ok());
  EXPECT_EQ(connection.SyncErrorCount(), 0u);
  // A grab outside the root window and one of a window that does not exist.
  XImage* image = XGetImage(connection.display(), DefaultRootWindow(connection.display()), 300, 200, 100, 100,
                            AllPlanes, ZPixmap);
  EXPECT_EQ(image, nullptr);
  EXPECT_EQ(connection.SyncErrorCount(), 1u);
  EXPECT_EQ(connection.LastErrorCode(), BadMatch);
  XMapWindow(connection.display(), 0x7FFFFF);
  EXPECT_EQ(connection.SyncErrorCount(), 2u);
  EXPECT_EQ(connection.LastErrorCode(), BadWindow);
}
