/*
 * Checks Timer's modes through a subclass whose Action counts calls and stamps them with a clock:
 * mode 1 fires once and then reads back as 0, mode 2 repeats until set to 0, and setting 0 then 2
 * starts the period over. QTest::qWait runs the Qt event loop, during which the actions come.
 */
#include "platform/Timer.h"

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

namespace {
class CountingTimer : public Timer {
public:
  int fired = 0;
  qint64 lastAt = -1;
  QElapsedTimer clock;

protected:
  void Action() override {
    ++fired;
    lastAt = clock.elapsed();
  }
};
}  // namespace

TEST(Timer, ModesOnceRepeatingAndOff) {
  CountingTimer once;
  once.SetPeriod(20);
  once.SetMode(1);
  QTest::qWait(150);
  EXPECT_EQ(once.fired, 1);
  EXPECT_EQ(once.Mode(), 0) << "a one-shot timer switches itself off";

  CountingTimer repeating;
  repeating.SetPeriod(20);
  repeating.SetMode(2);
  QTest::qWait(200);
  repeating.SetMode(0);
  const int fired = repeating.fired;
  EXPECT_GE(fired, 3);
  QTest::qWait(100);
  EXPECT_EQ(repeating.fired, fired) << "off means no more actions";
}

TEST(Timer, SwitchingOffAndOnRestartsTheCountdown) {
  // Kept alive by restarts more often than its period, it never fires; left alone, it does.
  CountingTimer t;
  t.clock.start();
  t.SetPeriod(300);
  t.SetMode(2);
  for (int i = 0; i < 6; ++i) {
    QTest::qWait(100);
    t.SetMode(0);
    t.SetMode(2);
  }
  EXPECT_EQ(t.fired, 0);
  const qint64 restartedAt = t.clock.elapsed();
  QTest::qWait(600);
  EXPECT_GE(t.fired, 1);
  // 290 rather than 300 leaves a few milliseconds for timer slack.
  EXPECT_GE(t.lastAt - restartedAt, 290) << "the first action comes a full period after the restart";
}
