/*
 * Tests GlobalCapture's handling of finished shots against the StoreFixture's cache, made-up
 * screens and the fake grabber. Each test drives ProcessImage, DoFullscreenCapture, RawScreenshot,
 * CaptureScreen or DoObjectCapture, then checks the cache, the browser window, the clipboard,
 * logged lines and reported messages. SetUp fixes the three post-processing preferences and
 * installs an export handler. TearDown removes the handlers, clears stored print settings and
 * deletes the browser, so no window or setting carries into the next test.
 */
#include "capture/StoreFixture.h"

#include "browser/ThumbViewer.h"
#include "browser/wImageBrowser.h"
#include "support/FakeKeyboard.h"
#include "support/FakeWindowPicker.h"
#include "platform/desktop/ThumbnailCache.h"
#include "platform/pictures/PictureExport.h"
#include "platform/pictures/PrinterSetup.h"
#include "platform/Screens.h"
#include "support/FakeScreens.h"
#include "support/FakeScreenGrabber.h"
#include "support/PdfPages.h"

#include <QApplication>
#include <QClipboard>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <QTemporaryDir>

// Post-processing of a new shot by the three preferences, and the full-screen command.
namespace {
class ProcessImageTest : public StoreFixture {
protected:
  void SetUp() override {
    StoreFixture::SetUp();
    makeCache();
    // Every test starts from caching on, clipboard off and function 0, and changes only the
    // preference it exercises.
    PreferenceManager::SetPref("PPAddToCache", true);
    PreferenceManager::SetPref("PPCopyToClipboard", false);
    PreferenceManager::SetPref("PPFunction", 0);
    // Stands in for the save dialog: it counts each call in exportDialogs so a test can tell
    // whether the chosen function asked for an export.
    PictureExport::SetHandler([this](const QString&) {
      ++exportDialogs;
      return QString();  // cancelled
    });
  }
  void TearDown() override {
    PictureExport::SetHandler({});
    PrintDialogs::SetHandler({});
    PreferenceManager::SetPref("printsettings", QByteArray());
    // Calling the accessor would make a browser if none existed, so whichever browser is there
    // gets deleted here.
    delete wImageBrowser();
    StoreFixture::TearDown();
  }
  std::shared_ptr<FinalShot> newShot(int seed) {
    // Advancing the fake clock first gives each shot a later time than the one before it.
    clock.now += 1;
    return std::make_shared<FinalShot>(picture(seed), true);
  }
  int exportDialogs = 0;
};
}  // namespace

TEST_F(ProcessImageTest, DefaultsAddTheShotAndShowItSelectedInTheBrowser) {
  GlobalCapture::ProcessImage(newShot(1), true);
  // Set only after the first shot, so only the second shot opens the browser; the scroll bar at
  // its maximum means the view ends at the newest row.
  PreferenceManager::SetPref("PPFunction", 1);
  const auto shot = newShot(2);
  GlobalCapture::ProcessImage(shot, true);
  ASSERT_EQ(cache().ItemCount(), 2);
  EXPECT_EQ(cache().GetShot(1), shot);
  class wImageBrowser* browser = wImageBrowser();
  EXPECT_TRUE(browser->isVisible());
  EXPECT_EQ(browser->LastImage, shot);
  EXPECT_EQ(browser->ScrollBar1->value(), browser->ScrollBar1->maximum());
}

TEST_F(ProcessImageTest, WithoutCachingTheBrowserSelectsTheNewestCachedShot) {
  const auto cached = newShot(1);
  GlobalCapture::ProcessImage(cached, true);
  // With caching off the new shot stays out of the cache, so the browser can only select the
  // newest shot that is in it, the first one.
  PreferenceManager::SetPref("PPAddToCache", false);
  PreferenceManager::SetPref("PPFunction", 1);
  const auto loose = newShot(2);
  GlobalCapture::ProcessImage(loose, true);
  EXPECT_EQ(cache().ItemCount(), 1);
  EXPECT_EQ(wImageBrowser()->LastImage, cached);
  // Its file was written all the same; the next start adopts it.
  EXPECT_FALSE(loose->Location().isEmpty());
}

TEST_F(ProcessImageTest, FunctionsOtherThanTheFourDoNothingMore) {
  const struct {
    int function;
    int exportDialogs;
  } cases[] = {{0, 0}, {3, 1}, {4, 0}, {5, 0}, {-1, 0}};
  for (const auto& c : cases) {
    exportDialogs = 0;
    PreferenceManager::SetPref("PPFunction", c.function);
    // Adding 10 gives each case its own seed: 10, 13, 14, 15 and 9.
    GlobalCapture::ProcessImage(newShot(c.function + 10), true);
    EXPECT_EQ(exportDialogs, c.exportDialogs) << c.function;
    // No browser was made (the accessor would make one, shown).
    for (QWidget* w : QApplication::topLevelWidgets())
      EXPECT_NE(w->objectName(), "wImageBrowser") << c.function;
  }
  // Out-of-range functions are ignored without a reported message.
  EXPECT_TRUE(messages.isEmpty());
}

