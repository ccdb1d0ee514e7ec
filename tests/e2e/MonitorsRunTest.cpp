#include "e2e/PlacePictures.h"
#include "support/MovieRunSteps.h"
#include "support/ProgramSession.h"

#include <QDir>
#include <QImage>
#include <QSet>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>

// The real program on two monitors side by side, the main one on the right, under a window
// manager: region shots on either monitor and across them, the screen chooser of the full-screen
// key, and the window pick. What is kept is compared with the root window's own pixels, and what
// stays on the monitors once a selection ends with the X window tree and the pixels.
namespace {
constexpr int kWidth = 1280;
constexpr int kHeight = 480;
// Root coordinates: the main monitor on the right, the other on the left. The main one is lower,
// so below it lies part of the root that no monitor shows.
const QRect kMainMonitor(640, 0, 640, 400);
const QRect kLeftMonitor(0, 0, 640, 480);

void paintScreen(XTestDriver& input) { PlacePictures::paintPlaces(input, kWidth, kHeight); }
using PlacePictures::drag;
using PlacePictures::samePicture;

class Monitors {
public:
  explicit Monitors(ProgramSession& s) : s_(s) {}
  // The shots written since the last call, in name order, read from the files.
  QList<QImage> newShots(int count) {
    QList<QImage> shots;
    if (!s_.waitForCacheFiles(known_.size() + count)) return shots;
    for (const QString& name : s_.cacheFiles()) {
      if (known_.contains(name)) continue;
      known_.insert(name);
      shots << QImage(s_.cacheFolder() + "/" + name, "PNG").convertToFormat(QImage::Format_RGB32);
    }
    return shots;
  }

private:
  ProgramSession& s_;
  QSet<QString> known_;
};

// The overlay shows the frozen screen undimmed inside the selection and its frame in black at
// frame; what lies under the magnifier panel is not looked at.
::testing::AssertionResult overlayShows(const QImage& shown, const QImage& screen, const QRect& inside,
                                        const QPoint& frame, const QRect& panel) {
  if (shown.pixel(frame) != qRgb(0, 0, 0))
    return ::testing::AssertionFailure() << "the frame at (" << frame.x() << ", " << frame.y() << ") is "
                                         << std::hex << shown.pixel(frame);
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x)
      if (!panel.contains(x, y) && shown.pixel(x, y) != screen.pixel(x, y))
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << std::hex << shown.pixel(x, y)
                                             << ", want " << screen.pixel(x, y);
  return ::testing::AssertionSuccess();
}

// A window going away leaves the root's plain background behind: each case paints afresh.
// F6 until a region shot's overlays hold the keyboard, one on each monitor: the magnifier panel's
// place, or an empty rectangle when any of it did not come.
QRect openOverlays(ProgramSession& s) {
  if (!s.tapUntilLogged("F6", "HandleKeyPress: 3") || !s.waitForOverlay()) return {};
  if (!VellicorProcess::waitFor([&] { return s.input->windowGeometries("Untitled").size() == 2; })) return {};
  return s.waitForWindow("Sample");
}

QImage freshScreen(ProgramSession& s) {
  paintScreen(*s.input);
  const QImage screen = s.input->grabRoot();
  EXPECT_NE(screen.pixel(kWidth - 1, kHeight - 2), screen.pixel(kWidth - 2, kHeight - 1));
  return screen;
}

// The test's window that the window pick shoots, once the window manager has framed it: the
// window's place, and its frame's.
struct Target {
  QRect window, frame;
};
Target showTarget(ProgramSession& s) {
  s.input->createWindow(QRect(150, 120, 240, 130), 0xffaa00, "Target");
  Target t;
  t.window = s.waitForWindow("Target");
  if (t.window.isNull()) return {};
  const bool framed = VellicorProcess::waitFor([&] {
    t.frame = s.input->windowFrameGeometry("Target");
    return t.frame.isValid() && t.frame.top() < t.window.top();
  });
  return framed ? t : Target{};
}

// Shift-F6 starts the window pick: success once the picker holds the keyboard.
::testing::AssertionResult startWindowPick(ProgramSession& s) {
  const int picks = s.countLog("HandleKeyPress: 5");
  s.input->keyDown("Shift_L");
  s.input->tap("F6");
  s.input->keyUp("Shift_L");
  if (!s.waitForLog("HandleKeyPress: 5", picks + 1)) return ::testing::AssertionFailure() << "no window pick started";
  if (!VellicorProcess::waitFor([&] { return s.input->keyboardGrabbedByOther(); }))
    return ::testing::AssertionFailure() << "the picker took no keyboard";
  return ::testing::AssertionSuccess();
}

