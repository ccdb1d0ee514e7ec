#include "capture/GlobalCapture.h"
#include "platform/ValueText.h"

#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {
const QRgb kGround = qRgb(0, 200, 0);

QImage ground(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(kGround);
  return img;
}

// Every pixel the stamp changed.
QRect changedArea(const QImage& img) {
  QRect box;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixel(x, y) != kGround) box |= QRect(x, y, 1, 1);
  return box;
}

struct Metrics {
  int sw, th;
};
Metrics measure(const QString& text) {
  const QFontMetrics m(GlobalCapture::WatermarkFont());
  return {m.horizontalAdvance(text) + 1, m.height()};
}

struct PosCase {
  int position, w, h;
};
// Names the case in test listings and failure reports.
void PrintTo(const PosCase& c, std::ostream* out) { *out << "position " << c.position << " on " << c.w << "x" << c.h; }

class WatermarkPositions : public ::testing::TestWithParam<PosCase> {};

TEST_P(WatermarkPositions, LabelLandsWhereTheAnchorSays) {
  const PosCase c = GetParam();
  const QString text = QStringLiteral("Vellicor 2024");
  const Metrics m = measure(text);
  QImage img = ground(c.w, c.h);
  GlobalCapture::AddWatermark(img, text, c.position, QDateTime());
  int x = 0, top = 0;
  switch (c.position) {
    case 0: x = c.w - m.sw - 11; top = 5; break;
    case 1: x = 5; top = 5; break;
    case 2: x = c.w - m.sw - 11; top = c.h - 5 - m.th; break;
    case 3: x = 5; top = c.h - 5 - m.th; break;
    case 4:
      x = ValueText::Whole((c.w - m.sw) / 2.0);
      top = ValueText::Whole((m.th + c.h) / 2.0) - m.th;
      break;
  }
  const QRect area = changedArea(img);
  if (c.position < 0 || c.position > 4) {
    EXPECT_TRUE(area.isNull()) << "nothing of the label shows";
    return;
  }
  EXPECT_EQ(area, QRect(x, top, m.sw + 7, m.th).intersected(img.rect()));
  if (c.position == 0 || c.position == 2) {
    EXPECT_EQ(area.right(), c.w - 5);
  }
  if (c.position == 2 || c.position == 3) {
    EXPECT_EQ(area.bottom(), c.h - 6);
  }
  if (c.position <= 1) {
    EXPECT_EQ(area.top(), 5);
  }
  // The frame's corner is black at three quarters: dark, with a little of the ground showing.
  const QRgb corner = img.pixel(area.topLeft());
  EXPECT_LT(qRed(corner), 10);
  EXPECT_GT(qGreen(corner), 30);
  EXPECT_LT(qGreen(corner), 70);
}

INSTANTIATE_TEST_SUITE_P(Cases, WatermarkPositions,
                         ::testing::Values(PosCase{0, 1000, 600}, PosCase{1, 1000, 600}, PosCase{2, 1000, 600},
                                           PosCase{3, 1000, 600}, PosCase{4, 1000, 600}, PosCase{4, 333, 101},
                                           PosCase{7, 400, 300}, PosCase{-1, 400, 300}));

TEST(Watermark, PlaceholdersTakeTheLongDateAndTime) {
  const QDateTime date = QDateTime::fromSecsSinceEpoch(1700000000, QTimeZone::utc());
  const QLocale locale = QLocale::system();
  const QString expanded =
      locale.toString(date.toLocalTime().date(), QLocale::LongFormat) + ", " +
      locale.toString(date.toLocalTime().time(), QLocale::LongFormat);
  QImage withDate = ground(1200, 100);
  GlobalCapture::AddWatermark(withDate, QStringLiteral("<date>, <time>"), 1, date);
  EXPECT_EQ(changedArea(withDate).width(), measure(expanded).sw + 7);
  QImage without = ground(1200, 100);
  GlobalCapture::AddWatermark(without, QStringLiteral("<date>, <time>"), 1, QDateTime());
  EXPECT_EQ(changedArea(without).width(), measure(QStringLiteral("<date>, <time>")).sw + 7);
}

TEST(Watermark, EmptyTextStillDrawsAnEightPixelLabel) {
  QImage img = ground(100, 100);
  GlobalCapture::AddWatermark(img, QString(), 1, QDateTime());
  EXPECT_EQ(changedArea(img).width(), 8);
}

TEST(Watermark, NullPictureIsLeftAlone) {
  QImage img;
  GlobalCapture::AddWatermark(img, QStringLiteral("x"), 0, QDateTime());
  EXPECT_TRUE(img.isNull());
}

TEST(MouseMark, DrawsTheCursorAtItsTopLeftAndClips) {
  const QImage saved = GlobalCapture::thecursor;
  QImage cursor(10, 10, QImage::Format_ARGB32);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) cursor.setPixel(x, y, qRgba(x * 20, y * 20, 100, 255));
  cursor.setPixel(9, 9, qRgba(0, 0, 0, 0));  // masked out
  GlobalCapture::thecursor = cursor;

  QImage surface = ground(20, 20);
  {
    QPainter g(&surface);
    GlobalCapture::AddMouseMark(&g, -5, -5);
    GlobalCapture::AddMouseMark(&g, 100, 100);  // far outside: nothing
    GlobalCapture::AddMouseMark(nullptr, 0, 0);  // no painter: nothing, no crash
  }
  EXPECT_EQ(surface.pixel(0, 0), cursor.pixel(5, 5));
  EXPECT_EQ(surface.pixel(3, 2), cursor.pixel(8, 7));
  EXPECT_EQ(surface.pixel(4, 4), kGround);  // transparent pixel of the mask
  EXPECT_EQ(changedArea(surface), QRect(0, 0, 5, 5));
  GlobalCapture::thecursor = saved;
}

TEST(DarkMask, IsHalfTransparentBlack) {
  const QImage mask = GlobalCapture::MakeDarkMask();
  EXPECT_EQ(mask.size(), QSize(64, 64));
  EXPECT_EQ(mask.pixel(10, 10), qRgba(0, 0, 0, 127));
}
}  // namespace
