// The multi-screen chooser with made-up screens.
#include "capture/FinalShot.h"
#include "capture/GlobalCapture.h"
#include "capture/ImageCache.h"
#include "capture/ShotFixtures.h"
#include "capture/wCaptureMultiScreen.h"
#include "platform/dialogs/Canvas.h"
#include "platform/dialogs/MessageBoxes.h"
#include "platform/ScreenGrabber.h"
#include "platform/Screens.h"
#include "shell/PreferenceManager.h"
#include "support/TempXdg.h"
#include "support/FakeScreens.h"
#include "support/FakeScreenGrabber.h"

#include <QDir>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
// Two made-up screens: the main one at the origin and a smaller one to its left, so any grab with
// negative x belongs to the second.
const QRect kMain(0, 0, 640, 480);
const QRect kLeft(-320, 0, 320, 240);

class RegionSelectionChooser : public ScreenChooserFixture {
protected:
  RegionSelectionChooser() : ScreenChooserFixture({kMain, kLeft}) {}
  void SetUp() override {
    ScreenChooserFixture::SetUp();
    // The mouse sits on the left screen, 20 pixels in from its left edge.
    grabber.mouse = QPoint(-300, 20);
  }
  // Counts the picture files in the cache's storage folder, the measure of what was saved.
  int cacheFiles() const {
    return int(QDir(GlobalCapture::GlobalCache->StorageFolder()).entryList({QStringLiteral("*.pict*")}, QDir::Files).size());
  }
  // Renders the canvas as shown and converts it to RGB32 so its pixels compare directly with qRgb
  // values.
  QImage preview() { return chooser->Canvas1->grab().toImage().convertToFormat(QImage::Format_RGB32); }
};
}  // namespace

TEST_F(RegionSelectionChooser, ListsEveryScreenAndPreviewsTheFirst) {
  chooser = wCaptureMultiScreen();
  // A second request returns the same window and, as the grab count shows, grabs nothing more.
  EXPECT_EQ(wCaptureMultiScreen(), chooser.data());
  EXPECT_EQ(grabber.grabs, 2);
  ASSERT_EQ(chooser->ListBox1->count(), 2);
  EXPECT_EQ(chooser->ListBox1->item(0)->text(), QStringLiteral("Screen 1"));
  EXPECT_EQ(chooser->ListBox1->item(1)->text(), QStringLiteral("Screen 2"));
  EXPECT_TRUE(chooser->ListBox1->item(0)->isSelected());
  EXPECT_EQ(chooser->windowTitle(), QStringLiteral("Capture Screens"));
  EXPECT_EQ(chooser->PushButton1->text(), QStringLiteral("Save All"));
  EXPECT_EQ(chooser->PushButton3->text(), QStringLiteral("Save Selected"));
  ASSERT_EQ(chooser->pics.size(), 2);
  EXPECT_EQ(chooser->pics[0]->GetRawImage().size(), kMain.size());
  EXPECT_EQ(chooser->selPic.size(), kMain.size());
  // Each shot's mouse position is relative to its own screen.
  EXPECT_EQ(QPoint(chooser->pics[0]->cursorX, chooser->pics[0]->cursorY), QPoint(-300, 20));
  // (-300, 20) minus the left screen's origin (-320, 0) gives (20, 20); the first shot keeps
  // (-300, 20) since the main screen starts at the origin.
  EXPECT_EQ(QPoint(chooser->pics[1]->cursorX, chooser->pics[1]->cursorY), QPoint(20, 20));
  // Opening the chooser saves nothing.
  EXPECT_EQ(cacheFiles(), 0);

  chooser->ListBox1->setCurrentRow(1);
  EXPECT_EQ(chooser->selPic.size(), kLeft.size());
  // The left screen's top-left pixel is the desktop pattern at screen point (-320, 0).
  EXPECT_EQ(chooser->selPic.pixel(0, 0), FakeScreenGrabber::PatternAt(-320, 0));
}