// A click on the window manager's title bar picks the window inside the frame.
void clickTitleBar(ProgramSession& s, const Target& t) {
  s.input->click(t.window.center().x(), t.frame.top() + (t.window.top() - t.frame.top()) / 2);
}

// The program's windows out of the window manager's hands (region overlays, the magnifier panel),
// by their places on the root.
QList<QRect> overlaysOf(ProgramSession& s, const QString& name = QString()) {
  QList<QRect> places;
  for (const XTestDriver::TopLevel& top : s.input->topLevelsOf(s.program->pid()))
    if (top.overrideRedirect && (name.isNull() || top.name == name)) places << top.rect;
  return places;
}

QString describe(const QList<QRect>& places) {
  QStringList text;
  for (const QRect& r : places) text << QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
  return text.join(QStringLiteral("; "));
}

// The desktop shows on the monitor wherever no window of the window manager's stands (the
// program's dialogs and set-up window, a test's target window): every pixel is the painted
// screen's or the root's own background, which the server paints where a window went away. An
// overlay still there shows the frozen screen dimmed, which is neither.
::testing::AssertionResult desktopShows(ProgramSession& s, const QImage& screen, const QRect& monitor,
                                        unsigned background, const QList<QRect>& managed) {
  const QImage shown = s.input->grabRoot();
  for (int y = monitor.top(); y <= monitor.bottom(); ++y)
    for (int x = monitor.left(); x <= monitor.right(); ++x) {
      const QRgb pixel = shown.pixel(x, y);
      if (pixel == screen.pixel(x, y) || pixel == (0xff000000u | background)) continue;
      if (std::any_of(managed.begin(), managed.end(), [&](const QRect& r) { return r.contains(x, y); })) continue;
      return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is "
                                           << QString::number(pixel, 16).toStdString() << ", the screen's "
                                           << QString::number(screen.pixel(x, y), 16).toStdString();
    }
  return ::testing::AssertionSuccess();
}

// Region shots: the drag starts on one monitor's overlay and may end on the other monitor; the
// selection keeps the size dragged and is moved back onto the monitor where the press was.
// Qt hands a scaled window the mouse in whole pixels of its own, so there a drag from an odd
// screen pixel cannot be told from one from its neighbour: scaled, only even places are dragged.
void shootRegions(ProgramSession& s, Monitors& shots, bool scaled) {
  const struct {
    const char* name;
    QPoint from, to;  // root coordinates
    QRect shot;       // root coordinates of the pixels kept
    bool doublePress;  // accepted by two presses inside it, else by Return
  } regions[] = {
      {"on the left monitor, from an odd place", {101, 99}, {301, 250}, QRect(101, 99, 200, 151), false},
      {"on the left monitor", {100, 98}, {300, 250}, QRect(100, 98, 200, 152), true},
      {"on the main monitor", {700, 50}, {900, 200}, QRect(700, 50, 200, 150), true},
      {"from the left monitor onto the main one", {500, 100}, {800, 300}, QRect(340, 100, 300, 200), false},
      {"from the main monitor leftwards onto the left one", {1000, 200}, {400, 300}, QRect(640, 200, 600, 100), false},
      {"from the main monitor down below it", {900, 300}, {1000, 460}, QRect(900, 240, 100, 160), false},
  };
  for (const auto& c : regions) {
    if (scaled && (c.from.x() % 2 || c.from.y() % 2 || c.to.x() % 2 || c.to.y() % 2)) continue;
    SCOPED_TRACE(c.name);
    const QImage screen = freshScreen(s);
    // The magnifier shows the pixel under the pointer in the middle of its 15 x 15 view, which
    // lies 18 pixels down in the panel, each pixel ten times enlarged.
    const QRect panel = openOverlays(s);
    ASSERT_FALSE(panel.isNull());
    const int ratio = panel.width() / 150;
    const QRect middle(panel.topLeft() + QPoint(70, 18 + 70) * ratio, QSize(10, 10) * ratio);
    s.input->moveTo(c.from.x() + 3, c.from.y());
    s.input->moveTo(c.from.x(), c.from.y());
    EXPECT_TRUE(VellicorProcess::waitFor([&] {
      const QImage shown = s.input->grabRoot(middle);
      return shown.pixel(0, 0) == screen.pixel(c.from) && shown.pixel(middle.width() - 1, middle.height() - 1) == screen.pixel(c.from);
    }, 5000)) << "the magnifier's middle is " << std::hex << s.input->grabRoot(middle).pixel(0, 0) << ", not " << screen.pixel(c.from);
    drag(*s.input, c.from, c.to);
    // The overlay shows the selection undimmed (but for the handles on its corners) inside a
    // black frame just outside it; the panel may lie over part of it.
    const QRect inside = c.shot.adjusted(4, 4, -5, -5);
    const QRect monitor = kLeftMonitor.contains(c.from) ? kLeftMonitor : kMainMonitor;
    QPoint frame;
    for (const QPoint p : {QPoint(c.shot.center().x(), c.shot.top() - 1), QPoint(c.shot.center().x(), c.shot.bottom() + 1),
                           QPoint(c.shot.left() - 1, c.shot.center().y()), QPoint(c.shot.right() + 1, c.shot.center().y())})
      if (frame.isNull() && monitor.contains(p) && !panel.contains(p)) frame = p;
    ASSERT_FALSE(frame.isNull());
    EXPECT_TRUE(VellicorProcess::waitFor([&] { return overlayShows(s.input->grabRoot(), screen, inside, frame, panel); }, 5000))
        << overlayShows(s.input->grabRoot(), screen, inside, frame, panel).message();
    const int closed = s.countLog(" -- SuperSelection.Close()");
    if (c.doublePress) {
      // Past the double-press time of the drag's own press.
      QThread::msleep(600);
      const QPoint centre = c.shot.center();
      s.input->doubleClick(centre.x(), centre.y());
    } else {
      s.input->tap("Return");
    }
    ASSERT_TRUE(s.waitForLog(" -- SuperSelection.Close()", closed + 1));
    const QList<QImage> got = shots.newShots(1);
    ASSERT_EQ(got.size(), 1);
    EXPECT_TRUE(samePicture(got.first(), screen.copy(c.shot)));
    ASSERT_TRUE(s.waitForNoWindow("Untitled"));
  }
}
}  // namespace

