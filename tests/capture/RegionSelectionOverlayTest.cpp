// The region overlay driven as a window: mouse and keys on the offscreen platform.
#include "capture/FinalShot.h"
#include "capture/GlobalCapture.h"
#include "capture/ImageCache.h"
#include "capture/ShotFixtures.h"
#include "capture/SuperSelection.h"
#include "capture/selectionSample.h"
#include "hotkeys/KeyCombo.h"
#include "support/FakeClock.h"
#include "support/FakeKeyboard.h"
#include "platform/dialogs/MessageBoxes.h"
#include "platform/ScreenGrabber.h"
#include "platform/Screens.h"
#include "shell/PreferenceManager.h"
#include "shell/Rect.h"
#include "shell/RunTools.h"
#include "shell/WindowGroup.h"
#include "support/TempXdg.h"
#include "support/WidgetMouse.h"
#include "support/FakeScreens.h"
#include "support/FakeScreenGrabber.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
const QRect kMain(0, 0, 1000, 700);
// A second screen to the left of the main one.
const QRect kLeft(-800, 0, 800, 600);

// Builds overlays directly, as the region command does, and keeps each one in `made` so TearDown
// can close those still alive; both fake screens are given to the base fixture, kLeft lying wholly
// at negative x.
class RegionSelectionOverlay : public RegionOverlayFixture {
protected:
  RegionSelectionOverlay() : RegionOverlayFixture({kMain, kLeft}) {}
  void SetUp() override {
    RegionOverlayFixture::SetUp();
    // Each test starts with an empty stored last selection, because several tests read this
    // preference back after Escape or acceptance to see which rectangle was remembered.
    PreferenceManager::SetPref(QStringLiteral("lastselrect"), QByteArray());
  }
  void TearDown() override {
    // A QPointer turns null once its overlay is deleted, and a closed overlay is deleted after
    // settle(), so only overlays that still exist are closed here.
    for (auto& overlay : made)
      if (overlay) overlay->close();
    RegionOverlayFixture::TearDown();
  }

  // A region-mode overlay on one screen, shown, as the region command makes it.
  class SuperSelection* open(const QRect& screen, std::shared_ptr<WindowGroup> group = nullptr) {
    // No parent is given: the test at DragAndDoublePress shows a closed overlay deletes itself
    // once settle() runs, so nothing here deletes it.
    auto* overlay = new class SuperSelection();
    // The group has to be set before InitCapture, since a failed init ends every overlay of the
    // same group, as MissingGrabEndsTheRegionShotWithTheCaptureError checks.
    overlay->myGroup = group;
    made << overlay;
    // The grabber's picture covers the screen rectangle in desktop coordinates; the overlay stores
    // it in its own coordinates, so local (0, 0) is the screen's top-left.
    EXPECT_TRUE(overlay->InitCapture(grabber.Grab(screen), screen));
    overlay->show();
    return overlay;
  }

  // A press, a drag to the end point and a release, well after any earlier press.
  void drag(QWidget* w, QPoint from, QPoint to) {
    // Moving the fake clock 100 ticks ahead keeps this press from being taken as the second half
    // of a double press.
    clock.ticks += 100;
    SendMouse(w, QEvent::MouseButtonPress, from);
    // A midway move gives the overlay two drag steps; the selection still ends exactly on the last
    // point.
    SendMouse(w, QEvent::MouseMove, (from + to) / 2);
    SendMouse(w, QEvent::MouseMove, to);
    SendMouse(w, QEvent::MouseButtonRelease, to);
  }
  // Two presses in the same tick: a double press.
  void doublePress(QWidget* w, QPoint at) {
    // The release between the presses makes the second one a fresh press, and since no tick passes
    // between them it counts as a double press and accepts.
    clock.ticks += 100;
    SendMouse(w, QEvent::MouseButtonPress, at);
    SendMouse(w, QEvent::MouseButtonRelease, at);
    SendMouse(w, QEvent::MouseButtonPress, at);
  }
  // lastselrect holds a serialized Rect as a byte array; this turns it back into a Rect for
  // comparing.
  static Rect rectOf(const QVariant& stored) {
    Rect r;
    r.Deserialize(stored.toByteArray());
    return r;
  }
  // Counts the files matching *.pict* in the cache folder: each saved shot adds one, while an
  // escaped or clipboard-only shot adds none.
  int cacheFiles() const {
    return int(QDir(GlobalCapture::GlobalCache->StorageFolder()).entryList({QStringLiteral("*.pict*")}, QDir::Files).size());
  }

