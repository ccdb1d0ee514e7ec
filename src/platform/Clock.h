#pragma once
#include <cstdint>

// The tick count (60 a second) and the microsecond clock. Tests install a fake with SetCurrent.
class Clock {
public:
  virtual ~Clock() = default;
  virtual int64_t Microseconds() const;
  virtual int64_t Ticks() const;
  // The wall-clock time as whole seconds since 1970-01-01 UTC: the one count of seconds that
  // capture dates, picture file names and shot records use.
  virtual int64_t Seconds() const;

  static const Clock& Current();
  // Installs a clock for the whole process; nullptr restores the real one. The caller keeps ownership.
  static void SetCurrent(const Clock* clock);
};
