/*
 * Fits a picture or a rectangle centred inside an area while keeping its aspect ratio.
 * DrawThumbnail paints onto a painter's device, and FitRect only computes the rectangle. Both
 * choose one scale from comparing the two ratios.
 */
#include "capture/PicTools.h"

#include "platform/ValueText.h"

#include <QPaintDevice>
#include <QPainter>

namespace PicTools {
void DrawThumbnail(const QImage& picture, QPainter& g) {
  const QPaintDevice* device = g.device();
  const int gw = device ? device->width() : 0;
  const int gh = device ? device->height() : 0;
  g.setPen(QColor(255, 255, 255));
  g.setBrush(QColor(255, 255, 255));
  g.fillRect(0, 0, gw, gh, QColor(255, 255, 255));
  const int pw = picture.width();
  const int ph = picture.height();
  if (picture.isNull() || pw <= 0 || ph <= 0 || gw <= 0 || gh <= 0) return;

  // A picture smaller than the surface both ways is drawn unscaled and centred, e.g. 100x50 on
  // 200x200 lands at (50, 75).
  if (pw < gw && ph < gh) {
    g.drawImage(ValueText::Whole((gw - pw) / 2.0), ValueText::Whole((gh - ph) / 2.0), picture);
    return;
  }
  // Ties go to the width rule, so a picture of the surface's own ratio fills it exactly.
  const double scale = double(pw) / ph >= double(gw) / gh ? double(gw) / pw : double(gh) / ph;
  // For 400x100 on 200x200 the picture ratio 4 is at least 1, so the scale is 0.5 and the picture
  // is drawn 200x50 at (0, 75).
  const int dw = ValueText::Whole(pw * scale);
  const int dh = ValueText::Whole(ph * scale);
  const QRect target(ValueText::Whole((gw - dw) / 2.0), ValueText::Whole((gh - dh) / 2.0), dw, dh);
  // save and restore keep the smoothing hint out of the caller's painter.
  g.save();
  g.setRenderHint(QPainter::SmoothPixmapTransform, true);
  g.drawImage(target, picture, QRect(0, 0, pw, ph));
  g.restore();
}

Rect FitRect(const Rect& inner, const Rect& outer) {
  Rect result;
  if (inner.width == 0 || inner.height == 0 || outer.height == 0) {
    result.SetRect(ValueText::Whole(outer.left + outer.width / 2.0),
                   ValueText::Whole(outer.top + outer.height / 2.0), 0, 0);
    return result;
  }
  const double outerRatio = double(outer.width) / outer.height;
  const double innerRatio = double(inner.width) / inner.height;
  // For inner 4x2 in outer 10x11 at (0, 0), 0.91 < 2 picks the width rule: the scale is 2.5,
  // giving 10x5 at (0, 3).
  const double scale = outerRatio < innerRatio ? double(outer.width) / inner.width
                                               : double(outer.height) / inner.height;
  const int32_t w = ValueText::Whole(inner.width * scale);
  const int32_t h = ValueText::Whole(scale * inner.height);
  result.SetRect(ValueText::Whole((outer.width - w) / 2.0 + outer.left),
                 ValueText::Whole((outer.height - h) / 2.0 + outer.top), w, h);
  return result;
}
}  // namespace PicTools