  QList<QPointer<class SuperSelection>> made;
};
}  // namespace

TEST_F(RegionSelectionOverlay, CoversItsScreenAboveEverythingAndTakesTheKeyboard) {
  auto* overlay = open(kLeft);
  EXPECT_EQ(overlay->geometry(), kLeft);
  const Qt::WindowFlags flags = overlay->windowFlags();
  EXPECT_TRUE(flags & Qt::FramelessWindowHint);
  EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(flags & Qt::X11BypassWindowManagerHint);
  EXPECT_EQ(QWidget::keyboardGrabber(), overlay);
  // Dimmed outside the selection: darker than the frozen picture, never brighter.
  const QPoint p(300, 200);
  // The first check means "not brighter" (less than base + 1), and the next one makes sure the
  // pixel really changed.
  EXPECT_LT(qGray(overlay->dark.pixel(p)), qGray(overlay->base.pixel(p)) + 1);
  EXPECT_NE(overlay->dark.pixel(p), overlay->base.pixel(p));
  // Local (300, 200) on the left screen is desktop (-500, 200), which shows that the base picture
  // is offset by the screen's origin.
  EXPECT_EQ(overlay->base.pixel(p), FakeScreenGrabber::PatternAt(kLeft.left() + 300, 200));
}

TEST_F(RegionSelectionOverlay, UndimmedWhenDimmingIsOff) {
  PreferenceManager::SetPref(QStringLiteral("dimscreen"), false);
  auto* overlay = open(kMain);
  // When dimming is off, the dimmed picture is identical to the frozen one.
  EXPECT_EQ(overlay->dark, overlay->base);
}

TEST_F(RegionSelectionOverlay, DragAndDoublePressCutsOutExactlyTheDraggedPixels) {
  // With the pointer at (250, 300) and the cut starting at (100, 100), the cursor offsets checked
  // further down come to 150 and 200.
  grabber.mouse = QPoint(250, 300);
  auto* overlay = open(kMain);
  // The shot is held through its own shared_ptr because the overlay is deleted at settle() and the
  // result is read after acceptance.
  const std::shared_ptr<FinalShot> shot = overlay->fs;
  ASSERT_TRUE(shot);
  drag(overlay, {100, 100}, {500, 400});
  const Rect& sel = *overlay->selection.SelectionRect;
  EXPECT_EQ(QRect(sel.left, sel.top, sel.width, sel.height), QRect(100, 100, 400, 300));
  // The panel follows the drag.
  ASSERT_NE(selectionSample::OpenPanel(), nullptr);

  QPointer<class SuperSelection> guard(overlay);
  doublePress(overlay, {300, 300});
  // Any message box the run raised would appear in messages; an empty list means the shot raised
  // no error.
  EXPECT_TRUE(messages.isEmpty()) << messages.join("; ").toStdString();
  const QImage cut = shot->GetRawImage();
  ASSERT_FALSE(cut.isNull());
  EXPECT_EQ(cut.size(), QSize(400, 300));
  // The cut matches the frozen picture pixel for pixel, so neither the frame nor the dimming is
  // drawn into it.
  EXPECT_EQ(cut, overlay->base.copy(100, 100, 400, 300));
  EXPECT_FALSE(shot->Location().isEmpty());
  EXPECT_EQ(cacheFiles(), 1);
  // Relative to the cut-out's top-left corner.
  EXPECT_EQ(shot->cursorX, 150);
  EXPECT_EQ(shot->cursorY, 200);
  const Rect stored = rectOf(PreferenceManager::GetPref(QStringLiteral("lastselrect")));
  EXPECT_EQ(QRect(stored.left, stored.top, stored.width, stored.height), QRect(100, 100, 400, 300));
  EXPECT_EQ(RunTools::AppState(), 0);
  EXPECT_EQ(selectionSample::OpenPanel(), nullptr);
  // Closed from inside its own handler, deleted only afterwards.
  ASSERT_TRUE(guard);
  EXPECT_FALSE(guard->isVisible());
  // settle() delivers the deferred deletion, and only then does the guard turn null.
  settle();
  EXPECT_FALSE(guard);
}

