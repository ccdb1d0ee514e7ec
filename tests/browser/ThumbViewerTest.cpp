#include "browser/BrowserFixture.h"

#include "browser/ThumbViewer.h"
#include "support/FakeKeyboard.h"

#include <QSignalSpy>
#include <QTest>

// The thumbnail strip on its own, 100 pixels wide as in the browser: T = 80, P = 90.
namespace {
QRgb shotColour(int i) { return qRgb(40 * i + 20, 200 - 30 * i, 60 + 25 * i); }

class ThumbViewerTest : public StoreFixture {
protected:
  void SetUp() override {
    StoreFixture::SetUp();
    makeCache();
    Keyboard::SetCurrent(&keys);
    RawPictureCache::Thumbnails().Clear();
  }
  void TearDown() override {
    strip.reset();
    Keyboard::SetCurrent(nullptr);
    RawPictureCache::Thumbnails().Clear();
    StoreFixture::TearDown();
  }
  // Shots of one plain colour each, the size of a thumbnail, so their pixels are known exactly.
  void addShots(int n) {
    for (int i = 0; i < n; ++i) {
      clock.now += 1;
      QImage plain(80, 80, QImage::Format_RGB32);
      plain.fill(shotColour(i));
      ASSERT_TRUE(cache().AddItem(std::make_shared<FinalShot>(plain, true)));
    }
  }
  ThumbViewer& open(int height = 350) {
    strip = std::make_unique<ThumbViewer>();
    strip->resize(100, height);
    QObject::connect(strip.get(), &ThumbViewer::SelectImageEvent, [this](const std::shared_ptr<FinalShot>& shot) {
      reports.push_back(shot ? indexOf(shot) : -1);
    });
    strip->Open();
    reports.clear();
    return *strip;
  }
  int indexOf(const std::shared_ptr<FinalShot>& shot) {
    for (int i = 0; i < cache().ItemCount(); ++i)
      if (cache().GetShot(i) == shot) return i;
    return -2;
  }
  QRgb at(int x, int y) const { return PixelAt(strip->Backdrop(), x, y); }

