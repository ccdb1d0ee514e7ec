/*
 * Converts a real to a 32-bit integer: rounded to nearest, held at the int32 limits, NaN gives 0.
 */
#include "movie/MovieSettings.h"

#include <cmath>
#include <limits>

int32_t MovieSettings::ToInt32(double value) {
  if (std::isnan(value)) return 0;
  const double rounded = std::round(value);
  if (rounded >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (rounded <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return int32_t(rounded);
}
