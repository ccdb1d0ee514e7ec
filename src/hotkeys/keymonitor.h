#pragma once
#include "platform/Timer.h"

// The hot-key monitor: a repeating timer that tests the four hot keys.
class keymonitor : public Timer {
  Q_OBJECT
public:
  using Timer::Timer;
  void TestKeys();

protected:
  void Action() override { TestKeys(); }
};
