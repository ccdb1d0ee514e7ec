/*
 * Reads the monotonic and wall clocks through one replaceable process-wide Clock, the real one by
 * default.
 */
#include "platform/Clock.h"

#include <time.h>

namespace {
const Clock realClock;
const Clock* current = &realClock;
}  // namespace

int64_t Clock::Microseconds() const {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

int64_t Clock::Seconds() const { return int64_t(::time(nullptr)); }

// Derived from monotonic microseconds: 1,500,000 gives 90 ticks.
int64_t Clock::Ticks() const { return Microseconds() * 60 / 1000000; }

const Clock& Clock::Current() { return *current; }

void Clock::SetCurrent(const Clock* clock) { current = clock ? clock : &realClock; }
