#pragma once
#include <QImage>
#include <QPoint>
#include <QRect>

// Grabs desktop rectangles and reads the mouse position. The real one reads the X server;
// tests install their own.
class ScreenGrabber {
public:
  virtual ~ScreenGrabber() = default;
  // The pixels of a desktop rectangle (global coordinates), opaque 32-bit; parts outside the
  // desktop are black. A null image when the grab failed.
  virtual QImage Grab(const QRect& desktopRect) = 0;
  // The mouse position in desktop coordinates.
  virtual QPoint MousePosition() = 0;

  static ScreenGrabber& Current();
  static void SetCurrent(ScreenGrabber* grabber);
};