// Whether two presses make a double press goes by when they were made, not by when a busy program
// got round to them: the clock stands still here while the presses' own times differ.
TEST_F(RegionSelectionOverlay, ADoublePressGoesByThePressesOwnTimes) {
  // Both second presses come after a first press at 10000 ms: 200 ms later is accepted and 700 ms
  // later is not, while the fake clock never moves.
  const struct {
    const char* name;
    quint64 secondPressMs;
    bool accepted;
  } cases[] = {{"200 ms apart", 10200, true}, {"700 ms apart", 10700, false}};
  for (const auto& c : cases) {
    auto* overlay = open(kMain);
    QPointer<class SuperSelection> guard(overlay);
    const std::shared_ptr<FinalShot> shot = overlay->fs;
    // The fourth argument is the event's own timestamp in milliseconds, and that timestamp is what
    // the double press is judged by.
    SendMouse(overlay, QEvent::MouseButtonPress, {100, 100}, 9000);
    SendMouse(overlay, QEvent::MouseMove, {500, 400}, 9050);
    SendMouse(overlay, QEvent::MouseButtonRelease, {500, 400}, 9100);
    SendMouse(overlay, QEvent::MouseButtonPress, {300, 300}, 10000);
    SendMouse(overlay, QEvent::MouseButtonRelease, {300, 300}, 10050);
    SendMouse(overlay, QEvent::MouseButtonPress, {300, 300}, c.secondPressMs);
    EXPECT_EQ(!shot->GetRawImage().isNull(), c.accepted) << c.name;
    // The press is completed and the overlay closed so that the next case starts on a fresh
    // overlay, which settle() then deletes.
    if (guard) {
      SendMouse(overlay, QEvent::MouseButtonRelease, {300, 300}, c.secondPressMs + 50);
      guard->close();
    }
    settle();
  }
}

TEST_F(RegionSelectionOverlay, ReturnAndEnterAcceptButNotOnAnEmptySelection) {
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
    auto* overlay = open(kMain);
    QPointer<class SuperSelection> guard(overlay);
    // Nothing has been dragged yet, so the selection is empty and the key has to leave the overlay
    // open.
    QTest::keyClick(overlay, key);
    ASSERT_TRUE(guard);
    EXPECT_TRUE(overlay->isVisible()) << "empty selection accepted";
    // A click without a drag leaves an empty selection: still nothing to accept.
    drag(overlay, {40, 40}, {40, 40});
    QTest::keyClick(overlay, key);
    EXPECT_TRUE(overlay->isVisible());
    // A 20 × 30 selection has an area, so this time the key accepts and the cut is 20 × 30.
    drag(overlay, {40, 40}, {60, 70});
    QTest::keyClick(overlay, key);
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_EQ(overlay->fs->GetRawImage().size(), QSize(20, 30));
    settle();
  }
  // Each of the two keys produced one saved shot, which gives two cache files.
  EXPECT_EQ(cacheFiles(), 2);
}

TEST_F(RegionSelectionOverlay, InvokeKeyHeldAccepts) {
  // A temporary invoke combo made of key code 100 replaces the global one; only EXPECTs follow, so
  // the restore at the end always runs.
  KeyCombo invoke;
  invoke.AddKey(100);  // F8
  KeyCombo* saved = GlobalCapture::key_invoke;
  GlobalCapture::key_invoke = &invoke;
  auto* overlay = open(kMain);
  drag(overlay, {10, 10}, {30, 30});
  // A plain key with the invoke key not held does not accept.
  QTest::keyClick(overlay, Qt::Key_A);
  EXPECT_TRUE(overlay->isVisible());
  // With key 100 reported as held, the next key event accepts.
  keyboard.held = {100};
  QTest::keyClick(overlay, Qt::Key_F8);
  EXPECT_FALSE(overlay->isVisible());
  EXPECT_EQ(overlay->fs->GetRawImage().size(), QSize(20, 20));
  GlobalCapture::key_invoke = saved;
}