// Printing as the post-processing action: a shot too large in one direction only is shrunk with
// its shape kept until it fits both, never enlarged.
TEST_F(ProcessImageTest, PrintingShrinksAShotTooLargeInEitherDirectionToThePage) {
  if (!HavePdfRenderer()) GTEST_SKIP() << "poppler-utils is not installed";
  QTemporaryDir out;
  PreferenceManager::SetPref("PPFunction", 2);
  // The stored print settings are read from this preference; TearDown empties it again.
  PreferenceManager::SetPref("printsettings", QByteArray(kA4HalfInchMargins));
  int job = 0;
  // Replaces the print dialog: it sends the job to a PDF file numbered from 1 and returns true as
  // if confirmed, so each shape's page can be read back from the latest job's file.
  PrintDialogs::SetHandler([&](QPrinter* printer) {
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(out.filePath(QStringLiteral("shot%1.pdf").arg(++job)));
    return true;
  });
  for (const PrintShape& shape : A4PrintShapes()) {
    clock.now += 1;
    GlobalCapture::ProcessImage(std::make_shared<FinalShot>(SolidPicture(shape.picture), true), true);
    const QList<QImage> pages = RenderPdfPages(out.filePath(QStringLiteral("shot%1.pdf").arg(job)));
    ASSERT_EQ(pages.size(), 1) << shape.name;
    ExpectPrintedOnA4(pages[0], shape);
  }
  // One job per shape shows each ProcessImage printed exactly once.
  EXPECT_EQ(job, int(A4PrintShapes().size()));
}

TEST_F(ProcessImageTest, ClipboardGetsTheProcessedPicture) {
  PreferenceManager::SetPref("PPCopyToClipboard", true);
  PreferenceManager::SetPref("showcursor", true);
  // A red 4 x 4 cursor with the mouse at (2, 2) is expected to cover pixel (3, 3) of the processed
  // picture but not of the raw one.
  GlobalCapture::thecursor = QImage(4, 4, QImage::Format_ARGB32);
  GlobalCapture::thecursor.fill(Qt::red);
  auto shot = newShot(3);
  shot->SetMousePos(2, 2);
  GlobalCapture::ProcessImage(shot, true);
  const QImage clip = QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(clip.pixel(3, 3), qRgb(255, 0, 0)) << "the cursor mark is in the copied picture";
  EXPECT_EQ(shot->GetRawImage().pixel(3, 3), picture(3).pixel(3, 3)) << "the file keeps the raw grab";
  // Cleared so later tests draw no mark.
  GlobalCapture::thecursor = QImage();
}

TEST_F(ProcessImageTest, AShotWithoutAPictureIsReportedAndNotKept) {
  // A shot with no picture is reported once with the capture error message, logged once and kept
  // out of the cache.
  GlobalCapture::ProcessImage(std::make_shared<FinalShot>(), true);
  EXPECT_EQ(messages, QStringList{GlobalCapture::CaptureErrorMessage()});
  EXPECT_EQ(logCount("FinalShot does not contain picture."), 1);
  EXPECT_EQ(cache().ItemCount(), 0);
  GlobalCapture::ProcessImage(nullptr, true);  // an absent shot is ignored
  EXPECT_EQ(messages.size(), 1);
}

TEST_F(ProcessImageTest, FullScreenCommandWithOneScreenShootsItAndWithTwoOpensTheChooser) {
  FakeScreens one({QRect(0, 0, 64, 48)});
  Screens::SetCurrent(&one);
  GlobalCapture::DoFullscreenCapture();
  ASSERT_EQ(cache().ItemCount(), 1);
  EXPECT_EQ(cache().GetShot(0)->GetRawImage().size(), QSize(64, 48));
  EXPECT_EQ(cache().GetShot(0)->GetRawImage().pixel(5, 7), FakeScreenGrabber::PatternAt(5, 7));

  // The second screen lies left of the origin, at negative x.
  FakeScreens two({QRect(0, 0, 64, 48), QRect(-32, 0, 32, 48)});
  Screens::SetCurrent(&two);
  GlobalCapture::DoFullscreenCapture();
  EXPECT_EQ(cache().ItemCount(), 1) << "the chooser saves only when asked";
  bool chooser = false;
  // The chooser is found by its object name and closed so it does not outlive the test.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "wCaptureMultiScreen" && w->isVisible()) {
      chooser = true;
      w->close();
    }
  EXPECT_TRUE(chooser);
  Screens::SetCurrent(nullptr);
}

