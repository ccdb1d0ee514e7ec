// The region overlay worked as its user does: every arrow key on its own, drags by each handle
// and drags that end outside the overlay. The shot kept is compared with what the fake desktop
// showed there.
#include "capture/FinalShot.h"
#include "capture/ShotFixtures.h"
#include "capture/GlobalCapture.h"
#include "capture/ImageCache.h"
#include "capture/SuperSelection.h"
#include "capture/selectionSample.h"
#include "platform/dialogs/MessageBoxes.h"
#include "platform/ScreenGrabber.h"
#include "platform/Screens.h"
#include "shell/PreferenceManager.h"
#include "shell/RunTools.h"
#include "support/FakeClock.h"
#include "support/FakeKeyboard.h"
#include "support/FakeScreenGrabber.h"
#include "support/FakeScreens.h"
#include "support/TempXdg.h"
#include "support/WidgetMouse.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {
// A screen right of the main one, so its overlay's pixels are not the desktop's.
const QRect kMain(0, 0, 1000, 700);
const QRect kRight(1000, 100, 800, 600);

// What the fake desktop showed in a rectangle of a screen (screen coordinates).
QImage shownOn(const QRect& screen, const QRect& part) {
  QImage image(part.size(), QImage::Format_RGB32);
  for (int y = 0; y < part.height(); ++y)
    for (int x = 0; x < part.width(); ++x)
      image.setPixel(x, y, FakeScreenGrabber::PatternAt(screen.x() + part.x() + x, screen.y() + part.y() + y));
  return image;
}

// A picture as its size and first pixel, for a failure to say what was kept instead.
std::string described(const QImage& image) {
  if (image.isNull()) return "no picture";
  const QRgb first = image.pixel(0, 0);
  return QStringLiteral("%1 x %2 starting with rgb(%3, %4, %5)")
      .arg(image.width()).arg(image.height()).arg(qRed(first)).arg(qGreen(first)).arg(qBlue(first))
      .toStdString();
}

class RegionOverlayInput : public RegionOverlayFixture {
public:
  RegionOverlayInput() : RegionOverlayFixture({kMain, kRight}) {}
  void TearDown() override {
    if (overlay) overlay->close();
    RegionOverlayFixture::TearDown();
  }

  void open(const QRect& screen) {
    overlay = new class SuperSelection();
    ASSERT_TRUE(overlay->InitCapture(grabber.Grab(screen), screen));
    overlay->show();
  }
  // A press, a few drag steps and the release (the end point may lie outside the overlay), well
  // after any earlier press.
  void drag(QPoint from, QPoint to) {
    clock.ticks += 100;
    SendMouse(overlay, QEvent::MouseButtonPress, from);
    for (int step = 1; step <= 4; ++step) SendMouse(overlay, QEvent::MouseMove, from + (to - from) * step / 4);
    SendMouse(overlay, QEvent::MouseButtonRelease, to);
  }
  // Accepts with Return and gives the shot's picture.
  QImage accept() {
    const std::shared_ptr<FinalShot> shot = overlay->fs;
    QTest::keyClick(overlay, Qt::Key_Return);
    EXPECT_FALSE(overlay->isVisible());
    return shot->GetRawImage();
  }

  QPointer<class SuperSelection> overlay;
};
}  // namespace

// Each arrow tapped on its own (nothing else held) moves the selection one pixel its way; with
// Shift or Control held too it moves the same.
TEST_F(RegionOverlayInput, EachArrowMovesTheSelectionItsWay) {
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    QPoint corner;  // the selection's top-left corner after the tap
  } cases[] = {
      {Qt::Key_Left, Qt::NoModifier, {99, 100}},     {Qt::Key_Right, Qt::NoModifier, {101, 100}},
      {Qt::Key_Up, Qt::NoModifier, {100, 99}},       {Qt::Key_Down, Qt::NoModifier, {100, 101}},
      {Qt::Key_Up, Qt::ShiftModifier, {100, 99}},    {Qt::Key_Left, Qt::ControlModifier, {99, 100}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QKeySequence(c.key | c.modifiers).toString().toStdString());
    open(kRight);
    ASSERT_FALSE(HasFatalFailure());
    drag({100, 100}, {160, 140});
    QTest::keyClick(overlay, c.key, c.modifiers);
    EXPECT_EQ(accept(), shownOn(kRight, QRect(c.corner, QSize(60, 40))));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// A selection (100, 100) to (300, 250) changed by a second drag; the drag may end outside the
// overlay, as it does when the mouse goes on onto another screen. The selection keeps the size
// dragged and is moved back inside.
TEST_F(RegionOverlayInput, DragsByHandlesAndPastTheEdgesKeepWhatTheyCover) {
  const struct {
    const char* name;
    QPoint from, to;
    QRect kept;
  } cases[] = {
      {"top-right handle", {300, 100}, {340, 80}, QRect(100, 80, 240, 170)},
      {"bottom-left handle", {100, 250}, {60, 290}, QRect(60, 100, 240, 190)},
      {"bottom-right handle past the right edge", {300, 250}, {900, 250}, QRect(0, 100, 800, 150)},
      {"moved past the bottom-right corner", {200, 200}, {1200, 900}, QRect(600, 450, 200, 150)},
      {"moved past the top-left corner", {200, 200}, {-300, -500}, QRect(0, 0, 200, 150)},
      {"top-left handle past the top-left corner", {100, 100}, {-40, -30}, QRect(0, 0, 340, 280)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open(kRight);
    ASSERT_FALSE(HasFatalFailure());
    drag({100, 100}, {300, 250});
    drag(c.from, c.to);
    // The magnifier tells where the selection ended and its size; a drag step outside the
    // overlay leaves it as it was.
    class selectionSample* panel = selectionSample::OpenPanel();
    ASSERT_NE(panel, nullptr);
    if (QRect(QPoint(), kRight.size()).contains(c.to)) {
      EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("StaticText1"))->text(),
                QStringLiteral("%1 ,%2").arg(c.kept.left()).arg(c.kept.top()));
      EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("StaticText2"))->text(),
                QStringLiteral("%1, %2").arg(c.kept.width()).arg(c.kept.height()));
    }
    EXPECT_EQ(accept(), shownOn(kRight, c.kept));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// A new selection dragged from inside the overlay to beyond its edge, in every direction.
