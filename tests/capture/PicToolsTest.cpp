/*
 * Checks by table that PicTools::DrawThumbnail and PicTools::FitRect scale a rectangle or picture
 * to fit inside another, keep its aspect ratio and centre it. DrawThumbnail is drawn onto a black
 * surface, and drawnArea then measures where the red picture landed, so the surface must also end
 * up white everywhere the picture does not cover. Each table row holds an expected result and an
 * alternative, because centring an odd leftover gives an exact half that may round either way.
 */
#include "capture/PicTools.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {
// The bounding box of the non-white pixels: where the picture was drawn.
QRect drawnArea(const QImage& surface) {
  // A default QRect is null, and uniting with a null rectangle yields the other one, so the box
  // grows pixel by pixel; if no pixel is non-white it stays null.
  QRect box;
  for (int y = 0; y < surface.height(); ++y)
    for (int x = 0; x < surface.width(); ++x)
      if (surface.pixel(x, y) != qRgb(255, 255, 255)) box |= QRect(x, y, 1, 1);
  return box;
}

// The red never equals white, so every pixel of the drawn picture counts toward drawnArea.
QImage solid(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(qRgb(200, 0, 0));
  return img;
}

// The fields are the picture's size (pw, ph) and the surface's size (gw, gh).
struct ThumbCase {
  int pw, ph, gw, gh;
  QRect expected;
  QRect alternative;  // an exact half may round either way
};
// Names the case in test listings and failure reports.
void PrintTo(const ThumbCase& c, std::ostream* out) { *out << c.pw << "x" << c.ph << " picture in " << c.gw << "x" << c.gh; }

class DrawThumbnailTable : public ::testing::TestWithParam<ThumbCase> {};

TEST_P(DrawThumbnailTable, FitsCentredAndNeverEnlarges) {
  const ThumbCase c = GetParam();
  QImage surface(c.gw, c.gh, QImage::Format_RGB32);
  // With a black start, any pixel DrawThumbnail fails to paint white widens drawnArea past the
  // picture, so the test also checks the white fill.
  surface.fill(Qt::black);
  QPainter g(&surface);
  PicTools::DrawThumbnail(solid(c.pw, c.ph), g);
  // The pen is read before end(), while the painter is still active.
  EXPECT_EQ(g.pen().color(), QColor(255, 255, 255));
  g.end();
  const QRect area = drawnArea(surface);
  EXPECT_TRUE(area == c.expected || (!c.alternative.isNull() && area == c.alternative))
      << area.x() << "," << area.y() << " " << area.width() << "x" << area.height();
}

// For example, 400x100 into 100x100 scales by 0.25 to 100x25, leaving 75 rows, so the top is 37.5,
// which rounds to 37 or 38.
INSTANTIATE_TEST_SUITE_P(
    Cases, DrawThumbnailTable,
    ::testing::Values(ThumbCase{40, 30, 100, 100, QRect(30, 35, 40, 30), {}},          // smaller: unscaled
                      ThumbCase{100, 50, 100, 100, QRect(0, 25, 100, 50), {}},         // as wide: scale 1
                      ThumbCase{400, 100, 100, 100, QRect(0, 37, 100, 25), QRect(0, 38, 100, 25)},
                      ThumbCase{100, 400, 100, 100, QRect(37, 0, 25, 100), QRect(38, 0, 25, 100)},
                      ThumbCase{400, 40, 100, 100, QRect(0, 45, 100, 10), {}},         // wider only: shrunk
                      ThumbCase{40, 400, 100, 100, QRect(45, 0, 10, 100), {}},         // taller only: shrunk
                      ThumbCase{300, 300, 100, 100, QRect(0, 0, 100, 100), {}},        // tie: fills exactly
                      ThumbCase{1920, 1080, 80, 80, QRect(0, 17, 80, 45), QRect(0, 18, 80, 45)}));

TEST(DrawThumbnail, NullPictureOnlyFillsWhite) {
  QImage surface(20, 10, QImage::Format_RGB32);
  surface.fill(Qt::black);
  QPainter g(&surface);
  PicTools::DrawThumbnail(QImage(), g);
  g.end();
  // A null result means the whole surface was painted white and nothing else.
  EXPECT_TRUE(drawnArea(surface).isNull());
}

struct FitCase {
  Rect inner, outer, expected, alternative;
};
// Names the case in test listings and failure reports.
void PrintTo(const FitCase& c, std::ostream* out) { *out << c.inner.width << "x" << c.inner.height << " into " << c.outer.left << "," << c.outer.top << " " << c.outer.width << "x" << c.outer.height; }

class FitRectTable : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitRectTable, KeepsRatioAndCentres) {
  const FitCase c = GetParam();
  const Rect inner = c.inner;
  const Rect outer = c.outer;
  // For example, 320x240 into 100x100 at (10,20) scales by 100/320 to 100x75, and the top is 20 +
  // 12.5, so 32 or 33; the third row shows that inner's own left and top are ignored.
  const Rect r = PicTools::FitRect(inner, outer);
  auto same = [](const Rect& a, const Rect& b) {
    return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
  };
  EXPECT_TRUE(same(r, c.expected) || same(r, c.alternative)) << r.left << "," << r.top << " " << r.width << "x" << r.height;
  // The copies were taken before the call, so any write through the arguments would show here.
  EXPECT_TRUE(same(inner, c.inner) && same(outer, c.outer));  // arguments unchanged
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FitRectTable,
    ::testing::Values(FitCase{Rect(0, 0, 320, 240), Rect(10, 20, 100, 100), Rect(10, 32, 100, 75), Rect(10, 33, 100, 75)},
                      FitCase{Rect(0, 0, 10, 10), Rect(0, 0, 200, 100), Rect(50, 0, 100, 100), Rect(50, 0, 100, 100)},
                      FitCase{Rect(5, 5, 200, 100), Rect(0, 0, 100, 100), Rect(0, 25, 100, 50), Rect(0, 25, 100, 50)},
                      FitCase{Rect(0, 0, 50, 50), Rect(-10, -10, 100, 100), Rect(-10, -10, 100, 100), Rect(-10, -10, 100, 100)},
                      // No area: an empty rectangle at the outer centre.
                      FitCase{Rect(0, 0, 0, 10), Rect(0, 0, 100, 60), Rect(50, 30, 0, 0), Rect(50, 30, 0, 0)}));
}  // namespace
