#pragma once
#include "platform/Clock.h"

// A clock whose tick count and microseconds the test sets.
class FakeClock : public Clock {
public:
  int64_t Microseconds() const override { return micros; }
  int64_t Ticks() const override { return ticks; }

  int64_t ticks = 1000;
  int64_t micros = 0;
};
