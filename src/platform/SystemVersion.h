#pragma once
#include <cstdint>
#include <functional>
#include <optional>

// The system version against which themes check their minimum, in the form themes write it:
// one hexadecimal digit per version digit (10.4.3 is 0x1043).
class SystemVersion {
public:
  // Empty when the version cannot be had.
  static std::optional<int32_t> Query();
  // Replaces the answer for the process; an empty handler restores the real one. For tests.
  using Handler = std::function<std::optional<int32_t>()>;
  static void SetHandler(Handler handler);
};