TEST_F(RegionSelectionOverlay, ControlAtAcceptanceGoesToTheClipboardOnly) {
  auto* overlay = open(kMain);
  const std::shared_ptr<FinalShot> shot = overlay->fs;
  drag(overlay, {100, 100}, {500, 400});
  // Control held at the moment of acceptance sends the image to the clipboard only: no location,
  // no cache file and no cache item.
  keyboard.control = true;
  doublePress(overlay, {300, 300});
  EXPECT_FALSE(overlay->isVisible());
  EXPECT_TRUE(shot->Location().isEmpty());
  EXPECT_EQ(cacheFiles(), 0);
  EXPECT_EQ(GlobalCapture::GlobalCache->ItemCount(), 0);
  // The clipboard's image is converted to RGB32 before it is compared with the frozen picture's
  // copy.
  EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32),
            overlay->base.copy(100, 100, 400, 300));
  EXPECT_EQ(RunTools::AppState(), 0);
}

TEST_F(RegionSelectionOverlay, EscapeMakesNoShotButStoresTheSelection) {
  auto* overlay = open(kMain);
  const std::shared_ptr<FinalShot> shot = overlay->fs;
  drag(overlay, {100, 100}, {200, 150});
  QPointer<class SuperSelection> guard(overlay);
  // Escape closes the overlay without a shot, yet the selection is still stored as the last one.
  QTest::keyClick(overlay, Qt::Key_Escape);
  ASSERT_TRUE(guard);
  EXPECT_FALSE(overlay->isVisible());
  EXPECT_TRUE(shot->Location().isEmpty());
  EXPECT_EQ(cacheFiles(), 0);
  EXPECT_TRUE(messages.isEmpty());
  EXPECT_EQ(RunTools::AppState(), 0);
  const Rect stored = rectOf(PreferenceManager::GetPref(QStringLiteral("lastselrect")));
  EXPECT_EQ(QRect(stored.left, stored.top, stored.width, stored.height), QRect(100, 100, 100, 50));
  settle();
  EXPECT_FALSE(guard);
}

TEST_F(RegionSelectionOverlay, ArrowsMoveOnePixelPerKey) {
  auto* overlay = open(kMain);
  drag(overlay, {100, 100}, {200, 150});
  const Rect& sel = *overlay->selection.SelectionRect;
  QTest::keyClick(overlay, Qt::Key_Left);
  EXPECT_EQ(QPoint(sel.left, sel.top), QPoint(99, 100));
  QTest::keyClick(overlay, Qt::Key_Down);
  EXPECT_EQ(QPoint(sel.left, sel.top), QPoint(99, 101));
  // Two arrows held together: diagonally, once per key event.
  keyboard.held = {SelectionModel::kRightArrow, SelectionModel::kUpArrow};
  QTest::keyClick(overlay, Qt::Key_Right);
  EXPECT_EQ(QPoint(sel.left, sel.top), QPoint(100, 100));
  EXPECT_EQ(QSize(sel.width, sel.height), QSize(100, 50));
}

TEST_F(RegionSelectionOverlay, CornerDragResizesAndShiftKeepsItSquare) {
  auto* overlay = open(kMain);
  // This gives a 200 × 100 selection at (100, 100), with its right edge at 300 and its bottom at
  // 200.
  drag(overlay, {100, 100}, {300, 200});
  const Rect& sel = *overlay->selection.SelectionRect;
  // Top-left handle: the right and bottom edges stay.
  drag(overlay, {100, 100}, {150, 120});
  EXPECT_EQ(QRect(sel.left, sel.top, sel.width, sel.height), QRect(150, 120, 150, 80));
  keyboard.shift = true;
  // The bottom-right handle moved to x 340 makes the width 340 − 150 = 190, and Shift sets the
  // height to match.
  drag(overlay, {300, 200}, {340, 210});
  EXPECT_EQ(QRect(sel.left, sel.top, sel.width, sel.height), QRect(150, 120, 190, 190));
}

