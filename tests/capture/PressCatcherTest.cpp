// The mouse held for the rest of the gesture that accepted a selection: given back only once the
// buttons are up and no press has come for the double-press time.
#include "capture/PressCatcher.h"
#include "capture/SelectionModel.h"
#include "platform/dialogs/WindowList.h"
#include "support/FakeClock.h"
#include "support/FakeScreenGrabber.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace {
class PressCatcherTest : public ::testing::Test {
protected:
  void SetUp() override {
    Clock::SetCurrent(&clock);
    ScreenGrabber::SetCurrent(&grabber);
  }
  void TearDown() override {
    PressCatcher::EndAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Clock::SetCurrent(nullptr);
    ScreenGrabber::SetCurrent(nullptr);
  }
  // Lets the catcher read the buttons a few times.
  void polls() { QTest::qWait(80); }
  QWidget* grabber_() { return QWidget::mouseGrabber(); }

  FakeClock clock;
  FakeScreenGrabber grabber;
};
}  // namespace

TEST_F(PressCatcherTest, HoldsThePointerUntilTheGestureIsOver) {
  constexpr int64_t kDouble = SelectionModel::kDoublePressTicks;
  grabber.button = true;  // the accepting press, still down
  const int windows = WindowList::Count();
  PressCatcher::Catch();
  ASSERT_TRUE(PressCatcher::Catching());
  EXPECT_NE(grabber_(), nullptr) << "the pointer is not held";
  // Nothing brings it forward as one of the program's windows.
  EXPECT_EQ(WindowList::Count(), windows);
  clock.ticks += 2 * kDouble;
  polls();
  EXPECT_TRUE(PressCatcher::Catching()) << "given back with the button down";

  // Released: held for the double-press time from the last press seen, for a second press.
  grabber.button = false;
  clock.ticks += kDouble - 1;
  polls();
  EXPECT_TRUE(PressCatcher::Catching()) << "given back before a second press could come";
  // The second press, seen held, counts from when it is seen.
  grabber.button = true;
  polls();
  grabber.button = false;
  clock.ticks += kDouble - 1;
  polls();
  EXPECT_TRUE(PressCatcher::Catching()) << "the second press did not count";
  clock.ticks += 1;
  polls();
  EXPECT_FALSE(PressCatcher::Catching());
  EXPECT_EQ(grabber_(), nullptr) << "the pointer is still held";
}

TEST_F(PressCatcherTest, ANewSelectionTakesThePointerAtOnce) {
  PressCatcher::Catch();
  ASSERT_TRUE(PressCatcher::Catching());
  PressCatcher::EndAll();
  EXPECT_FALSE(PressCatcher::Catching());
  EXPECT_EQ(grabber_(), nullptr);
}