TEST(MonitorsRun, ShotsOnTwoMonitorsHoldWhatEachShowed) {
  ProgramSession s(kWidth, kHeight);
  s.input->setMonitors({kMainMonitor, kLeftMonitor});
  ASSERT_TRUE(s.startWindowManager()) << s.windowManager->errors().constData();
  s.setPrefs({{"PPFunction", "0"}, {"showcursor", "False"}});
  ASSERT_TRUE(s.start()) << s.program->stderrText().constData();
  Monitors shots(s);
  shootRegions(s, shots, false);
  if (::testing::Test::HasFatalFailure()) return;

  // The full-screen key opens the chooser: "Screen 1" is the main monitor, "Screen 2" the left.
  {
    SCOPED_TRACE("chooser, the second row by the keyboard, Save Selected by the mouse");
    const QImage screen = freshScreen(s);
    ASSERT_FALSE(s.tapUntilWindow("F7", "Capture Screens").isNull());
    ASSERT_TRUE(s.waitForFocus("Capture Screens"));
    // Where it stands once it has the keys, framed and placed.
    const QRect chooser = s.input->windowGeometry("Capture Screens");
    s.input->tap("Down");
    // Save Selected, laid out at (273, 223), 107 x 20.
    s.input->click(chooser.x() + 273 + 50, chooser.y() + 223 + 10);
    const QList<QImage> got = shots.newShots(1);
    ASSERT_EQ(got.size(), 1);
    EXPECT_TRUE(samePicture(got.first(), screen.copy(kLeftMonitor)));
    ASSERT_TRUE(s.waitForNoWindow("Capture Screens"));
  }
  {
    SCOPED_TRACE("chooser, Return saves all, in screen order");
    const QImage screen = freshScreen(s);
    ASSERT_FALSE(s.tapUntilWindow("F7", "Capture Screens").isNull());
    ASSERT_TRUE(s.waitForFocus("Capture Screens"));
    s.input->tap("Return");
    const QList<QImage> got = shots.newShots(2);
    ASSERT_EQ(got.size(), 2);
    EXPECT_TRUE(samePicture(got[0], screen.copy(kMainMonitor)));
    EXPECT_TRUE(samePicture(got[1], screen.copy(kLeftMonitor)));
    ASSERT_TRUE(s.waitForNoWindow("Capture Screens"));
  }

  // The window pick: a click on the window manager's title bar shoots the window inside the frame,
  // at its place on the root. The window manager puts it on the main monitor, whose corner is not
  // the root's.
  {
    SCOPED_TRACE("window pick");
    const Target target = showTarget(s);
    ASSERT_FALSE(target.frame.isNull());
    ASSERT_TRUE(kMainMonitor.contains(target.frame)) << target.frame.x() << "," << target.frame.y();
    const QImage screen = freshScreen(s);
    ASSERT_TRUE(startWindowPick(s));
    clickTitleBar(s, target);
    const QList<QImage> got = shots.newShots(1);
    ASSERT_EQ(got.size(), 1);
    EXPECT_TRUE(samePicture(got.first(), screen.copy(target.window)));
    EXPECT_EQ(got.first().pixel(0, 0), 0xffffaa00u);
  }
  ASSERT_TRUE(s.quit());
}