TEST_F(ProcessImageTest, GrabsOfNoSizeGiveNothingSilently) {
  // A zero width or a negative height gives a null picture and, as checked below, no message.
  EXPECT_TRUE(GlobalCapture::RawScreenshot(0, 0, 0, 100).isNull());
  EXPECT_TRUE(GlobalCapture::RawScreenshot(0, 0, 10, -1).isNull());
  FakeScreens one({QRect(0, 0, 64, 48)});
  Screens::SetCurrent(&one);
  // Index 1 is past the only screen, so nothing is grabbed.
  EXPECT_TRUE(GlobalCapture::CaptureScreen(1).isNull());
  EXPECT_FALSE(GlobalCapture::CaptureScreen(0).isNull());
  Screens::SetCurrent(nullptr);
  EXPECT_TRUE(messages.isEmpty());
  // A failed grab is reported.
  grabber.paint = [](const QRect&) { return QImage(); };
  // The grabber now returns a null image for any rectangle, so a grab of real size fails and is
  // reported and logged once.
  EXPECT_TRUE(GlobalCapture::RawScreenshot(0, 0, 10, 10).isNull());
  EXPECT_EQ(messages, QStringList{GlobalCapture::CaptureErrorMessage()});
  EXPECT_EQ(logCount("Error Capturing Screen (I have no idea either)"), 1);
}

// A window shot: the picker's picture is the shot, the cursor mark sits where the mouse was over
// the window, and the user's clipboard is left alone.
TEST_F(ProcessImageTest, WindowShotTakesThePickersPictureWithTheCursorOverTheWindow) {
  GlobalCapture::InitGlobalCapture();  // the cursor mark
  PreferenceManager::SetPref("showcursor", true);
  QApplication::clipboard()->setText("the user's text");
  FakeWindowPicker picker;
  picker.result.picked = true;
  // The picked window sits at (500, 370) on the screen, 40 x 30.
  picker.result.rect = QRect(500, 370, 40, 30);
  picker.result.picture = QImage(40, 30, QImage::Format_RGB32);
  picker.result.picture.fill(Qt::white);
  WindowPicker::SetCurrent(&picker);
  GlobalCapture::DoObjectCapture();
  WindowPicker::SetCurrent(nullptr);
  ASSERT_EQ(cache().ItemCount(), 1);
  const auto shot = cache().GetShot(0);
  // The mouse point (512, 384) minus the window's origin (500, 370) gives (12, 14).
  EXPECT_EQ(QPoint(shot->cursorX, shot->cursorY), QPoint(512 - 500, 384 - 370));
  EXPECT_EQ(shot->GetRawImage(), picker.result.picture);
  // The mark is drawn from there: left of it and above it the window stays white.
  const QImage processed = shot->GetProcessedImage();
  ASSERT_FALSE(GlobalCapture::thecursor.isNull());
  // The expected picture is the plain window with the mark drawn at (12, 14); the processed
  // picture must equal it and must differ from the plain one.
  const QImage alone = [&] {
    QImage expected = picker.result.picture.convertToFormat(QImage::Format_RGB32);
    QPainter g(&expected);
    GlobalCapture::AddMouseMark(&g, 12, 14);
    return expected;
  }();
  EXPECT_EQ(processed.convertToFormat(QImage::Format_RGB32), alone);
  EXPECT_NE(processed.convertToFormat(QImage::Format_RGB32), picker.result.picture);
  // Clipboard copying is off from SetUp, so the user's text must survive the shot.
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("the user's text"));
}

TEST_F(ProcessImageTest, ABrowserOpenedForANewShotReadsNoOlderPictureItDoesNotShow) {
  // Twelve stored shots, then a start as after a restart: nothing of them is in memory.
  for (int i = 0; i < 12; ++i) GlobalCapture::ProcessImage(newShot(i), true);
  // Dropping the global cache and both picture caches, then rebuilding, leaves the twelve shots on
  // disk only.
  GlobalCapture::ReleaseGlobalCache();
  RawPictureCache::Instance().Clear();
  RawPictureCache::Thumbnails().Clear();
  makeCache();
  ASSERT_EQ(cache().ItemCount(), 12);
  // The first shot's file is damaged: reading it would be logged.
  {
    QFile damaged(cache().GetShot(0)->Location());
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write(QByteArray(64, 'x'));
  }
  PreferenceManager::SetPref("PPFunction", 1);
  const auto shot = newShot(99);
  GlobalCapture::ProcessImage(shot, true);

  class wImageBrowser* browser = wImageBrowser();
  EXPECT_EQ(browser->LastImage, shot);
  // Index 12 is the thirteenth and newest shot.
  EXPECT_EQ(browser->Thumbnails->SelIndex(), 12);
  EXPECT_EQ(browser->ScrollBar1->value(), browser->ScrollBar1->maximum());
  // A maximum above zero shows the thirteen rows overflow the view, so scrolling to the end is a
  // real move.
  EXPECT_GT(browser->ScrollBar1->maximum(), 0);
  EXPECT_EQ(logLinesWith("Error loading picture"), 0) << "the first shot's picture was read";
  // The top rows are out of view: no thumbnail was made of them; the rows in view have theirs.
  for (int i = 1; i <= 3; ++i)
    EXPECT_FALSE(QFileInfo::exists(ThumbnailCache::ThumbnailPath(cache().GetShot(i)->Location(), ThumbnailCache::Flavour::Normal)))
        << "row " << i;
  // Row 10, near the end, is in view once scrolled to the maximum.
  EXPECT_TRUE(QFileInfo::exists(ThumbnailCache::ThumbnailPath(cache().GetShot(10)->Location(), ThumbnailCache::Flavour::Normal)));
}
