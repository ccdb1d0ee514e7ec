// The mouse held for the rest of the gesture that accepted a selection: given back only once the
// buttons are up and no press has come for the double-press time.
#include "capture/PressCatcher.h"
#include "capture/SelectionModel.h"
#include "platform/dialogs/WindowList.h"
#include "support/FakeClock.h"
#include "support/FakeScreenGrabber.h"

#include <QApplication>
#include <QTest>
#include <vector>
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

// Each gesture as the buttons read at each poll (true: held) with the ticks passed before it, and
// whether the pointer is still held after it.
TEST_F(PressCatcherTest, HoldsThePointerUntilTheGestureIsOver) {
  constexpr int64_t kDouble = SelectionModel::kDoublePressTicks;
  struct Step {
    int64_t ticks;
    bool button;
    bool held;
  };
  const struct {
    const char* name;
    bool secondPressToCome;
    std::vector<Step> steps;
  } cases[] = {
      {"the accepting press completed a double press", false, {{0, true, true}, {5, true, true}, {1, false, false}}},
      {"the second press comes", true,
       {{0, true, true}, {3, false, true}, {3, true, true}, {3, true, true}, {2, false, false}}},
      {"the second press does not come", true, {{0, true, true}, {3, false, true}, {kDouble - 4, false, true},
                                                {1, false, false}}},
      {"the accepting press held long", true, {{0, true, true}, {4 * kDouble, true, true}, {1, false, false}}},
      {"a press seen before the accepting one is up", true,
       {{2, false, true}, {2, true, true}, {kDouble, true, true}, {1, false, false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    grabber.button = true;  // the accepting press, still down
    const int windows = WindowList::Count();
    PressCatcher::Catch(c.secondPressToCome);
    ASSERT_TRUE(PressCatcher::Catching());
    EXPECT_NE(grabber_(), nullptr) << "the pointer is not held";
    // Nothing brings it forward as one of the program's windows.
    EXPECT_EQ(WindowList::Count(), windows);
    int step = 0;
    for (const Step& s : c.steps) {
      clock.ticks += s.ticks;
      grabber.button = s.button;
      polls();
      EXPECT_EQ(PressCatcher::Catching(), s.held) << "after step " << step;
      ++step;
    }
    EXPECT_EQ(grabber_() != nullptr, PressCatcher::Catching());
    PressCatcher::EndAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(PressCatcherTest, ANewSelectionTakesThePointerAtOnce) {
  PressCatcher::Catch(true);
  ASSERT_TRUE(PressCatcher::Catching());
  PressCatcher::EndAll();
  EXPECT_FALSE(PressCatcher::Catching());
  EXPECT_EQ(grabber_(), nullptr);
}
