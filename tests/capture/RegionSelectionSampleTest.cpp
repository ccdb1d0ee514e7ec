// The magnifier panel that follows the mouse over the region overlays.
#include "capture/selectionSample.h"
#include "shell/Rect.h"

#include <QApplication>
#include <QLabel>
#include <gtest/gtest.h>

namespace {
// Each test gets a 40 × 30 gradient picture, so pixels are told apart by position; for example (3,
// 4) is (15, 28, 200). The panel comes from the accessor.
class RegionSelectionSample : public ::testing::Test {
protected:
  void SetUp() override {
    picture = QImage(40, 30, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, qRgb(x * 5, y * 7, 200));
    panel = selectionSample();
  }
  void TearDown() override {
    // The open panel is closed and its deferred deletion delivered, so that the next test's
    // accessor builds a new panel.
    if (auto* open = selectionSample::OpenPanel()) open->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  QString text(const char* name) const { return panel->findChild<QLabel*>(QLatin1String(name))->text(); }

  QImage picture;
  class selectionSample* panel = nullptr;
};
}  // namespace

TEST_F(RegionSelectionSample, AccessorMakesOneVisiblePanelThatNeverTakesFocus) {
  EXPECT_EQ(selectionSample(), panel);
  EXPECT_TRUE(panel->isVisible());
  EXPECT_TRUE(panel->testAttribute(Qt::WA_ShowWithoutActivating));
  EXPECT_TRUE(panel->windowFlags() & Qt::WindowDoesNotAcceptFocus);
  EXPECT_TRUE(panel->windowFlags() & Qt::WindowTransparentForInput);
  EXPECT_EQ(panel->size(), QSize(150, 186));
  EXPECT_EQ(panel->windowTitle(), QStringLiteral("Sample"));
  // These texts are shown before any Update.
  EXPECT_EQ(text("StaticText1"), QStringLiteral("15, 274"));
  EXPECT_EQ(text("StaticText2"), QStringLiteral("100, 100"));
  EXPECT_EQ(text("StaticText3"), QStringLiteral("FFFFFF (255,255,255)"));
}

TEST_F(RegionSelectionSample, ClosedPanelIsReplacedByAFreshOne) {
  panel->Update(picture, Rect(1, 2, 3, 4), 5, 5);
  panel->close();
  EXPECT_EQ(selectionSample::OpenPanel(), nullptr);
  // Once the panel is closed, the accessor builds a new panel, and its texts are back to the
  // defaults.
  class selectionSample* again = selectionSample();
  EXPECT_NE(again, panel);
  panel = again;
  EXPECT_EQ(text("StaticText2"), QStringLiteral("100, 100"));
}

TEST_F(RegionSelectionSample, PointsOutsideThePictureChangeNothing) {
  panel->Update(picture, Rect(1, 2, 3, 4), 10, 10);
  const QImage before = panel->View();
  const QString label = text("StaticText3");
  // The points lie just outside each edge (x −1 and 40, y −1 and 30); the size text also keeps "3,
  // 4" even though another rectangle is passed.
  for (QPoint p : {QPoint(-1, 5), QPoint(40, 5), QPoint(5, -1), QPoint(5, 30)}) {
    panel->Update(picture, Rect(7, 7, 7, 7), p.x(), p.y());
    EXPECT_EQ(panel->View(), before);
    EXPECT_EQ(text("StaticText3"), label);
    EXPECT_EQ(text("StaticText2"), QStringLiteral("3, 4"));
  }
}

TEST_F(RegionSelectionSample, ViewEnlargesFifteenPixelsTenTimes) {
  panel->Update(picture, Rect(), 0, 0);
  const QImage& view = panel->View();
  // The view shows 15 × 15 source pixels, each drawn as a 10 × 10 block, with the pointer's pixel
  // in block (7, 7).
  ASSERT_EQ(view.size(), QSize(150, 150));
  // Beyond the picture's top-left corner the view stays black.
  EXPECT_EQ(view.pixel(0, 0), qRgb(0, 0, 0));
  // View x 69 is block 6, source x −1, which lies outside the picture, so that pixel stays black.
  EXPECT_EQ(view.pixel(69, 140), qRgb(0, 0, 0));
  EXPECT_EQ(view.pixel(140, 69), qRgb(0, 0, 0));
  // The pixel under the mouse fills (70, 70) to (79, 79).
  EXPECT_EQ(view.pixel(70, 70), picture.pixel(0, 0));
  EXPECT_EQ(view.pixel(79, 79), picture.pixel(0, 0));
  EXPECT_EQ(view.pixel(80, 80), picture.pixel(1, 1));
  EXPECT_EQ(view.pixel(149, 149), picture.pixel(7, 7));

  panel->Update(picture, Rect(), 20, 15);
  // With the pointer at (20, 15), view (0, 0) shows source (20 − 7, 15 − 7) = (13, 8).
  EXPECT_EQ(panel->View().pixel(0, 0), picture.pixel(13, 8));
  EXPECT_EQ(panel->View().pixel(75, 75), picture.pixel(20, 15));
}

TEST_F(RegionSelectionSample, ColourLabels) {
  struct Case {
    QRgb colour;
    const char* label;
  };
  // The label is "#" followed by uppercase two-digit hex, then the decimal components in
  // parentheses.
  const Case cases[] = {{qRgb(255, 255, 255), "#FFFFFF (255,255,255)"},
                        {qRgb(0, 0, 0), "#000000 (0,0,0)"},
                        {qRgb(10, 171, 255), "#0AABFF (10,171,255)"},
                        {qRgb(255, 128, 0), "#FF8000 (255,128,0)"}};
  for (const Case& c : cases) {
    picture.setPixel(3, 4, c.colour);
    panel->Update(picture, Rect(), 3, 4);
    EXPECT_EQ(text("StaticText3"), QLatin1String(c.label));
  }
}

TEST_F(RegionSelectionSample, PositionAndSizeTexts) {
  struct Case {
    Rect selection;
    const char* position;
    const char* size;
  };
  // A negative width or height is normalised first: (110, 70, −100, −50) gives position (10, 20)
  // and size 100 × 50. The position text puts its space before the comma.
  const Case cases[] = {{Rect(98, 98, 101, 51), "98 ,98", "101, 51"},
                        {Rect(110, 70, -100, -50), "10 ,20", "100, 50"},
                        {Rect(), "0 ,0", "0, 0"},
                        {Rect(-3, 5, 10, 10), "-3 ,5", "10, 10"}};
  for (const Case& c : cases) {
    panel->Update(picture, c.selection, 1, 1);
    EXPECT_EQ(text("StaticText1"), QLatin1String(c.position));
    EXPECT_EQ(text("StaticText2"), QLatin1String(c.size));
  }
}

TEST_F(RegionSelectionSample, HexDigits) {
  // hex pads to two uppercase digits, and hexchar gives one digit for 0 to 15.
  EXPECT_EQ(selectionSample::hex(0), QStringLiteral("00"));
  EXPECT_EQ(selectionSample::hex(10), QStringLiteral("0A"));
  EXPECT_EQ(selectionSample::hex(255), QStringLiteral("FF"));
  EXPECT_EQ(selectionSample::hexchar(9), QStringLiteral("9"));
  EXPECT_EQ(selectionSample::hexchar(15), QStringLiteral("F"));
}
