#pragma once
#include "platform/ScreenGrabber.h"

#include <functional>

class FakeScreenGrabber : public ScreenGrabber {
public:
  // Paints each grab from its desktop rectangle; by default a pattern of the coordinates.
  std::function<QImage(const QRect&)> paint;
  QPoint mouse;
  bool button = false;
  int grabs = 0;

  QImage Grab(const QRect& r) override;
  QPoint MousePosition() override { return mouse; }
  bool MouseButtonDown() override { return button; }
  // The default pattern's colour of the desktop pixel (x, y).
  static QRgb PatternAt(int x, int y);
};
