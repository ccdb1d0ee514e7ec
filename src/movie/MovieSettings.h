#pragma once
#include "shell/Rect.h"

#include <cstdint>
#include <memory>

// One recording's parameters, filled by the set-up window, and its results, written at the stop.
class MovieSettings {
public:
  int32_t DesiredFrameRate = 0;
  // 0.25, 0.5, 0.75, 1, 2 or 4; 0 when no scale was chosen.
  double ScaleFactor = 0;
  bool UseHarddrive = false;
  bool ShowMouse = false;
  bool TrackMouse = false;
  // The region in global screen coordinates: the set-up window's own object, not a copy.
  std::shared_ptr<Rect> Bounds;
  // -1: no limit.
  int32_t FrameLimit = -1;
  int32_t FinalFPS = 0;
  double FinalDuration = 0;

  int32_t Width() const { return Bounds ? Bounds->AbsWidth() : 0; }
  int32_t Height() const { return Bounds ? Bounds->AbsHeight() : 0; }
  // The stored frame size: the region times ScaleFactor, through ToInt32.
  int32_t FrameWidth() const { return ToInt32(ScaleFactor * Width()); }
  int32_t FrameHeight() const { return ToInt32(ScaleFactor * Height()); }

  // The one real-to-integer rule of the recorder (frame size, frame period, achieved rate), so the
  // movie track always has the stored frames' size: rounded to nearest, clamped to 32 bits,
  // and 0 for a value that is not a number.
  static int32_t ToInt32(double value);
};
