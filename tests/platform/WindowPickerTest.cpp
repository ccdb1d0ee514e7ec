// gtest before Xlib, whose macros (None, Bool, ...) break gtest's headers.
#include <gtest/gtest.h>

#include "support/X11HelperProcess.h"
#include "support/XvfbServer.h"

#include <QImage>

#include "support/X11TestClient.h"

namespace {
class WindowPickerTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(server.ok());
    ASSERT_TRUE(client.ok());
  }

  // Waits until the picker holds the pointer, which is when it takes clicks.
  bool WaitUntilPicking() {
    for (int i = 0; i < 500; ++i) {
      const int status = XGrabPointer(client.d, client.root, False, ButtonPressMask, GrabModeAsync, GrabModeAsync,
                                      0, 0, CurrentTime);
      if (status == AlreadyGrabbed) return true;
      if (status == GrabSuccess) XUngrabPointer(client.d, CurrentTime);
      XSync(client.d, False);
      QThread::msleep(20);
    }
    return false;
  }

  QImage ClipboardPng() {
    return QImage::fromData(Xclip(server.display(), {"-selection", "clipboard", "-t", "image/png", "-o"}), "PNG");
  }

  XvfbServer server{640, 480};
  X11TestClient client{server.display()};
};

// The picture is handed back, not through the clipboard: what the user copied stays there.
TEST_F(WindowPickerTest, ClickedWindowIsReturnedAndTheClipboardKept) {
  X11HelperProcess copied(server.display(), {"copy-image", "30", "20", "00ff00"});
  ASSERT_EQ(copied.ReadLine(), "ready") << qPrintable(copied.Errors());
  client.MakeWindow(QRect(200, 150, 120, 80), 0x0000FF);
  X11HelperProcess picker(server.display(), {"pick"});
  ASSERT_TRUE(WaitUntilPicking()) << qPrintable(picker.Errors());
  client.Click(260, 190);
  EXPECT_EQ(picker.ReadLine(), "picked 200 150 120 80 0000ff");
  const QImage kept = ClipboardPng();
  ASSERT_EQ(kept.size(), QSize(30, 20));
  EXPECT_EQ(kept.pixel(0, 0), qRgb(0, 255, 0));
}

// Under a window manager the top-level is a frame; the picture is of the client inside it, the
// window that carries WM_STATE, even when the click lands on the frame.
TEST_F(WindowPickerTest, TakesTheClientInsideAFrame) {
  const Window frame = client.MakeWindow(QRect(100, 100, 300, 200), 0x808080);
  const Window inner = client.MakeWindow(QRect(10, 30, 200, 100), 0xFF0000, frame);
  client.SetWmState(inner);
  X11HelperProcess picker(server.display(), {"pick"});
  ASSERT_TRUE(WaitUntilPicking()) << qPrintable(picker.Errors());
  client.Click(105, 105);
  EXPECT_EQ(picker.ReadLine(), "picked 110 130 200 100 ff0000");
}

TEST_F(WindowPickerTest, ClickOnTheBareDesktopKeepsPicking) {
  client.MakeWindow(QRect(400, 300, 50, 40), 0x00FF00);
  X11HelperProcess picker(server.display(), {"pick"});
  ASSERT_TRUE(WaitUntilPicking()) << qPrintable(picker.Errors());
  client.Click(20, 20);
  client.Click(420, 320);
  EXPECT_EQ(picker.ReadLine(), "picked 400 300 50 40 00ff00");
}

TEST_F(WindowPickerTest, EscapeCancelsAndLeavesTheClipboardAlone) {
  client.MakeWindow(QRect(200, 150, 120, 80), 0x0000FF);
  X11HelperProcess picker(server.display(), {"pick"});
  ASSERT_TRUE(WaitUntilPicking()) << qPrintable(picker.Errors());
  client.Tap(XK_Escape, 5);
  EXPECT_EQ(picker.ReadLine(), "cancelled");
  EXPECT_TRUE(ClipboardPng().isNull());
  // The pointer is free again.
  EXPECT_EQ(XGrabPointer(client.d, client.root, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, 0, 0,
                         CurrentTime),
            GrabSuccess);
}
}  // namespace