// Whatever ends a selection, no overlay of the program stays on either monitor: not while the
// shot's export dialog runs its own event loop, not once it has gone. Checked on the X window
// tree and on the screen's pixels.
namespace {
class OverlaysGone {
public:
  static constexpr unsigned kBackground = 0x3c5a78;

  explicit OverlaysGone(ProgramSession& s) : s_(s) {}

  // The frames of the windows the window manager holds: the test's target and the program's.
  QList<QRect> managed() {
    QList<QRect> frames;
    const QRect target = s_.input->windowFrameGeometry(QStringLiteral("Target"));
    if (!target.isNull()) frames << target;
    for (const XTestDriver::TopLevel& top : s_.input->topLevelsOf(s_.program->pid()))
      if (!top.overrideRedirect) frames << top.rect;
    return frames;
  }

  // No overlay of the program on the root, and both monitors show the desktop, within a few seconds.
  ::testing::AssertionResult noneStays(const QImage& screen) {
    if (!VellicorProcess::waitFor([&] { return overlaysOf(s_).isEmpty(); }, 3000))
      return ::testing::AssertionFailure() << "overlays stay at " << describe(overlaysOf(s_)).toStdString();
    for (const QRect& monitor : {kMainMonitor, kLeftMonitor}) {
      ::testing::AssertionResult shows = ::testing::AssertionSuccess();
      VellicorProcess::waitFor([&] { return bool(shows = desktopShows(s_, screen, monitor, kBackground, managed())); }, 3000);
      if (!shows) return shows << " on the monitor at " << monitor.x() << "," << monitor.y();
    }
    return ::testing::AssertionSuccess();
  }

  // An accepted shot opens the export dialog: the overlays are gone while it asks, and after
  // Escape has cancelled it nothing of the program stays mapped.
  void throughTheExportDialog(const QImage& screen) {
    ASSERT_FALSE(s_.waitForWindow(QStringLiteral("Save As")).isNull()) << s_.input->mappedWindowNames().join(", ").toStdString();
    EXPECT_TRUE(noneStays(screen));
    ASSERT_TRUE(s_.waitForFocus(QStringLiteral("Save As")));
    s_.input->tap("Escape");
    ASSERT_TRUE(s_.waitForNoWindow(QStringLiteral("Save As")));
  }

  ::testing::AssertionResult nothingMapped() {
    if (VellicorProcess::waitFor([&] { return s_.input->topLevelsOf(s_.program->pid()).isEmpty(); }, 3000))
      return ::testing::AssertionSuccess();
    QStringList names;
    for (const XTestDriver::TopLevel& top : s_.input->topLevelsOf(s_.program->pid())) names << top.name;
    return ::testing::AssertionFailure() << "still mapped: " << names.join(", ").toStdString();
  }

private:
  ProgramSession& s_;
};
}  // namespace

