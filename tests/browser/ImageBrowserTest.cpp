#include "browser/BrowserFixture.h"

#include "browser/ImageTools.h"
#include "browser/ThumbViewer.h"
#include "platform/desktop/ThumbnailCache.h"
#include "platform/dialogs/Canvas.h"
#include "support/EdgeFollowing.h"
#include "support/FakeKeyboard.h"
#include "shell/MenuBar1.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QThreadPool>
#include <QWheelEvent>

// The browser window: read-outs, preview, scrolling, toolbar and context menu.
namespace {
class ImageBrowserTest : public BrowserTest {
protected:
  void SetUp() override {
    BrowserTest::SetUp();
    Keyboard::SetCurrent(&keys);
  }
  void TearDown() override {
    Keyboard::SetCurrent(nullptr);
    BrowserTest::TearDown();
  }
  static bool shown(const QWidget* w) { return !w->isHidden(); }
  static QStringList readOutsShown(class wImageBrowser* b) {
    QStringList names;
    for (QLabel* l : {b->StaticText1, b->picsize, b->StaticText2, b->filesize})
      if (shown(l)) names << l->objectName();
    return names;
  }
  static QList<bool> menuItems() {
    MenuBar1()->Refresh();
    return {FilePageSetup()->isEnabled(), FileSave()->isEnabled(), EditCopy()->isEnabled(), FilePrint()->isEnabled()};
  }
  // The preview as the screen shows it.
  static QImage preview(class wImageBrowser* b) { return b->Canvas1->grab().toImage().convertToFormat(QImage::Format_RGB32); }
  FakeKeyboard keys;
};

struct SizeCase {
  qint64 bytes;
  const char* text;
};
// Names the case in test listings and failure reports.
void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.bytes << " bytes"; }

class FileSizeTable : public ::testing::TestWithParam<SizeCase> {};

