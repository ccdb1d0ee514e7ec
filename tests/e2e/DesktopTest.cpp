#include "support/ProgramSession.h"

#include <QImage>

#include <gtest/gtest.h>

// The program on a desktop with a real window manager (openbox): hot keys taken from the focused
// window, and the magnifier panel above the region overlay.
namespace {
class Desktop : public ::testing::Test {
protected:
  void start(bool windowManager) {
    if (windowManager) {
      ASSERT_TRUE(s.startWindowManager()) << s.windowManager->errors().constData();
    }
    s.setPrefs({{"PPFunction", "0"}, {"showcursor", "False"}});
    ASSERT_TRUE(s.start()) << s.program->stderrText().constData();
  }
  // Collects the key presses the test's clients received until one of them is want.
  bool waitForKey(const QString& want) {
    return VellicorProcess::waitFor([&] {
      keys += s.input->takeKeyPresses();
      return keys.contains(want);
    });
  }

  ProgramSession s;
  QStringList keys;
};
}  // namespace

// The tests below map their windows as soon as the window manager is up; on a loaded machine that
// is before it handles requests unless the start waits for that.
TEST_F(Desktop, AWindowMappedAsSoonAsTheWindowManagerIsUpIsShown) {
  ASSERT_TRUE(s.startWindowManager()) << s.windowManager->errors().constData();
  s.input->createWindow(QRect(100, 100, 200, 100), 0x336699, "First Window");
  EXPECT_FALSE(s.waitForWindow("First Window").isNull()) << s.input->mappedWindowNames().join(", ").toStdString();
}

TEST_F(Desktop, AHotKeyIsNotAlsoTypedIntoTheFocusedWindow) {
  start(true);
  s.input->createKeyWindow(QRect(100, 100, 300, 200), "Key Window");
  // A plain key reaches the window: it has the focus and records what it gets. Each key is let go
  // only once its press has been seen, never after a fixed time.
  s.input->keyDown("a");
  ASSERT_TRUE(waitForKey("a")) << keys.join(", ").toStdString();
  s.input->keyUp("a");
  s.input->keyDown("F7");
  ASSERT_TRUE(s.waitForLog("HandleKeyPress: 2"));
  s.input->keyUp("F7");
  ASSERT_TRUE(s.waitForCacheFiles(1));
  s.input->keyDown("b");
  ASSERT_TRUE(waitForKey("b"));
  s.input->keyUp("b");
  EXPECT_FALSE(keys.contains("F7")) << keys.join(", ").toStdString();
  EXPECT_EQ(keys, QStringList({"a", "b"}));
}

TEST_F(Desktop, AKeyAnotherProgramHoldsIsLoggedAndStillFires) {
  s.input->grabKey("F7");
  start(false);
  ASSERT_TRUE(s.waitForLog("Hot key F7 is held by another program; it still works but also reaches it"));
  s.input->tap("F7");
  ASSERT_TRUE(s.waitForLog("HandleKeyPress: 2"));
  EXPECT_TRUE(s.waitForCacheFiles(1));
  EXPECT_TRUE(waitForKey("grab F7"));
  EXPECT_EQ(s.countLog("Hot key F7 is held by another program; it still works but also reaches it"), 1);
}

TEST_F(Desktop, TheMagnifierPanelLiesAboveTheOverlay) {
  start(true);
  s.input->tap("F6");
  ASSERT_TRUE(s.waitForLog("HandleKeyPress: 3"));
  ASSERT_TRUE(s.waitForOverlay());
  ASSERT_FALSE(s.waitForWindow("Sample").isNull());
  QStringList order;
  // Stacked above every overlay, and it stays there once everything is mapped.
  EXPECT_TRUE(VellicorProcess::waitFor([&] {
    order = s.input->stackingOrder();
    return order.contains("Sample") && order.lastIndexOf("Sample") > order.lastIndexOf("Untitled");
  })) << order.join(", ").toStdString();
}