TEST_F(RegionOverlayInput, NewSelectionEndingOutsideTheOverlay) {
  const struct {
    const char* name;
    QPoint from, to;
    QRect kept;
  } cases[] = {
      {"rightwards onto the next screen", {700, 300}, {900, 350}, QRect(600, 300, 200, 50)},
      {"down below the screen", {100, 500}, {150, 650}, QRect(100, 450, 50, 150)},
      {"leftwards onto the main screen", {100, 300}, {-100, 200}, QRect(0, 200, 200, 100)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open(kRight);
    ASSERT_FALSE(HasFatalFailure());
    drag(c.from, c.to);
    EXPECT_EQ(accept(), shownOn(kRight, c.kept));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// The same selection, (100, 100) to (300, 250) on the screen, drawn from each of its corners: the
// rectangle then runs leftwards, upwards or both from where the press was. Whichever way it was
// drawn, a press inside moves it, each corner the user sees resizes it with the opposite corner
// staying put, and two quick presses inside accept it.
TEST_F(RegionOverlayInput, SelectionsDrawnInEveryDirectionMoveResizeAndAccept) {
  const struct {
    const char* name;
    QPoint from, to;
  } directions[] = {
      {"drawn down and right", {100, 100}, {300, 250}},
      {"drawn up and right", {100, 250}, {300, 100}},
      {"drawn down and left", {300, 100}, {100, 250}},
      {"drawn up and left", {300, 250}, {100, 100}},
  };
  enum class Then { Nothing, Drag, DoublePress };
  const struct {
    const char* name;
    Then then;
    QPoint from, to;
    QRect kept;  // on the 800 x 600 screen
  } gestures[] = {
      {"accepted by Return", Then::Nothing, {}, {}, QRect(100, 100, 200, 150)},
      {"moved by a press inside", Then::Drag, {200, 175}, {230, 195}, QRect(130, 120, 200, 150)},
      {"moved by a press just inside the top-left corner", Then::Drag, {106, 106}, {96, 116}, QRect(90, 110, 200, 150)},
      {"moved past the bottom-left corner of the screen", Then::Drag, {200, 175}, {-300, 900}, QRect(0, 450, 200, 150)},
      {"moved past the top-right corner of the screen", Then::Drag, {200, 175}, {1100, -400}, QRect(600, 0, 200, 150)},
      {"top-left corner dragged", Then::Drag, {100, 100}, {80, 70}, QRect(80, 70, 220, 180)},
      {"top-right corner dragged", Then::Drag, {300, 100}, {340, 80}, QRect(100, 80, 240, 170)},
      {"bottom-left corner dragged", Then::Drag, {100, 250}, {60, 290}, QRect(60, 100, 240, 190)},
      {"bottom-right corner dragged", Then::Drag, {300, 250}, {330, 270}, QRect(100, 100, 230, 170)},
      {"top edge's corner pulled past the bottom", Then::Drag, {300, 100}, {320, 300}, QRect(100, 250, 220, 50)},
      {"bottom-right corner pulled past the top-left", Then::Drag, {300, 250}, {50, 60}, QRect(50, 60, 50, 40)},
      // The corner goes on past the edge: the selection keeps the size dragged and moves back in.
      {"bottom-left corner dragged off the screen", Then::Drag, {100, 250}, {-20, 300}, QRect(0, 100, 320, 200)},
      {"top-right corner dragged off the screen", Then::Drag, {300, 100}, {820, -20}, QRect(80, 0, 720, 270)},
      {"accepted by two quick presses inside", Then::DoublePress, {200, 175}, {}, QRect(100, 100, 200, 150)},
  };
  for (const auto& d : directions) {
    for (const auto& g : gestures) {
      SCOPED_TRACE(std::string(d.name) + ", " + g.name);
      open(kRight);
      ASSERT_FALSE(HasFatalFailure());
      drag(d.from, d.to);
      const std::shared_ptr<FinalShot> shot = overlay->fs;
      if (g.then == Then::Drag) drag(g.from, g.to);
      if (g.then == Then::DoublePress) {
        clock.ticks += 100;
        SendMouse(overlay, QEvent::MouseButtonPress, g.from);
        SendMouse(overlay, QEvent::MouseButtonRelease, g.from);
        clock.ticks += 10;
        SendMouse(overlay, QEvent::MouseButtonPress, g.from);
        ASSERT_FALSE(overlay && overlay->isVisible()) << "two quick presses inside did not accept";
      }
      const QImage kept = g.then == Then::DoublePress ? shot->GetRawImage() : accept();
      const QImage want = shownOn(kRight, g.kept);
      EXPECT_TRUE(kept == want) << described(kept) << " instead of " << described(want);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
}

namespace {
// The mouse moved over the overlay with no button down.
void hover(QWidget* w, QPoint p) {
  QMouseEvent event(QEvent::MouseMove, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::NoButton, Qt::NoButton,
                    Qt::NoModifier);
  QApplication::sendEvent(w, &event);
}
}  // namespace

// The magnifier at every edge and corner of each screen, the one at the origin and the one right
// of it: the 15 x 15 pixels around the pointer, ten times enlarged, show the screen's own pixels
// and black wherever they lie past its edge (never the neighbouring screen's pixels). A pointer
// just past an edge leaves the panel as it was.
TEST_F(RegionOverlayInput, MagnifierAtEveryEdgeAndCornerOfEachScreen) {
  for (const QRect& screen : {kMain, kRight}) {
    const int right = screen.width() - 1, bottom = screen.height() - 1;
    const int midX = screen.width() / 2, midY = screen.height() / 2;
    const QPoint places[] = {{0, 0},     {midX, 0},      {right, 0},      {right, midY}, {right, bottom},
                             {midX, bottom}, {0, bottom}, {0, midY},       {6, 7},        {right - 7, bottom - 6},
                             {right - 6, 3}, {midX, midY}};
    open(screen);
    ASSERT_FALSE(HasFatalFailure());
    drag({20, 30}, {70, 50});
    for (const QPoint at : places) {
      SCOPED_TRACE(QStringLiteral("screen at %1,%2, pointer at %3,%4")
                       .arg(screen.x()).arg(screen.y()).arg(at.x()).arg(at.y()).toStdString());
      hover(overlay, at);
      class selectionSample* panel = selectionSample::OpenPanel();
      ASSERT_NE(panel, nullptr);
      const QImage& view = panel->View();
      ASSERT_EQ(view.size(), QSize(150, 150));
      int wrong = 0;
      QString first;
      for (int row = 0; row < 15; ++row)
        for (int col = 0; col < 15; ++col) {
          const QPoint source = at + QPoint(col - 7, row - 7);
          const bool onScreen = source.x() >= 0 && source.x() <= right && source.y() >= 0 && source.y() <= bottom;
          const QRgb want = onScreen ? FakeScreenGrabber::PatternAt(screen.x() + source.x(), screen.y() + source.y())
                                     : qRgb(0, 0, 0);
          // Each block's four corners.
          for (const QPoint p : {QPoint(0, 0), QPoint(9, 0), QPoint(0, 9), QPoint(9, 9)}) {
            const QRgb shown = view.pixel(col * 10 + p.x(), row * 10 + p.y());
            if ((shown & 0xffffff) == (want & 0xffffff)) continue;
            if (!wrong++)
              first = QStringLiteral("block %1,%2 shows %3 instead of %4")
                          .arg(col).arg(row).arg(shown & 0xffffff, 6, 16, QChar('0')).arg(want & 0xffffff, 6, 16, QChar('0'));
          }
        }
      EXPECT_EQ(wrong, 0) << first.toStdString();
      const QRgb under = FakeScreenGrabber::PatternAt(screen.x() + at.x(), screen.y() + at.y());
      const QString colour = panel->findChild<QLabel*>(QStringLiteral("StaticText3"))->text();
      EXPECT_EQ(colour, QStringLiteral("#%1%2%3 (%4,%5,%6)")
                            .arg(qRed(under), 2, 16, QChar('0')).arg(qGreen(under), 2, 16, QChar('0'))
                            .arg(qBlue(under), 2, 16, QChar('0')).toUpper()
                            .arg(qRed(under)).arg(qGreen(under)).arg(qBlue(under)));
      EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("StaticText1"))->text(), QStringLiteral("20 ,30"));
      EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("StaticText2"))->text(), QStringLiteral("50, 20"));

      // One pixel past the nearest edges: nothing changes.
      const QImage before = view.copy();
      for (const QPoint past : {QPoint(at.x() == 0 ? -1 : at.x() == right ? right + 1 : at.x(), at.y()),
                                QPoint(at.x(), at.y() == 0 ? -1 : at.y() == bottom ? bottom + 1 : at.y())}) {
        if (past == at) continue;
        hover(overlay, past);
        EXPECT_TRUE(panel->View() == before) << "past the edge at " << past.x() << "," << past.y();
        EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("StaticText3"))->text(), colour);
      }
    }
    overlay->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}