TEST(MonitorsRun, NoOverlayStaysOnEitherMonitorOnceASelectionEnds) {
  ProgramSession s(kWidth, kHeight);
  s.input->setMonitors({kMainMonitor, kLeftMonitor});
  ASSERT_TRUE(s.startWindowManager()) << s.windowManager->errors().constData();
  // Each accepted shot opens the export dialog, whose event loop runs inside the acceptance. It
  // opens in the home folder, a temporary one.
  const QString home = s.xdg.root() + "/home";
  QDir().mkpath(home);
  s.setEnv("HOME", home);
  s.setPrefs({{"PPFunction", "3"}, {"showcursor", "False"}});
  ASSERT_TRUE(s.start()) << s.program->stderrText().constData();
  s.input->setRootBackground(OverlaysGone::kBackground);
  OverlaysGone gone(s);

  enum class End { DoublePress, Return, Escape };
  const struct {
    const char* name;
    QPoint from, to;  // no drag when from is null; the pointer then rests at to
    End end;
  } regions[] = {
      {"a region on the left monitor accepted by a double press", {100, 98}, {300, 250}, End::DoublePress},
      {"a region on the main monitor accepted by Return", {700, 50}, {900, 200}, End::Return},
      {"a region on the left monitor dismissed by Escape", {100, 98}, {300, 250}, End::Escape},
      {"Escape on the main monitor before any drag", {}, {900, 100}, End::Escape},
      {"a region on the main monitor accepted by a double press", {800, 100}, {1000, 300}, End::DoublePress},
  };
  for (const auto& c : regions) {
    SCOPED_TRACE(c.name);
    const QImage screen = freshScreen(s);
    const int closed = s.countLog(" -- SuperSelection.Close()");
    ASSERT_TRUE(s.tapUntilLogged("F6", "HandleKeyPress: 3"));
    ASSERT_TRUE(s.waitForOverlay());
    // One overlay on each monitor, covering it exactly.
    ASSERT_TRUE(VellicorProcess::waitFor([&] {
      const QList<QRect> overlays = overlaysOf(s, QStringLiteral("Untitled"));
      return overlays.size() == 2 && overlays.contains(kMainMonitor) && overlays.contains(kLeftMonitor);
    })) << describe(overlaysOf(s)).toStdString();
    if (c.from.isNull())
      s.input->moveTo(c.to.x(), c.to.y());
    else
      drag(*s.input, c.from, c.to);
    const QPoint centre = QRect(c.from, c.to).center();
    switch (c.end) {
      case End::DoublePress:
        // Past the double-press time of the drag's own press.
        QThread::msleep(600);
        s.input->doubleClick(centre.x(), centre.y());
        break;
      case End::Return: s.input->tap("Return"); break;
      case End::Escape: s.input->tap("Escape"); break;
    }
    if (c.end != End::Escape) gone.throughTheExportDialog(screen);
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(s.waitForLog(" -- SuperSelection.Close()", closed + 1));
    EXPECT_TRUE(gone.noneStays(screen));
    EXPECT_TRUE(gone.nothingMapped());
    EXPECT_FALSE(s.input->keyboardGrabbedByOther());
  }

  // The window pick takes no overlay: while it waits for the click, and once the picked window's
  // shot is asked about, both monitors show the desktop. Escape ends a pick too.
  const Target target = showTarget(s);
  ASSERT_FALSE(target.frame.isNull());
  for (const bool cancelled : {false, true}) {
    SCOPED_TRACE(cancelled ? "window pick ended by Escape" : "window pick");
    const QImage screen = freshScreen(s);
    ASSERT_TRUE(startWindowPick(s));
    EXPECT_TRUE(gone.noneStays(screen));
    if (cancelled) {
      s.input->tap("Escape");
    } else {
      clickTitleBar(s, target);
      gone.throughTheExportDialog(screen);
      if (::testing::Test::HasFatalFailure()) return;
    }
    EXPECT_TRUE(VellicorProcess::waitFor([&] {
      return !s.input->keyboardGrabbedByOther() && !s.input->pointerGrabbedByOther();
    }, 5000));
    EXPECT_TRUE(gone.noneStays(screen));
    EXPECT_TRUE(gone.nothingMapped());
  }

  // The movie region is chosen on the main monitor alone; once accepted or dismissed, the set-up
  // window comes back and no overlay stays.
  using namespace MovieRunSteps;
  QRect setup = openMovieSetup(s);
  ASSERT_FALSE(setup.isNull());
  for (const End end : {End::Return, End::Escape}) {
    SCOPED_TRACE(end == End::Return ? "movie region accepted by Return" : "movie region dismissed by Escape");
    const QImage screen = freshScreen(s);
    const int closed = s.countLog(" -- SuperSelection.Close()");
    QThread::msleep(200);
    click(s, setup, kSetupHeight, kSelectRegion);
    ASSERT_TRUE(s.waitForOverlay());
    ASSERT_TRUE(VellicorProcess::waitFor([&] { return overlaysOf(s, QStringLiteral("Untitled")) == QList<QRect>{kMainMonitor}; }))
        << describe(overlaysOf(s)).toStdString();
    EXPECT_TRUE(desktopShows(s, screen, kLeftMonitor, OverlaysGone::kBackground, gone.managed()));
    drag(*s.input, {700, 50}, {900, 200});
    s.input->tap(end == End::Return ? "Return" : "Escape");
    ASSERT_TRUE(s.waitForLog(" -- SuperSelection.Close()", closed + 1));
    setup = s.waitForWindow(QStringLiteral("Movie Capture"));
    ASSERT_FALSE(setup.isNull());
    EXPECT_TRUE(gone.noneStays(screen));
    ASSERT_TRUE(s.waitForFocus(QStringLiteral("Movie Capture")));
  }
  // Its close box.
  ASSERT_TRUE(s.input->closeWindow(QStringLiteral("Movie Capture")));
  ASSERT_TRUE(s.waitForNoWindow(QStringLiteral("Movie Capture")));
  EXPECT_TRUE(gone.nothingMapped());
  ASSERT_TRUE(s.quit());
}