TEST_F(RegionSelectionOverlay, PaintShowsTheSelectionUndimmedInsideItsFrame) {
  auto* overlay = open(kMain);
  drag(overlay, {100, 100}, {300, 200});
  const QImage shown = overlay->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(shown.pixel(200, 150), overlay->base.pixel(200, 150));
  EXPECT_EQ(shown.pixel(600, 500), overlay->dark.pixel(600, 500));
  // The frame lies just outside the selection.
  EXPECT_EQ(shown.pixel(200, 99), qRgb(0, 0, 0));
  EXPECT_EQ(shown.pixel(200, 200), qRgb(0, 0, 0));
  EXPECT_EQ(shown.pixel(150, 199), overlay->base.pixel(150, 199));
  // A handle on the top-left corner: near-white inside a near-black border.
  EXPECT_EQ(shown.pixel(99 - 4 + 3, 99 - 4 + 3), qRgb(245, 245, 245));
}

TEST_F(RegionSelectionOverlay, SelectionPushedOffThePictureIsClippedBeforeTheCut) {
  grabber.mouse = QPoint(5, 5);
  auto* overlay = open(kMain);
  // Five left nudges turn (0, 10, 20, 20) into (-5, 10, 20, 20), which clips to (0, 10, 15, 20).
  drag(overlay, {0, 10}, {20, 30});
  for (int i = 0; i < 5; ++i) QTest::keyClick(overlay, Qt::Key_Left);
  QTest::keyClick(overlay, Qt::Key_Return);
  const QImage cut = overlay->fs->GetRawImage();
  EXPECT_EQ(cut, overlay->base.copy(0, 10, 15, 20));
  // Cursor offsets are measured from the clipped cut's top-left (0, 10): pointer (5, 5) gives (5,
  // -5).
  EXPECT_EQ(overlay->fs->cursorX, 5);
  EXPECT_EQ(overlay->fs->cursorY, -5);
}

TEST_F(RegionSelectionOverlay, SelectionWhollyOffThePictureShowsTheCaptureError) {
  auto* overlay = open(kMain);
  drag(overlay, {0, 10}, {5, 30});
  // Ten left nudges take (0, 10, 5, 20) to a right edge of -5, wholly off the picture, so CutRect
  // is empty and the capture error is shown.
  for (int i = 0; i < 10; ++i) QTest::keyClick(overlay, Qt::Key_Left);
  QTest::keyClick(overlay, Qt::Key_Return);
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].startsWith(QStringLiteral("An error occured while taking a screenshot.")));
  EXPECT_TRUE(overlay->fs->Location().isEmpty());
  EXPECT_FALSE(overlay->isVisible());
  EXPECT_EQ(RunTools::AppState(), 0);
}

TEST_F(RegionSelectionOverlay, ClosingOneOverlayClosesTheRestOfItsRegionShot) {
  auto group = std::make_shared<WindowGroup>();
  auto* main = open(kMain, group);
  auto* left = open(kLeft, group);
  // This overlay belongs to a different group, so closing the first group must leave it open.
  auto* other = open(kMain, std::make_shared<WindowGroup>());  // another shot's
  EXPECT_EQ(left->geometry(), kLeft);
  drag(left, {10, 10}, {50, 40});
  QTest::keyClick(left, Qt::Key_Escape);
  EXPECT_FALSE(main->isVisible());
  EXPECT_FALSE(left->isVisible());
  EXPECT_TRUE(other->isVisible());
  // The overlay the user dismissed is the one remembered.
  const Rect stored = rectOf(PreferenceManager::GetPref(QStringLiteral("lastselrect")));
  // The stored rectangle is the left overlay's own selection, in that overlay's local coordinates.
  EXPECT_EQ(QRect(stored.left, stored.top, stored.width, stored.height), QRect(10, 10, 40, 30));
  EXPECT_EQ(RunTools::AppState(), 0);
}

TEST_F(RegionSelectionOverlay, ShotOnAScreenLeftOfTheMainOneKeepsTheCursorRelative) {
  grabber.mouse = QPoint(-700, 200);
  auto group = std::make_shared<WindowGroup>();
  open(kMain, group);
  auto* left = open(kLeft, group);
  drag(left, {10, 50}, {110, 150});
  QTest::keyClick(left, Qt::Key_Return);
  // With the pointer at desktop x −700 and the overlay at −800, the pointer is at local x 100;
  // minus the cut's left edge of 10 that gives 90, and 200 − 50 gives 150.
  EXPECT_EQ(left->fs->cursorX, 90);
  EXPECT_EQ(left->fs->cursorY, 150);
  EXPECT_EQ(left->fs->GetRawImage().pixel(0, 0), FakeScreenGrabber::PatternAt(-800 + 10, 50));
}

