/*
 * Grab counts each call and hands the rectangle to paint when one is set. Otherwise it fills an
 * RGB32 image from PatternAt, or returns a null image for an empty rectangle.
 */
#include "support/FakeScreenGrabber.h"

// Red and green are the low bytes of x and y; blue is the XOR of their high bytes. For (300, 5):
// 44, 5, 1.
QRgb FakeScreenGrabber::PatternAt(int x, int y) { return qRgb(x & 0xFF, y & 0xFF, ((x >> 8) ^ (y >> 8)) & 0xFF); }

QImage FakeScreenGrabber::Grab(const QRect& r) {
  ++grabs;
  if (paint) return paint(r);
  if (r.width() <= 0 || r.height() <= 0) return QImage();
  QImage image(r.size(), QImage::Format_RGB32);
  for (int y = 0; y < r.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < r.width(); ++x) line[x] = PatternAt(r.x() + x, r.y() + y);
  }
  return image;
}