TEST_F(RegionSelectionChooser, NoRowOrAFailedGrabPreviewsWhite) {
  // Grabs of the left screen fail; the main screen comes back solid red, so a red preview centre
  // means the first row is shown.
  grabber.paint = [](const QRect& r) {
    if (r.left() < 0) return QImage();
    QImage image(r.size(), QImage::Format_RGB32);
    image.fill(Qt::red);
    return image;
  };
  chooser = wCaptureMultiScreen();
  chooser->resize(481, 263);
  EXPECT_EQ(preview().pixel(chooser->Canvas1->width() / 2, chooser->Canvas1->height() / 2), qRgb(255, 0, 0));
  chooser->ListBox1->setCurrentRow(1);
  EXPECT_TRUE(chooser->selPic.isNull());
  // Row 1's grab failed, so there is no picture and the canvas is painted white.
  EXPECT_EQ(preview().pixel(chooser->Canvas1->width() / 2, chooser->Canvas1->height() / 2), qRgb(255, 255, 255));
  chooser->ListBox1->clearSelection();
  // With no row selected there is no picture either.
  EXPECT_TRUE(chooser->selPic.isNull());
  EXPECT_EQ(preview().pixel(5, 5), qRgb(255, 255, 255));
}

TEST_F(RegionSelectionChooser, SaveAllWritesEveryGrabAndCloses) {
  chooser = wCaptureMultiScreen();
  const auto shots = chooser->pics;
  QTest::mouseClick(chooser->PushButton1, Qt::LeftButton);
  EXPECT_EQ(cacheFiles(), 2);
  EXPECT_FALSE(shots[0]->Location().isEmpty());
  EXPECT_FALSE(shots[1]->Location().isEmpty());
  // The two shots are written to distinct files, with no message reported.
  EXPECT_NE(shots[0]->Location(), shots[1]->Location());
  EXPECT_TRUE(messages.isEmpty());
  ASSERT_TRUE(chooser);  // closed from its own handler, deleted later
  EXPECT_FALSE(chooser->isVisible());
  // Lets the deferred delete run, which empties the QPointer.
  settle();
  EXPECT_FALSE(chooser);
  // The next request grabs afresh.
  chooser = wCaptureMultiScreen();
  // Two more grabs, one per screen.
  EXPECT_EQ(grabber.grabs, 4);
}

// The save yields to the event loop between shots; the window closing there (its close button,
// Control-W) frees its own list, and the save must go on with every shot.
TEST_F(RegionSelectionChooser, SaveAllSurvivesTheWindowClosingMeanwhile) {
  // A third screen gives the save room to yield between shots.
  screens.screens = {kMain, kLeft, QRect(640, 0, 200, 100)};
  chooser = wCaptureMultiScreen();
  const auto shots = chooser->pics;
  ASSERT_EQ(shots.size(), 3);
  // Runs at the first event-loop turn, which comes inside the save.
  QTimer::singleShot(0, chooser.data(), [this] { chooser->close(); });
  QTest::mouseClick(chooser->PushButton1, Qt::LeftButton);
  // All three files are written even though the window closed partway.
  EXPECT_EQ(cacheFiles(), 3);
  for (const auto& shot : shots) EXPECT_FALSE(shot->Location().isEmpty());
  settle();
  EXPECT_FALSE(chooser);
}

TEST_F(RegionSelectionChooser, SaveSelectedWritesOnlyTheSelectedRow) {
  chooser = wCaptureMultiScreen();
  const auto shots = chooser->pics;
  chooser->ListBox1->setCurrentRow(1);
  QTest::mouseClick(chooser->PushButton3, Qt::LeftButton);
  EXPECT_EQ(cacheFiles(), 1);
  // The unselected shot has no location, so it was never written.
  EXPECT_TRUE(shots[0]->Location().isEmpty());
  EXPECT_FALSE(shots[1]->Location().isEmpty());
}

TEST_F(RegionSelectionChooser, SaveSelectedWithNoRowOrClosingWritesNothing) {
  chooser = wCaptureMultiScreen();
  chooser->ListBox1->clearSelection();
  // With no row selected the button writes nothing, yet the window still goes away.
  QTest::mouseClick(chooser->PushButton3, Qt::LeftButton);
  EXPECT_EQ(cacheFiles(), 0);
  settle();
  EXPECT_FALSE(chooser);

  chooser = wCaptureMultiScreen();
  chooser->show();
  // Closing without a button writes nothing and reports nothing.
  chooser->close();
  settle();
  EXPECT_EQ(cacheFiles(), 0);
  EXPECT_TRUE(messages.isEmpty());
}

TEST_F(RegionSelectionChooser, ReturnPressesSaveAll) {
  chooser = wCaptureMultiScreen();
  chooser->show();
  // Return acts as Save All, writing both screens.
  QTest::keyClick(chooser, Qt::Key_Return);
  EXPECT_EQ(cacheFiles(), 2);
}
