/*
 * Tests of GlobalCapture's picture marks. They check where the watermark label lands for anchors 0
 * to 4, that its frame holds all of its text, how date and time placeholders expand, and what
 * happens for empty text and a null picture. AddMouseMark's clipping and MakeDarkMask's pixels are
 * checked too. Each watermark check stamps a plain green ground and reads back the box of changed
 * pixels, so every expected place and size is worked out from measure() and the anchor's offsets.
 */
#include "capture/GlobalCapture.h"
#include "platform/ValueText.h"

#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <vector>

namespace {
const QRgb kGround = qRgb(0, 200, 0);

QImage ground(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(kGround);
  return img;
}

// Every pixel the stamp changed.
QRect changedArea(const QImage& img) {
  // A default QRect is null, so a picture with no changed pixel gives a null box, which the
  // out-of-range anchors expect.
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
  // sw is the text's advance plus one; the label drawn is sw + 7 wide and th high.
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
  // Anchors: 0 top right, 1 top left, 2 bottom right, 3 bottom left, 4 centred; other values set
  // nothing here and are checked for an untouched picture below.
  switch (c.position) {
    // At 1000 wide the label starts at 1000 - sw - 11 and, being sw + 7 wide, ends at column 1000
    // - sw - 11 + sw + 6 = 995, five in from the edge.
    case 0: x = c.w - m.sw - 11; top = 5; break;
    case 1: x = 5; top = 5; break;
    // The bottom row is c.h - 5 - th + th - 1 = c.h - 6, the value checked below.
    case 2: x = c.w - m.sw - 11; top = c.h - 5 - m.th; break;
    case 3: x = 5; top = c.h - 5 - m.th; break;
    case 4:
      // The 333 x 101 case gives odd sizes, so halving can leave fractions, which ValueText::Whole
      // settles on both axes.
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
                                           PosCase{5, 400, 300}, PosCase{7, 400, 300}, PosCase{-1, 400, 300}));

// The ink of the text drawn alone, black on white, as the columns and rows it covers.
QRect inkOf(const QString& text) {
  // Only the ink's size is compared later, so where the text sits on the sheet does not matter as
  // long as it fits.
  QImage sheet(1200, 60, QImage::Format_ARGB32_Premultiplied);
  sheet.fill(Qt::white);
  {
    QPainter g(&sheet);
    g.setFont(GlobalCapture::WatermarkFont());
    g.setPen(Qt::black);
    g.drawText(20, 40, text);
  }
  QRect ink;
  for (int y = 0; y < sheet.height(); ++y)
    for (int x = 0; x < sheet.width(); ++x)
      if ((sheet.pixel(x, y) & 0xffffff) != 0xffffff) ink |= QRect(x, y, 1, 1);
  return ink;
}

struct InkCase {
  const char* text;
  int position;
};
void PrintTo(const InkCase& c, std::ostream* out) { *out << '"' << c.text << "\" at position " << c.position; }

class WatermarkInk : public ::testing::TestWithParam<InkCase> {};

// Every inked pixel of the text lies inside the frame, none on it or beyond it, and none is lost:
// the text shows as wide and as high as it does drawn alone.
TEST_P(WatermarkInk, TheFrameHoldsAllOfTheText) {
  const InkCase c = GetParam();
  const QString text = QString::fromUtf8(c.text);
  QImage img = ground(900, 200);
  GlobalCapture::AddWatermark(img, text, c.position, QDateTime());
  const QRect label = changedArea(img);
  ASSERT_FALSE(label.isNull());
  // The frame runs along the label's left and top edges and one pixel in from its right and
  // bottom edges; the label's own ground is white at three quarters over the picture.
  const QRect frame(label.topLeft(), QPoint(label.right() - 1, label.bottom() - 1));
  // Sampled in the label's last column just below the frame's top, where the label's own ground
  // shows; pixels of that colour are skipped as background.
  const QRgb blank = img.pixel(label.right(), label.top() + 1);
  ASSERT_GT(qGray(blank), 200);
  for (int x = frame.left(); x <= frame.right(); ++x) {
    ASSERT_LT(qGray(img.pixel(x, frame.top())), 80) << "frame top at " << x;
    ASSERT_LT(qGray(img.pixel(x, frame.bottom())), 80) << "frame bottom at " << x;
  }
  QRect ink;
  for (int y = label.top(); y <= label.bottom(); ++y) {
    for (int x = label.left(); x <= label.right(); ++x) {
      const bool onFrame = x == frame.left() || x == frame.right() || y == frame.top() || y == frame.bottom();
      if (onFrame || img.pixel(x, y) == blank) continue;
      EXPECT_TRUE(x > frame.left() && x < frame.right() && y > frame.top() && y < frame.bottom())
          << "ink at " << x << ", " << y << " outside the frame " << frame.left() << ".." << frame.right();
      ink |= QRect(x, y, 1, 1);
    }
  }
  const QRect alone = inkOf(text);
  EXPECT_EQ(ink.size(), alone.size()) << "the frame cut the text";
  // And it stays clear of the frame on the right.
  EXPECT_LT(ink.right(), frame.right() - 1);
}

INSTANTIATE_TEST_SUITE_P(Labels, WatermarkInk, ::testing::ValuesIn([] {
                           std::vector<InkCase> cases;
                           // Eight texts, each at anchors 0 to 4, make 40 cases, from single
                           // narrow and wide glyphs to a long run of W.
                           for (const char* text : {"i", "W", "WWWWWWWWWWWWWWWWWWWW", "PREFWM 02:44:55 UTC",
                                                    "Vellicor MW", "ABC", "0123456789 2026", "1"})
                             for (int position = 0; position <= 4; ++position) cases.push_back({text, position});
                           return cases;
                         }()));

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
  // A null QDateTime leaves the placeholders as they stand, so they are measured as literal text.
  GlobalCapture::AddWatermark(without, QStringLiteral("<date>, <time>"), 1, QDateTime());
  EXPECT_EQ(changedArea(without).width(), measure(QStringLiteral("<date>, <time>")).sw + 7);
}