TEST_F(RegionSelectionOverlay, MissingGrabEndsTheRegionShotWithTheCaptureError) {
  auto group = std::make_shared<WindowGroup>();
  auto* main = open(kMain, group);
  // Built by hand because open() expects InitCapture to succeed; a null picture makes it fail and
  // end the whole group.
  auto* broken = new class SuperSelection();
  made << broken;
  broken->myGroup = group;
  EXPECT_FALSE(broken->InitCapture(QImage(), kLeft));
  EXPECT_FALSE(main->isVisible());
  EXPECT_EQ(RunTools::AppState(), 0);
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].startsWith(QStringLiteral("An error occured while taking a screenshot.")));
}

TEST_F(RegionSelectionOverlay, MovieModeHandsOverTheSelectionItself) {
  std::shared_ptr<Rect> region = std::make_shared<Rect>(1, 2, 3, 4);
  // The target stores whatever region the movie selector hands over; the lambda refers to this
  // test's local region, which is why it is cleared at the end.
  SuperSelection::SetMovieRegionTarget([&](const std::shared_ptr<Rect>& r) { region = r; });
  const std::shared_ptr<Rect> before = region;

  // Escape leaves the region alone.
  class SuperSelection* overlay = SuperSelection();
  // While an instance is open, the accessor keeps returning it.
  EXPECT_EQ(SuperSelection(), overlay);
  ASSERT_TRUE(overlay->InitMovieSelector(grabber.Grab(kMain), kMain));
  EXPECT_FALSE(overlay->fs);
  // ShowModal blocks until the overlay closes, so the key is queued to run inside its event loop.
  QTimer::singleShot(0, overlay, [&] { QTest::keyClick(overlay, Qt::Key_Escape); });
  overlay->ShowModal();
  // Escape leaves region holding the same pointer it held before.
  EXPECT_EQ(region, before);
  EXPECT_EQ(RunTools::AppState(), 0);
  settle();

  // The shared instance is new after a close, and acceptance hands over its very selection.
  RunTools::SetAppState(3);
  overlay = SuperSelection();
  ASSERT_TRUE(overlay->InitMovieSelector(grabber.Grab(kMain), kMain));
  EXPECT_TRUE(overlay->selection.SelectionRect->isEmpty());
  QTimer::singleShot(0, overlay, [&] {
    drag(overlay, {100, 100}, {400, 300});
    QTest::keyClick(overlay, Qt::Key_Return);
  });
  // The selection's shared_ptr is taken before ShowModal, so it can be compared with what the
  // target receives afterwards.
  const std::shared_ptr<Rect> selection = overlay->selection.SelectionRect;
  overlay->ShowModal();
  // The target receives the very same shared_ptr object, which is checked by pointer equality.
  EXPECT_EQ(region, selection);
  EXPECT_EQ(QRect(region->left, region->top, region->width, region->height), QRect(100, 100, 300, 200));
  EXPECT_EQ(RunTools::AppState(), 0);
  EXPECT_EQ(cacheFiles(), 0);
  settle();
  SuperSelection::SetMovieRegionTarget({});
}

TEST_F(RegionSelectionOverlay, MovieModeWithoutAPictureReturnsAtOnce) {
  class SuperSelection* overlay = SuperSelection();
  // Without a picture, init fails and reports one message, and ShowModal then returns without
  // entering a loop.
  EXPECT_FALSE(overlay->InitMovieSelector(QImage(), kMain));
  overlay->ShowModal();  // must not block
  EXPECT_EQ(messages.size(), 1);
  EXPECT_EQ(RunTools::AppState(), 0);
  settle();
}

namespace {
// Collects the visible top-level overlays; qobject_cast returns null for any other widget, such as
// the panel.
QList<class SuperSelection*> visibleOverlays() {
  QList<class SuperSelection*> list;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* overlay = qobject_cast<class SuperSelection*>(w); overlay && overlay->isVisible()) list << overlay;
  return list;
}
}  // namespace

