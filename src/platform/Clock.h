#pragma once
#include <cstdint>

// The tick count (60 a second) and the microsecond clock. Tests install a fake with SetCurrent.
class Clock {
public:
  virtual ~Clock() = default;
  virtual int64_t Microseconds() const;
  virtual int64_t Ticks() const;

  static const Clock& Current();
  // Installs a clock for the whole process; nullptr restores the real one. The caller keeps ownership.
  static void SetCurrent(const Clock* clock);
};
