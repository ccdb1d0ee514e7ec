#pragma once

// Whether a compositing manager runs on the display, so windows may be drawn with alpha.
class Compositor {
public:
  static bool IsRunning();
};