TEST_F(RegionSelectionOverlay, RegionCommandOpensOneOverlayPerScreenAndOnePanel) {
  RunTools::SetAppState(0);
  GlobalCapture::DoRegionCapture(QStringLiteral("Keymonitor.TestKeys"));
  const QList<class SuperSelection*> overlays = visibleOverlays();
  // Adding them to `made` lets TearDown close them if an assertion stops the test early.
  for (auto* overlay : overlays) made << overlay;
  ASSERT_EQ(overlays.size(), 2);
  EXPECT_NE(selectionSample::OpenPanel(), nullptr);
  // While the region command is running, the app state is 3; closing the shot brings it back to 0.
  EXPECT_EQ(RunTools::AppState(), 3);
  // Escape on a single overlay ends the whole command, with the other overlay and the panel as
  // well.
  QTest::keyClick(overlays[1], Qt::Key_Escape);
  EXPECT_TRUE(visibleOverlays().isEmpty());
  EXPECT_EQ(selectionSample::OpenPanel(), nullptr);
  EXPECT_EQ(RunTools::AppState(), 0);
}

TEST_F(RegionSelectionOverlay, RegionCommandWithAFailedGrabEndsAtOnce) {
  // Any grab whose left edge is negative (here the left screen) fails, while the main screen gets
  // a gray picture.
  grabber.paint = [](const QRect& r) {
    if (r.left() < 0) return QImage();
    QImage image(r.size(), QImage::Format_RGB32);
    image.fill(Qt::gray);
    return image;
  };
  GlobalCapture::DoRegionCapture(QStringLiteral("CaptureWindow"));
  // A single failed screen ends the command, so not even the main screen's overlay stays visible.
  EXPECT_TRUE(visibleOverlays().isEmpty());
  EXPECT_EQ(RunTools::AppState(), 0);
  ASSERT_FALSE(messages.isEmpty());
  EXPECT_EQ(messages.last(), GlobalCapture::CaptureErrorMessage());
}

// Before the mouse first moves, the panel already shows where the pointer is: the empty
// selection's figures, the pointer's pixel in the middle of the view and its colour.
TEST_F(RegionSelectionOverlay, RegionCommandPanelShowsThePointerFromItsFirstPaint) {
  // One case has the pointer on the main screen and one on the left screen, which tests that the
  // panel follows desktop coordinates.
  const struct {
    QPoint mouse;
    const char* colour;  // the fake desktop's pattern at the pointer
  } cases[] = {{QPoint(250, 300), "#FA2C01 (250,44,1)"}, {QPoint(-700, 200), "#44C8FD (68,200,253)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.colour);
    RunTools::SetAppState(0);
    grabber.mouse = c.mouse;
    GlobalCapture::DoRegionCapture(QStringLiteral("CaptureWindow"));
    for (auto* overlay : visibleOverlays()) made << overlay;
    class selectionSample* panel = selectionSample::OpenPanel();
    ASSERT_NE(panel, nullptr);
    auto text = [&](const char* name) { return panel->findChild<QLabel*>(QLatin1String(name))->text(); };
    EXPECT_EQ(text("StaticText1"), QStringLiteral("0 ,0"));
    EXPECT_EQ(text("StaticText2"), QStringLiteral("0, 0"));
    EXPECT_EQ(text("StaticText3"), QLatin1String(c.colour));
    // The first paint: the pointer's pixel fills the view's middle block.
    const QImage painted = panel->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb pointer = FakeScreenGrabber::PatternAt(c.mouse.x(), c.mouse.y());
    EXPECT_EQ(painted.pixel(75, 18 + 75), pointer);
    EXPECT_EQ(painted.pixel(70, 18 + 70), pointer);
    // View x 80 starts the next block, which holds the pixel one to the right of the pointer.
    EXPECT_EQ(painted.pixel(80, 18 + 75), FakeScreenGrabber::PatternAt(c.mouse.x() + 1, c.mouse.y()));
    QTest::keyClick(visibleOverlays().value(0), Qt::Key_Escape);
    ASSERT_TRUE(visibleOverlays().isEmpty());
    settle();
  }
}