  FakeKeyboard keys;
  std::unique_ptr<ThumbViewer> strip;
  // Indexes of the shots SelectImageEvent reported; -1 for a report of no shot.
  std::vector<int> reports;
};

TEST_F(ThumbViewerTest, DrawsFramedThumbnailsAtTheirRowsWithTheSelectionDarkened) {
  addShots(3);
  ThumbViewer& s = open();
  s.SelectImage(1);
  const QRgb grey = qRgb(128, 128, 128), white = qRgb(255, 255, 255);
  // The strip's outline is W - 1 by H - 1: the right column and the bottom row stay white.
  EXPECT_EQ(at(0, 0), grey);
  EXPECT_EQ(at(98, 200), grey);
  EXPECT_EQ(at(99, 200), white);
  EXPECT_EQ(at(50, 348), grey);
  EXPECT_EQ(at(50, 349), white);
  // Shot 0 at (10, 10), 80 square, in a frame of 81 by 81 at (9, 9).
  EXPECT_EQ(at(10, 10), shotColour(0));
  EXPECT_EQ(at(88, 88), shotColour(0));
  for (QPoint frame : {QPoint(9, 9), QPoint(9, 50), QPoint(89, 50), QPoint(50, 89), QPoint(89, 89)})
    EXPECT_EQ(at(frame.x(), frame.y()), grey) << frame.x() << "," << frame.y();
  EXPECT_EQ(at(8, 50), white);
  EXPECT_EQ(at(90, 50), white);
  EXPECT_EQ(at(50, 90), white);  // the gap under a thumbnail
  // Shot 1 at (10, 100), selected: darkened by grey 100 at 75/255.
  const auto darkened = [](QRgb c) {
    const auto mix = [](int v) { return v + (100 - v) * 75 / 255; };
    return qRgb(mix(qRed(c)), mix(qGreen(c)), mix(qBlue(c)));
  };
  const QRgb selected = at(50, 140);
  EXPECT_NEAR(qRed(selected), qRed(darkened(shotColour(1))), 1);
  EXPECT_NEAR(qGreen(selected), qGreen(darkened(shotColour(1))), 1);
  EXPECT_NEAR(qBlue(selected), qBlue(darkened(shotColour(1))), 1);
  EXPECT_EQ(at(9, 99), grey);
  EXPECT_EQ(at(50, 230), shotColour(2));
  // Nothing below the last row.
  EXPECT_EQ(at(50, 300), white);
}

TEST_F(ThumbViewerTest, OnlyRowsInViewAreDrawnAndScrollingMovesThem) {
  addShots(8);
  ThumbViewer& s = open();
  // 8 rows need 8 * 90 + 10 pixels.
  EXPECT_EQ(s.MaxOffset(), 8 * 90 + 10 - 350);
  s.SetOffset(s.MaxOffset());
  // The last thumbnail ends 10 pixels above the bottom, its frame on its last row.
  EXPECT_EQ(at(50, 350 - 12), shotColour(7));
  EXPECT_EQ(at(50, 350 - 11), qRgb(128, 128, 128));
  EXPECT_EQ(at(50, 350 - 10), qRgb(255, 255, 255));
  // Past the end is accepted; rows past the last shot are simply not drawn.
  s.SetOffset(5000);
  EXPECT_EQ(s.Offset, 5000);
  EXPECT_EQ(at(50, 50), qRgb(255, 255, 255));
  // Rows that fit entirely have nothing to scroll.
  cache().DeleteItem(cache().GetShot(7));
  for (int i = 0; i < 4; ++i) cache().DeleteItem(cache().GetShot(0));
  EXPECT_EQ(s.MaxOffset(), 0);
}

TEST_F(ThumbViewerTest, ShotsOutsideTheViewAreNotDecoded) {
  addShots(40);
  RawPictureCache::Instance().Clear();
  open();
  // Five rows meet a 350-pixel strip at offset 0, and only those have thumbnails.
  EXPECT_EQ(RawPictureCache::Thumbnails().Count(), 5);
}

constexpr int kNoCall = -100;

struct Click {
  const char* name;
  int selectFirst;  // the SelectImage call before the click; kNoCall for none
  int x, y;
  bool shift, control;
  std::vector<int> flagged;
  int lastindex;
  int reported;  // the index SelectImageEvent reports, -2 for no report
};
// Names the case in test listings and failure reports.
void PrintTo(const Click& c, std::ostream* out) { *out << c.name; }

class ClickTable : public ThumbViewerTest, public ::testing::WithParamInterface<Click> {};

TEST_P(ClickTable, FlagsAnchorAndReport) {
  const Click c = GetParam();
  addShots(5);
  ThumbViewer& s = open();
  if (c.selectFirst != kNoCall) s.SelectImage(c.selectFirst);
  reports.clear();
  keys.shift = c.shift;
  keys.control = c.control;
  Qt::KeyboardModifiers held;
  held.setFlag(Qt::ShiftModifier, c.shift);
  held.setFlag(Qt::ControlModifier, c.control);
  QTest::mouseClick(&s, Qt::LeftButton, held, QPoint(c.x, c.y));
  std::vector<int> flagged;
  for (int i = 0; i < s.selected.size(); ++i)
    if (s.selected[i]) flagged.push_back(i);
  EXPECT_EQ(flagged, c.flagged);
  EXPECT_EQ(s.lastindex, c.lastindex);
  if (c.reported == -2) EXPECT_TRUE(reports.empty());
  else EXPECT_EQ(reports, std::vector<int>{c.reported});
  EXPECT_EQ(s.SelCount(), int(c.flagged.size()));
  EXPECT_EQ(s.SelIndex(), c.flagged.empty() ? -1 : c.flagged.front());
}

INSTANTIATE_TEST_SUITE_P(
    Strip, ClickTable,
    ::testing::Values(
        Click{"PlainSelectsOnlyTheRow", 0, 50, 140, false, false, {1}, 1, 1},
        Click{"GapBelowBelongsToTheRow", 3, 50, 95, false, false, {0}, 0, 0},
        Click{"MarginBesideBelongsToTheRow", 3, 3, 200, false, false, {2}, 2, 2},
        Click{"TopMarginIsIgnored", 3, 50, 5, false, false, {3}, 3, -2},
        Click{"ShiftRangeDownFromTheAnchor", 1, 50, 300, true, false, {1, 2, 3}, 1, 3},
        Click{"ShiftRangeUpToTheAnchor", 3, 50, 20, true, false, {0, 1, 2, 3}, 3, 0},
        Click{"ShiftWithControlMakesARange", 1, 50, 200, true, true, {1, 2}, 1, 2},
        Click{"ShiftAnchorPastTheEndIsClipped", 9, 50, 200, true, false, {2, 3, 4}, 9, 2},
        Click{"ShiftAnchorBelowZeroStartsAtZero", -1, 50, 200, true, false, {0, 1, 2}, -1, 2},
        Click{"ShiftBeforeAnyAnchorStartsAtZero", kNoCall, 50, 200, true, false, {0, 1, 2}, 0, 2},
        Click{"ControlAddsARow", 1, 50, 200, false, true, {1, 2}, 1, 2},
        Click{"ControlOnTheOnlyRowClearsItAndStillReports", 1, 50, 140, false, true, {}, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ThumbViewerTest, AClickPastTheLastRowIsIgnored) {
  addShots(2);
  ThumbViewer& s = open();
  QTest::mouseClick(&s, Qt::LeftButton, {}, QPoint(50, 300));
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(s.SelIndex(), -1);
}

TEST_F(ThumbViewerTest, SelectImageMethodOutOfRangeOnlyMovesTheAnchor) {
  addShots(3);
  ThumbViewer& s = open();
  s.SelectImage(2);
  EXPECT_EQ(reports, std::vector<int>{2});
  reports.clear();
  s.SelectImage(3);
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(s.SelIndex(), 2);
  EXPECT_EQ(s.lastindex, 3);
}

TEST_F(ThumbViewerTest, EmptyCacheDrawsTheOutlineReportsNoShotAndIgnoresClicks) {
  strip = std::make_unique<ThumbViewer>();
  strip->resize(100, 350);
  std::vector<QString> events;
  QObject::connect(strip.get(), &ThumbViewer::OpenEvent, [&] { events.push_back("Open"); });
  QObject::connect(strip.get(), &ThumbViewer::NewMaxOffset,
                   [&](int32_t n) { events.push_back(QStringLiteral("NewMaxOffset %1").arg(n)); });
  QObject::connect(strip.get(), &ThumbViewer::SelectImageEvent, [&](const std::shared_ptr<FinalShot>& shot) {
    events.push_back(shot ? "SelectImage shot" : "SelectImage nil");
  });
  QObject::connect(strip.get(), &ThumbViewer::Relist, [&] { events.push_back("Relist"); });
  strip->Open();
  EXPECT_EQ(events, (std::vector<QString>{"Open", "NewMaxOffset 0", "SelectImage nil", "Relist"}));
  EXPECT_EQ(at(0, 0), qRgb(128, 128, 128));
  EXPECT_EQ(at(50, 50), qRgb(255, 255, 255));
  events.clear();
  QTest::mouseClick(strip.get(), Qt::LeftButton, {}, QPoint(50, 50));
  EXPECT_TRUE(events.empty());
}

TEST_F(ThumbViewerTest, ScrollingFromNewMaxOffsetDrawsAgainWithoutNesting) {
  addShots(5);
  ThumbViewer& s = open();
  int depth = 0, deepest = 0, raised = 0;
  // The browser's scroll bar clamps its value to the new maximum and scrolls the strip from there.
  QObject::connect(&s, &ThumbViewer::NewMaxOffset, [&](int32_t n) {
    ++raised;
    deepest = std::max(deepest, ++depth);
    if (s.Offset > n) s.SetOffset(n);
    --depth;
  });
  s.SetOffset(1000);
  EXPECT_EQ(deepest, 1);
  EXPECT_EQ(raised, 2);
  EXPECT_EQ(s.Offset, s.MaxOffset());
  // The backdrop is the one at the clamped offset: the last shot ends 10 pixels above the bottom.
  EXPECT_EQ(at(50, 350 - 12), shotColour(4));
  EXPECT_EQ(at(50, 350 - 10), qRgb(255, 255, 255));
}

TEST_F(ThumbViewerTest, FlagsStayAtTheirIndexesWhenShotsLeave) {
  addShots(5);
  ThumbViewer& s = open();
  s.SelectImage(1);
  keys.shift = true;
  QTest::mouseClick(&s, Qt::LeftButton, Qt::ShiftModifier, QPoint(50, 300));
  ASSERT_EQ(s.selected, (QVector<bool>{false, true, true, true, false}));
  cache().DeleteItem(cache().GetShot(0));
  cache().DeleteItem(cache().GetShot(0));
  s.redraw();
  EXPECT_EQ(s.selected, (QVector<bool>{false, true, true}));
}

TEST_F(ThumbViewerTest, ARedrawAtTheSameWidthDecodesNothingAgain) {
  addShots(5);
  open();
  const int kept = RawPictureCache::Thumbnails().Count();
  // Every picture file gone: a redraw that needed one would draw white rows.
  for (int i = 0; i < cache().ItemCount(); ++i) QFile::remove(cache().GetShot(i)->Location());
  RawPictureCache::Instance().Clear();
  strip->redraw();
  EXPECT_EQ(RawPictureCache::Thumbnails().Count(), kept);
  EXPECT_EQ(at(50, 50), shotColour(0));
  EXPECT_EQ(at(50, 320), shotColour(3));
}
}  // namespace

namespace {
TEST_F(ThumbViewerTest, AfterARestartThumbnailsComeFromTheDesktopsStoreWithoutDecoding) {
  addShots(5);
  open();
  ASSERT_EQ(QDir(xdg.cache() + "/thumbnails/normal").entryList(QDir::Files).size(), 5);
  // A new run: nothing in memory. Every picture file garbled but with its old time, so a decode
  // would give white rows while the stored thumbnails still count as fresh.
  RawPictureCache::Instance().Clear();
  RawPictureCache::Thumbnails().Clear();
  for (int i = 0; i < cache().ItemCount(); ++i) {
    QFile file(cache().GetShot(i)->Location());
    const QDateTime modified = QFileInfo(file).fileTime(QFileDevice::FileModificationTime);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("garbled");
    ASSERT_TRUE(file.flush());
    ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
  }
  strip->redraw();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(at(50, 50 + 90 * i), shotColour(i)) << i;
}
}  // namespace