// Qt's pixels are two screen pixels each: the overlays still lie on their monitors and a drag
// keeps exactly the screen pixels under it, an odd place included.
TEST(MonitorsRun, RegionShotsOnTwoScaledMonitors) {
  ProgramSession s(kWidth, kHeight);
  s.input->setMonitors({kMainMonitor, kLeftMonitor});
  s.setEnv("QT_SCALE_FACTOR", "2");
  s.setPrefs({{"PPFunction", "0"}, {"showcursor", "False"}});
  ASSERT_TRUE(s.start()) << s.program->stderrText().constData();
  Monitors shots(s);
  shootRegions(s, shots, true);
}

// The magnifier with the pointer at every edge and corner of each monitor: its 15 x 15 view, each
// pixel ten times enlarged, shows what that monitor showed there and black wherever the view
// reaches past the monitor's edge, whether the root goes on there with the other monitor or with
// nothing.
TEST(MonitorsRun, MagnifierAtEveryEdgeAndCornerOfEachMonitor) {
  ProgramSession s(kWidth, kHeight);
  s.input->setMonitors({kMainMonitor, kLeftMonitor});
  s.setPrefs({{"PPFunction", "0"}, {"showcursor", "False"}});
  ASSERT_TRUE(s.start()) << s.program->stderrText().constData();
  const QImage screen = freshScreen(s);
  const QRect panel = openOverlays(s);
  ASSERT_FALSE(panel.isNull());
  const int ratio = panel.width() / 150;
  const QRect view(panel.topLeft() + QPoint(0, 18) * ratio, QSize(150, 150) * ratio);
  for (const QRect& monitor : {kLeftMonitor, kMainMonitor}) {
    const int l = monitor.left(), t = monitor.top(), r = monitor.right(), b = monitor.bottom();
    const QPoint places[] = {{l, t}, {monitor.center().x(), t}, {r, t}, {r, monitor.center().y()}, {r, b},
                             {monitor.center().x(), b}, {l, b}, {l, monitor.center().y()}, {r - 3, b - 5}};
    for (const QPoint at : places) {
      SCOPED_TRACE(QStringLiteral("pointer at %1,%2").arg(at.x()).arg(at.y()).toStdString());
      // What each block of the view should show, and the first that does not.
      auto firstWrong = [&](const QImage& shown) -> QString {
        for (int row = 0; row < 15; ++row)
          for (int col = 0; col < 15; ++col) {
            const QPoint source = at + QPoint(col - 7, row - 7);
            const QRgb want = monitor.contains(source) ? screen.pixel(source) : qRgb(0, 0, 0);
            const QRgb got = shown.pixel((QPoint(col * 10, row * 10) + QPoint(5, 5)) * ratio);
            if ((got & 0xffffff) != (want & 0xffffff))
              return QStringLiteral("block %1,%2 (%3,%4) shows %5, not %6")
                  .arg(col).arg(row).arg(source.x()).arg(source.y())
                  .arg(got & 0xffffff, 6, 16, QChar('0')).arg(want & 0xffffff, 6, 16, QChar('0'));
          }
        return QString();
      };
      s.input->moveTo(at.x(), at.y());
      QString wrong;
      EXPECT_TRUE(VellicorProcess::waitFor([&] { return (wrong = firstWrong(s.input->grabRoot(view))).isEmpty(); }, 5000))
          << wrong.toStdString();
    }
  }
  s.input->tap("Escape");
  ASSERT_TRUE(s.waitForLog(" -- SuperSelection.Close()"));
  EXPECT_TRUE(s.quit());
}
