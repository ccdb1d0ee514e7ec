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
  // The same, filling spare when it is a picture of that size that nobody else holds (a recording
  // grabs the same rectangle again and again; a fresh picture each time costs more than the copy).
  virtual QImage GrabInto(const QRect& desktopRect, QImage&& spare) {
    (void)spare;
    return Grab(desktopRect);
  }
  // The mouse position in desktop coordinates.
  virtual QPoint MousePosition() = 0;
  // Whether a mouse button is held now, as the window system has it (not as the events handled
  // so far tell).
  virtual bool MouseButtonDown() { return false; }
  // Readies what a first grab of the rectangle would set up, so that grab is as quick as the
  // ones after it. Nothing is kept that a grab would not keep anyway.
  virtual void Prepare(const QRect& desktopRect) { (void)desktopRect; }

  static ScreenGrabber& Current();
  static void SetCurrent(ScreenGrabber* grabber);
};