TEST(Watermark, EmptyTextStillDrawsAnEightPixelLabel) {
  QImage img = ground(100, 100);
  GlobalCapture::AddWatermark(img, QString(), 1, QDateTime());
  // Empty text has no advance, so sw is 1 and the label is 1 + 7 = 8 wide.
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
    // At (-5, -5) only the cursor's lower right 5 x 5 lands on the surface: surface (0, 0) takes
    // cursor (5, 5), (3, 2) takes (8, 7) and (4, 4) takes the transparent (9, 9).
    GlobalCapture::AddMouseMark(&g, -5, -5);
    GlobalCapture::AddMouseMark(&g, 100, 100);  // far outside: nothing
    GlobalCapture::AddMouseMark(nullptr, 0, 0);  // no painter: nothing, no crash
  }
  EXPECT_EQ(surface.pixel(0, 0), cursor.pixel(5, 5));
  EXPECT_EQ(surface.pixel(3, 2), cursor.pixel(8, 7));
  EXPECT_EQ(surface.pixel(4, 4), kGround);  // transparent pixel of the mask
  EXPECT_EQ(changedArea(surface), QRect(0, 0, 5, 5));
  // Restored because thecursor is shared with other tests; the checks above are EXPECTs, so this
  // runs even when one fails.
  GlobalCapture::thecursor = saved;
}

TEST(DarkMask, IsHalfTransparentBlack) {
  const QImage mask = GlobalCapture::MakeDarkMask();
  EXPECT_EQ(mask.size(), QSize(64, 64));
  // Alpha 127 of 255 is the half transparency the test's name gives.
  EXPECT_EQ(mask.pixel(10, 10), qRgba(0, 0, 0, 127));
}
}  // namespace
