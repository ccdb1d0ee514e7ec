#pragma once
#include <QImage>
#include <QRect>

// The bounding box of a picture's non-white pixels: where something was drawn on a white ground.
inline QRect InkBox(const QImage& picture) {
  QRect box;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if (qGray(picture.pixel(x, y)) < 250) box |= QRect(x, y, 1, 1);
  return box;
}
