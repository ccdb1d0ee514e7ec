/*
 * Makes the mask's darkness the picture's transparency, but only where the two pictures overlap
 * from the top-left corner.
 */
#include "platform/pictures/PictureMask.h"

#include <algorithm>

namespace PictureMask {
QImage Apply(const QImage& picture, const QImage& mask) {
  if (picture.isNull()) return QImage();
  QImage out = picture.convertToFormat(QImage::Format_ARGB32);
  if (mask.isNull()) return out;
  const QImage m = mask.convertToFormat(QImage::Format_ARGB32);
  const int w = std::min(out.width(), m.width());
  const int h = std::min(out.height(), m.height());
  for (int y = 0; y < h; ++y) {
    auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
    const auto* src = reinterpret_cast<const QRgb*>(m.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      // The mask is drawn onto a black (opaque) mask, so its own transparency darkens it.
      const int grey = qGray(src[x]) * qAlpha(src[x]) / 255;
      // For example, a mask pixel of grey 200 at full alpha on a picture pixel of alpha 255 gives
      // 255 * (255 - 200) / 255 = 55.
      const int alpha = qAlpha(dst[x]) * (255 - grey) / 255;
      dst[x] = qRgba(qRed(dst[x]), qGreen(dst[x]), qBlue(dst[x]), alpha);
    }
  }
  return out;
}
}  // namespace PictureMask