TEST_P(FileSizeTable, KilobytesUpTo1024ThenMegabytesWithOneDecimal) {
  EXPECT_EQ(wImageBrowser::ApproxFileSize(GetParam().bytes), QString::fromLatin1(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Bytes, FileSizeTable,
                         ::testing::Values(SizeCase{0, "0 KB"}, SizeCase{511, "0 KB"}, SizeCase{1536, "2 KB"},
                                           SizeCase{1048576, "1024 KB"}, SizeCase{1049600, "1 MB"},
                                           SizeCase{1572864, "1.5 MB"}, SizeCase{10485760, "10 MB"},
                                           SizeCase{12897485, "12.3 MB"}, SizeCase{5368709120LL, "5120 MB"}),
                         [](const auto& info) { return "Bytes" + std::to_string(info.param.bytes); });

TEST_F(ImageBrowserTest, OpensOnTheOldestShotWithItsReadOutsAndPreview) {
  // Red on the left, blue on the right.
  QImage halves(1440, 900, QImage::Format_RGB32);
  halves.fill(qRgb(255, 0, 0));
  QPainter(&halves).fillRect(720, 0, 720, 900, QColor(0, 0, 255));
  const auto first = addShot(halves);
  addShot(2);
  class wImageBrowser* b = wImageBrowser();
  EXPECT_TRUE(b->isVisible());
  EXPECT_EQ(b->windowTitle(), "Preview");
  EXPECT_EQ(b->centralWidget()->size(), QSize(650, 404));
  EXPECT_EQ(b->LastImage, first);
  EXPECT_EQ(b->SelectedImages, std::vector<std::shared_ptr<FinalShot>>{first});
  EXPECT_EQ(b->picsize->text(), "1440 X 900");
  EXPECT_EQ(b->filesize->text(), wImageBrowser::ApproxFileSize(QFileInfo(first->Location()).size()));
  EXPECT_EQ(readOutsShown(b), (QStringList{"StaticText1", "picsize", "StaticText2", "filesize"}));
  EXPECT_EQ(b->StaticText1->text(), "Dimensions");
  EXPECT_EQ(b->StaticText2->text(), "Filesize");
  // Two rows fit: nothing to scroll.
  EXPECT_FALSE(shown(b->ScrollBar1));
  EXPECT_EQ(b->Thumbnails->Offset, 0);
  // The larger picture is shrunk into the preview with its aspect, 524 x 328, centred on white.
  const QImage view = preview(b);
  ASSERT_EQ(view.deviceIndependentSize(), QSizeF(524, 350));
  EXPECT_EQ(PixelAt(view, 262, 5), qRgb(255, 255, 255));
  EXPECT_EQ(PixelAt(view, 262, 344), qRgb(255, 255, 255));
  EXPECT_EQ(PixelAt(view, 5, 20), qRgb(255, 0, 0));
  EXPECT_EQ(PixelAt(view, 250, 330), qRgb(255, 0, 0));
  EXPECT_EQ(PixelAt(view, 275, 20), qRgb(0, 0, 255));
  EXPECT_EQ(PixelAt(view, 518, 330), qRgb(0, 0, 255));
  EXPECT_EQ(menuItems(), (QList<bool>{true, true, true, true}));
}

TEST_F(ImageBrowserTest, ASmallPictureIsPreviewedAtItsNaturalSizeCentred) {
  const auto shot = addShot(4, 40, 30);
  class wImageBrowser* b = wImageBrowser();
  const QImage view = preview(b);
  const QImage picture = shot->GetProcessedImage();
  EXPECT_EQ(PixelAt(view, (524 - 40) / 2, (350 - 30) / 2), picture.pixel(0, 0));
  EXPECT_EQ(PixelAt(view, (524 - 40) / 2 + 39, (350 - 30) / 2 + 29), picture.pixel(39, 29));
  EXPECT_EQ(PixelAt(view, (524 - 40) / 2 - 1, 175), qRgb(255, 255, 255));
}

// Taller than the preview: shrunk to its height, its top and bottom bands both in view (also at a
// device-pixel ratio of 2, where this suite runs a second time).
TEST_F(ImageBrowserTest, APictureTallerThanThePreviewIsShrunkToFitWhole) {
  QImage picture(420, 420, QImage::Format_RGB32);
  picture.fill(qRgb(0, 200, 0));
  for (int y = 0; y < 42; ++y)
    for (int x = 0; x < 420; ++x) {
      picture.setPixel(x, y, qRgb(0, 0, 255));
      picture.setPixel(x, 419 - y, qRgb(255, 0, 0));
    }
  addShot(picture);
  class wImageBrowser* b = wImageBrowser();
  const QImage view = preview(b);
  // 350 / 420 of its size: 350 x 350, centred across the 524-pixel width.
  EXPECT_EQ(PixelAt(view, 262, 2), qRgb(0, 0, 255));
  EXPECT_EQ(PixelAt(view, 262, 347), qRgb(255, 0, 0));
  EXPECT_EQ(PixelAt(view, 89, 175), qRgb(0, 200, 0));
  EXPECT_EQ(PixelAt(view, 84, 175), qRgb(255, 255, 255));
  EXPECT_EQ(PixelAt(view, 524 - 89, 175), qRgb(0, 200, 0));
  EXPECT_EQ(PixelAt(view, 524 - 84, 175), qRgb(255, 255, 255));
}

TEST_F(ImageBrowserTest, AnEmptyCacheOpensBlankAndItsCommandsDoNothing) {
  class wImageBrowser* b = wImageBrowser();
  EXPECT_EQ(b->LastImage, nullptr);
  EXPECT_TRUE(b->SelectedImages.empty());
  EXPECT_TRUE(b->CurrentlyDisplayedImage.isNull());
  EXPECT_FALSE(shown(b->ScrollBar1));
  EXPECT_TRUE(readOutsShown(b).isEmpty());
  // The preview shows only its erased background.
  const QImage view = preview(b);
  EXPECT_EQ(PixelAt(view, 262, 175), b->palette().color(QPalette::Window).rgb());
  b->Show();
  QApplication::setActiveWindow(b);
  EXPECT_EQ(menuItems(), (QList<bool>{true, false, false, false}));
  for (QAction* item : b->ImageTools1->actions()) EXPECT_TRUE(item->isEnabled()) << item->objectName().toStdString();
  QApplication::clipboard()->clear();
  for (QAction* row : b->ContextualMenu1->actions())
    if (!row->isSeparator()) b->ContextualMenu1_Action(row->text());
  EXPECT_TRUE(QApplication::clipboard()->image().isNull());
}

TEST_F(ImageBrowserTest, AShotWhosePictureCannotBeLoadedShowsNothingAndStays) {
  const auto good = addShot(1);
  const auto bad = addShot(2);
  writeFile(bad->Location(), "not a picture any more");
  RawPictureCache::Instance().Clear();
  class wImageBrowser* b = wImageBrowser();
  // Its thumbnail is white inside its frame; the shot stays in the cache.
  EXPECT_EQ(PixelAt(b->Thumbnails->Backdrop(), 50, 140), qRgb(255, 255, 255));
  EXPECT_EQ(PixelAt(b->Thumbnails->Backdrop(), 9, 99), qRgb(128, 128, 128));
  b->Thumbnails->SelectImage(1);
  EXPECT_EQ(b->LastImage, bad);
  EXPECT_TRUE(b->CurrentlyDisplayedImage.isNull());
  EXPECT_EQ(b->picsize->text(), "N/A");
  EXPECT_EQ(b->filesize->text(), "N/A");
  EXPECT_EQ(PixelAt(preview(b), 262, 175), b->palette().color(QPalette::Window).rgb());
  EXPECT_EQ(cache().ItemCount(), 2);
  // Choosing the good one again shows it.
  b->Thumbnails->SelectImage(0);
  EXPECT_EQ(b->picsize->text(), "40 X 30");
  EXPECT_EQ(b->LastImage, good);
}

TEST_F(ImageBrowserTest, DeselectingTheOnlyShotKeepsItsPreviewButHidesTheReadOuts) {
  const auto shot = addShot(1);
  class wImageBrowser* b = wImageBrowser();
  b->Show();
  QApplication::setActiveWindow(b);
  keys.control = true;
  QTest::mouseClick(b->Thumbnails, Qt::LeftButton, Qt::ControlModifier, QPoint(50, 50));
  EXPECT_TRUE(b->SelectedImages.empty());
  EXPECT_EQ(b->LastImage, shot);
  EXPECT_FALSE(b->CurrentlyDisplayedImage.isNull());
  EXPECT_TRUE(readOutsShown(b).isEmpty());
  EXPECT_EQ(menuItems(), (QList<bool>{true, false, false, false}));
  // The context menu still acts on it.
  QApplication::clipboard()->clear();
  b->ContextualMenu1_Action("Copy");
  EXPECT_EQ(QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32),
            b->CurrentlyDisplayedImage.convertToFormat(QImage::Format_RGB32));
}

TEST_F(ImageBrowserTest, PostProcessingScrollsTheStripToTheNewestShot) {
  for (int i = 0; i < 7; ++i) addShot(i);
  class wImageBrowser* b = wImageBrowser();
  ASSERT_TRUE(shown(b->ScrollBar1));
  EXPECT_EQ(b->ScrollBar1->maximum(), b->Thumbnails->MaxOffset());
  EXPECT_EQ(b->ScrollBar1->value(), 0);
  PreferenceManager::SetPref("PPAddToCache", true);
  PreferenceManager::SetPref("PPCopyToClipboard", false);
  PreferenceManager::SetPref("PPFunction", 1);
  clock.now += 1;
  const auto newest = std::make_shared<FinalShot>(picture(9), true);
  GlobalCapture::ProcessImage(newest, true);
  EXPECT_EQ(b->LastImage, newest);
  EXPECT_EQ(b->SelectedImages, std::vector<std::shared_ptr<FinalShot>>{newest});
  EXPECT_EQ(b->Thumbnails->Offset, b->Thumbnails->MaxOffset());
  EXPECT_EQ(b->ScrollBar1->value(), b->ScrollBar1->maximum());
  // The newest row is in view, darkened as selected, ending 10 pixels above the strip's bottom.
  const int bottom = b->Thumbnails->height() - 11;
  const QRgb drawn = PixelAt(b->Thumbnails->Backdrop(), 50, bottom - 40);
  EXPECT_NE(drawn, qRgb(255, 255, 255));
  // The scroll bar drives the strip.
  b->ScrollBar1->setValue(90);
  EXPECT_EQ(b->Thumbnails->Offset, 90);
}

TEST_F(ImageBrowserTest, ToolbarItemsAndContextRowsCallTheirCommands) {
  const auto shot = addShot(3);
  class wImageBrowser* b = wImageBrowser();
  QStringList names, captions;
  for (QAction* item : b->ImageTools1->actions()) {
    names << item->objectName();
    if (!item->isSeparator()) {
      captions << item->text();
      EXPECT_FALSE(item->icon().isNull()) << item->objectName().toStdString();
    }
  }
  EXPECT_EQ(names, (QStringList{"SaveItem", "CopyItem", "ToolItem1", "InfoItem", "PrintItem"}));
  EXPECT_EQ(captions, (QStringList{"Save", "Copy", "Info", "Print"}));
  QStringList rows;
  for (QAction* row : b->ContextualMenu1->actions()) rows << (row->isSeparator() ? "-" : row->text());
  EXPECT_EQ(rows, (QStringList{"Info...", "-", "Copy", "Save...", "Print...", "-", "Delete", "-", "Show In File Manager"}));

  QApplication::clipboard()->clear();
  b->ImageTools1->CopyItem->trigger();
  EXPECT_FALSE(QApplication::clipboard()->image().isNull());
  b->ImageTools1->InfoItem->trigger();
  EXPECT_EQ(wPicProperties()->shot, shot);
}

TEST_F(ImageBrowserTest, ASecondaryClickOnThePreviewOpensTheContextMenu) {
  addShot(1);
  class wImageBrowser* b = wImageBrowser();
  QTest::mouseClick(b->Canvas1, Qt::LeftButton, {}, QPoint(30, 40));
  EXPECT_EQ(QPoint(b->clickX, b->clickY), QPoint(30, 40));
  EXPECT_FALSE(b->ContextualMenu1->isVisible());
  QTest::mouseClick(b->Canvas1, Qt::RightButton, {}, QPoint(60, 70));
  EXPECT_TRUE(b->ContextualMenu1->isVisible());
  EXPECT_EQ(QPoint(b->clickX, b->clickY), QPoint(60, 70));
  b->ContextualMenu1->hide();
}

TEST_F(ImageBrowserTest, ResizingKeepsEachControlAtItsEdges) {
  class wImageBrowser* b = wImageBrowser();
  const QSize grow(200, 100);
  b->resize(b->size() + grow);
  QApplication::processEvents();
  EXPECT_EQ(b->Canvas1->geometry(), QRect(126, 0, 524 + 200, 350 + 100));
  EXPECT_EQ(b->Thumbnails->geometry(), QRect(0, 0, 100, 350 + 100));
  EXPECT_EQ(b->ScrollBar1->geometry(), QRect(100, 0, 16, 350 + 100));
  EXPECT_EQ(b->filesize->geometry(), QRect(254, 367 + 100, 68, 20));
  EXPECT_EQ(b->StaticText1->geometry(), QRect(10, 367 + 100, 81, 20));
}

// Every control after the window is made taller, shorter, wider, narrower, or both, checked
// against its laid-out place in the 650 x 404 content area and the edges it follows: an edge
// that follows keeps its distance to that window edge, any other keeps its place.
TEST_F(ImageBrowserTest, EveryControlFollowsItsEdgesWhicheverWayTheWindowIsResized) {
  using namespace EdgeFollowing;
  const LaidOut controls[] = {
      {"Canvas1", {126, 0, 524, 350}, L | T | R | B}, {"filesize", {254, 367, 68, 20}, L | B},
      {"picsize", {103, 367, 85, 20}, L | B},          {"StaticText1", {10, 367, 81, 20}, L | B},
      {"StaticText2", {180, 367, 62, 20}, L | B},      {"Thumbnails", {0, 0, 100, 350}, T | B},
      {"ScrollBar1", {100, 0, 16, 350}, T | B},
  };
  const struct {
    const char* name;
    QSize change;  // of the window
  } resizes[] = {
      {"taller", {0, 150}},  {"shorter", {0, -150}}, {"wider", {250, 0}},      {"narrower", {-200, 0}},
      {"larger", {300, 200}}, {"smaller", {-250, -200}}, {"wider and shorter", {120, -90}},
      {"back to its first size", {0, 0}},
  };
  addShot(1);
  class wImageBrowser* b = wImageBrowser();
  b->show();
  QApplication::processEvents();
  const QSize first = b->size();
  ASSERT_EQ(b->centralWidget()->size(), QSize(650, 404));
  for (const auto& r : resizes) {
    SCOPED_TRACE(r.name);
    b->resize(first + r.change);
    QApplication::processEvents();
    ASSERT_EQ(b->size(), first + r.change);
    const QSize area = b->centralWidget()->size();
    ASSERT_EQ(area, QSize(650, 404) + r.change);
    for (const auto& c : controls) {
      QWidget* control = b->centralWidget()->findChild<QWidget*>(QLatin1String(c.name));
      ASSERT_NE(control, nullptr) << c.name;
      ExpectInPlace(control, c, area, QSize(650, 404));
      const QRect at = control->geometry();
      // Where it is laid out, a click lands on it.
      if (!control->isHidden()) {
        EXPECT_EQ(b->centralWidget()->childAt(at.center()), control) << c.name << " is covered";
      }
    }
  }
}

TEST_F(ImageBrowserTest, AResizeRedrawsTheStripAndItsScrollRangeAtOnce) {
  for (int i = 0; i < 4; ++i) addShot(i);
  class wImageBrowser* b = wImageBrowser();
  // Four rows need 4 * 90 + 10 = 370 pixels: more than the strip's 350 at first.
  ASSERT_FALSE(b->ScrollBar1->isHidden());
  const int grow = 700 - b->height();
  b->resize(800, 700);
  // No click, no scroll: the resize alone.
  QApplication::processEvents();
  const QImage strip = b->Thumbnails->Backdrop();
  EXPECT_EQ(strip.height() / strip.devicePixelRatio(), 350 + grow);
  EXPECT_TRUE(b->ScrollBar1->isHidden());
  EXPECT_EQ(b->ScrollBar1->maximum(), 0);
  // The fourth thumbnail is drawn whole: its frame runs from y = 279 to 359.
  EXPECT_EQ(PixelAt(strip, 9, 355) & 0xffffff, 0x808080u);
  EXPECT_EQ(PixelAt(strip, 50, 359) & 0xffffff, 0x808080u);
  // And the window shows it.
  const QImage shown = b->Thumbnails->grab().toImage();
  EXPECT_EQ(PixelAt(shown, 50, 359) & 0xffffff, 0x808080u);
}

TEST_F(ImageBrowserTest, TheWheelOverTheStripScrollsByRows) {
  for (int i = 0; i < 8; ++i) addShot(i);
  class wImageBrowser* b = wImageBrowser();
  const int maxOffset = b->Thumbnails->MaxOffset();
  ASSERT_EQ(maxOffset, 8 * 90 + 10 - 350);
  struct Turn {
    int delta;
    int offsetAfter;
  };
  // Down one notch, two notches, half a notch twice, far past the end, then back up past the top.
  const Turn turns[] = {{-120, 90}, {-240, 270}, {-60, 270}, {-60, 360}, {-1200, maxOffset}, {+2400, 0}};
  for (const Turn& t : turns) {
    const QPoint at(50, 100);
    QWheelEvent wheel(at, b->Thumbnails->mapToGlobal(at), QPoint(), QPoint(0, t.delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(b->Thumbnails, &wheel);
    EXPECT_EQ(b->ScrollBar1->value(), t.offsetAfter) << t.delta;
    EXPECT_EQ(b->Thumbnails->Offset, t.offsetAfter) << t.delta;
  }
}
}  // namespace

// Ahead of the first browser, the stored thumbnails of the rows a browser opened at the newest
// shot shows are made in the background; older rows are left alone.
TEST_F(ImageBrowserTest, TheNewestRowsGetStoredThumbnailsAheadOfTheFirstBrowser) {
  for (int i = 0; i < 12; ++i) addShot(i);
  auto stored = [&](int row) {
    return QFileInfo::exists(
        ThumbnailCache::ThumbnailPath(cache().GetShot(row)->Location(), ThumbnailCache::Flavour::Normal));
  };
  for (int row = 0; row < 12; ++row) ASSERT_FALSE(stored(row)) << row;
  wImageBrowser::PrepareNewestRows();
  ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(5000)) << "the thumbnails were not made within 5 s";
  // The strip shows four rows and part of a fifth at its design height.
  for (int row = 7; row < 12; ++row) EXPECT_TRUE(stored(row)) << row;
  for (int row = 0; row < 5; ++row) EXPECT_FALSE(stored(row)) << row;
  EXPECT_EQ(ThumbnailCache::Find(cache().GetShot(11)->Location(), ThumbnailCache::Flavour::Normal).pixel(0, 0),
            picture(11).pixel(0, 0));
}
