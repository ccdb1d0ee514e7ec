#include "support/ProgramSession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QThread>

#include <gtest/gtest.h>

#include <X11/Xlib.h>

// The tools window of the real program on its own X server: shown by the invoke key, closed by
// Escape or by itself, its full-screen area, and what it puts on the screen for each theme.
namespace {
const char* const kTitle = "Vellicor Tools";
const QSize kThemeSize(500, 215);
// Centred on the 1280 x 1024 main screen; the half pixel of (1024 - 215) / 2 is dropped.
const QRect kCentred(390, 404, 500, 215);

QString themeFile(const QString& theme, const QString& file) {
  return QDir::cleanPath(QStringLiteral(VELLICOR_TEST_DATA "/../../resources/Themes/") + theme + "/" + file);
}

QImage readPicture(const QString& path) { return QImage(path).convertToFormat(QImage::Format_RGB32); }

// A desktop to tell from the theme: vertical bands of plain X windows over and around the place
// where the tools window opens. The server repaints their colour when something over them goes.
const unsigned kBands[] = {0xc03030, 0x30c030, 0x3030c0, 0xc0c030, 0x30c0c0, 0xc030c0};
void paintDesktop(XTestDriver& input) {
  input.fillRoot(QRect(0, 0, 1280, 1024), 0x203040);
  for (int i = 0; i < 11; ++i) {
    const QRect band(360 + i * 50, 380, 50, 270);
    input.createWindow(band, kBands[i % 6], QStringLiteral("Band %1").arg(i));
  }
}


// The about window has no title: it is the one mapped window with an empty name.
const QString kAboutTitle;

class ToolsWindowRun : public ::testing::Test {
protected:
  void start(QList<QPair<QByteArray, QByteArray>> prefs) {
    prefs.append(qMakePair(QByteArray("PPFunction"), QByteArray("0")));
    prefs.append(qMakePair(QByteArray("showcursor"), QByteArray("False")));
    s.setPrefs(prefs);
    ASSERT_TRUE(s.start()) << s.program->stderrText().constData();
    paintDesktop(*s.input);
    // Off the window's place, so no pointer motion keeps it alive and no help tag shows.
    s.input->moveTo(5, 5);
  }
  QRect showTools() {
    EXPECT_TRUE(s.tapUntilLogged("F8", "HandleKeyPress: 1"));
    return s.waitForWindow(kTitle);
  }
  // Clicks the full-screen area of the window at rect once it shows: its centre is the theme's
  // pixel, not the desktop's.
  bool clickScreenArea(const QRect& rect) {
    const QImage theme = readPicture(themeFile("Triangles", "Triangles.png"));
    const QPoint area(180 + 70, 14 + 57);  // "ButtonScreen" = 180, 14, 140, 114
    if (!VellicorProcess::waitFor([&] {
          return s.input->grabRoot(QRect(rect.topLeft() + area, QSize(1, 1))).pixel(0, 0) == theme.pixel(area);
        }))
      return false;
    s.input->click(rect.left() + area.x(), rect.top() + area.y());
    return true;
  }
  // The screen in rect once the browser has shown its newest shot: the same in two looks a
  // moment apart. A null picture when it keeps changing for 10 s.
  QImage settledScreen(const QRect& rect) {
    QImage last = s.input->grabRoot(rect);
    QImage settled;
    VellicorProcess::waitFor([&] {
      QThread::msleep(150);
      const QImage now = s.input->grabRoot(rect);
      if (now == last) settled = now;
      last = now;
      return !settled.isNull();
    });
    return settled;
  }
  ProgramSession s;
};
}  // namespace

TEST_F(ToolsWindowRun, InvokeKeyShowsItCentredAndEscapeAloneClosesIt) {
  start({});
  const QRect rect = showTools();
  EXPECT_EQ(rect, kCentred);
  EXPECT_EQ(s.countLog(" -- CaptureWindow.Open()"), 1);
  ASSERT_TRUE(s.waitForFocus(kTitle, 10000)) << s.input->focusedWindowName().toStdString();
  // Any other key leaves it open.
  s.input->tap("a");
  ASSERT_TRUE(s.waitForLog(" -- CaptureWindow.KeyDown()"));
  QThread::msleep(300);
  EXPECT_EQ(s.input->windowGeometry(kTitle), kCentred);
  s.input->tap("Escape");
  ASSERT_TRUE(s.waitForNoWindow(kTitle));
  EXPECT_EQ(s.countLog(" -- CaptureWindow.KeyDown()"), 2);
  EXPECT_EQ(s.countLog("state error"), 0);
  // Back in run state 0: the full-screen key acts again (a tap while the latch still holds the
  // last key is not acted on, a later one is).
  EXPECT_TRUE(s.tapUntilLogged("F7", "HandleKeyPress: 2"));
  EXPECT_TRUE(s.waitForCacheFiles(1));
  // And the invoke key opens a new window.
  EXPECT_EQ(showTools(), kCentred);
  EXPECT_EQ(s.countLog(" -- CaptureWindow.Open()"), 2);
}

TEST_F(ToolsWindowRun, ClosesItselfAfterTheFadeDelayUnlessTheMouseMovesOverItOrTheInvokeKeyIsHeld) {
  start({{"FadeDelay", "1"}});
  {  // Left alone it goes after about a second.
    ASSERT_FALSE(showTools().isNull());
    QElapsedTimer shown;
    shown.start();
    QThread::msleep(500);
    EXPECT_FALSE(s.input->windowGeometry(kTitle).isNull());
    EXPECT_TRUE(s.waitForNoWindow(kTitle, 4000)) << shown.elapsed() << " ms";
    EXPECT_EQ(s.countLog("Caller = Timer1"), 1);
  }
  {  // Moving the mouse over it restarts the countdown each time.
    QThread::msleep(200);
    const QRect rect = showTools();
    ASSERT_FALSE(rect.isNull());
    for (int i = 0; i < 12; ++i) {
      s.input->moveTo(rect.left() + 40 + 20 * (i % 2), rect.top() + 140);
      QThread::msleep(250);
    }
    EXPECT_FALSE(s.input->windowGeometry(kTitle).isNull()) << "closed while the mouse moved over it";
    EXPECT_EQ(s.countLog("Caller = Timer1"), 1);
    s.input->moveTo(5, 5);
    EXPECT_TRUE(s.waitForNoWindow(kTitle, 4000));
    EXPECT_EQ(s.countLog("Caller = Timer1"), 2);
  }
  {  // Each new press of the invoke key restarts the countdown.
    QThread::msleep(200);
    ASSERT_FALSE(showTools().isNull());
    QElapsedTimer shown;
    shown.start();
    while (shown.elapsed() < 1600) {
      QThread::msleep(500);
      ASSERT_TRUE(s.tapUntilLogged("F8", "HandleKeyPress: 1"));
    }
    EXPECT_FALSE(s.input->windowGeometry(kTitle).isNull()) << "closed while the invoke key was pressed again";
    EXPECT_EQ(s.countLog("Caller = Timer1"), 2);
    EXPECT_TRUE(s.waitForNoWindow(kTitle, 4000));
    EXPECT_EQ(s.countLog("Caller = Timer1"), 3);
  }
  {  // Held, the invoke key keeps it open past its delay; let go, it goes.
    const int shows = s.countLog("HandleKeyPress: 1");
    s.input->keyDown("F8");
    ASSERT_TRUE(s.waitForLog("HandleKeyPress: 1", shows + 1));
    ASSERT_FALSE(s.waitForWindow(kTitle).isNull());
    QThread::msleep(1600);
    const bool open = !s.input->windowGeometry(kTitle).isNull();
    s.input->keyUp("F8");
    EXPECT_TRUE(open) << "closed while the invoke key was held";
    EXPECT_TRUE(s.waitForNoWindow(kTitle, 4000));
    EXPECT_EQ(s.countLog("Caller = Timer1"), 4);
  }
}

// Under a window manager the window goes through it (and its frame) before it is gone from the
// screen; the shot waits for that.
TEST_F(ToolsWindowRun, UnderAWindowManagerTheScreenAreaShotHoldsNoPixelOfTheWindow) {
  ASSERT_TRUE(s.startWindowManager()) << s.windowManager->errors().constData();
  s.setPrefs({{"PPFunction", "0"}, {"showcursor", "False"}});
  ASSERT_TRUE(s.start()) << s.program->stderrText().constData();
  s.input->setRootBackground(0x406080);
  s.input->moveTo(5, 5);
  const QImage screen = s.input->grabRoot();
  const QRect rect = showTools();
  ASSERT_FALSE(rect.isNull());
  ASSERT_TRUE(clickScreenArea(rect));
  ASSERT_TRUE(s.waitForCacheFiles(1));
  const QImage shot = readPicture(s.cacheFolder() + "/" + s.cacheFiles().first());
  EXPECT_EQ(shot, screen);
}

// How a picture of the tools window's place compares with the screen before the window opened:
// the pixels where it shows the tools window's picture (the opaque part of its mask) and the
// screen before showed something else, and the pixels that differ from the screen before at all.
struct ToolsRemnant {
  int themePixels = 0;
  int changed = 0;
};
ToolsRemnant remnantOfTools(const QImage& place, const QImage& before, const QRect& skip = QRect()) {
  const QImage theme = readPicture(themeFile("Triangles", "Triangles.png"));
  const QImage mask = QImage(themeFile("Triangles", "Triangles-mask.png")).convertToFormat(QImage::Format_Grayscale8);
  const QImage shown = place.convertToFormat(QImage::Format_RGB32);
  const QImage earlier = before.convertToFormat(QImage::Format_RGB32);
  ToolsRemnant remnant;
  for (int y = 0; y < kThemeSize.height(); ++y) {
    for (int x = 0; x < kThemeSize.width(); ++x) {
      if (skip.contains(x, y)) continue;
      const QRgb pixel = shown.pixel(x, y) | 0xff000000u;
      const QRgb was = earlier.pixel(x, y) | 0xff000000u;
      if (pixel != was) ++remnant.changed;
      if (qGray(mask.pixel(x, y)) < 128 && pixel == theme.pixel(x, y) && was != pixel) ++remnant.themePixels;
    }
  }
  return remnant;
}

// Our own image browser under the tools window cannot repaint before the shot unless the shot
// lets it: the place the tools window left shows the browser, in the shot and in the Region
// area's frozen picture, each time.
TEST_F(ToolsWindowRun, UnderAWindowManagerAShotOverTheBrowserShowsTheBrowserWhereTheWindowStood) {
  ASSERT_TRUE(s.startWindowManager()) << s.windowManager->errors().constData();
  s.setPrefs({{"PPFunction", "1"}, {"showcursor", "False"}, {"dimscreen", "False"}});
  ASSERT_TRUE(s.start()) << s.program->stderrText().constData();
  s.input->setRootBackground(0x406080);
  s.input->moveTo(5, 5);
  ASSERT_TRUE(s.tapUntilLogged("F7", "HandleKeyPress: 2"));
  ASSERT_TRUE(s.waitForCacheFiles(1));
  QRect browser = s.waitForWindow("Preview");
  ASSERT_FALSE(browser.isNull());
  // Dragged by its title bar so that it lies under the whole place where the tools window opens.
  const QPoint target(kCentred.left() - 70, kCentred.top() - 80);
  const QPoint grip(browser.left() + 100, browser.top() - 8);
  s.input->moveTo(grip.x(), grip.y());
  s.input->buttonDown();
  for (int step = 1; step <= 10; ++step) {
    const QPoint at = grip + (target - browser.topLeft()) * step / 10;
    s.input->moveTo(at.x(), at.y());
    QThread::msleep(20);
  }
  s.input->buttonUp();
  ASSERT_TRUE(VellicorProcess::waitFor([&] {
    browser = s.input->windowGeometry("Preview");
    return browser.topLeft() == target;
  })) << browser.x() << ", " << browser.y();
  ASSERT_TRUE(browser.contains(kCentred)) << browser.width() << " x " << browser.height();
  s.input->moveTo(5, 5);

  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    const QImage before = settledScreen(kCentred);
    ASSERT_FALSE(before.isNull());
    const QStringList earlier = s.cacheFiles();
    const QRect rect = showTools();
    ASSERT_EQ(rect, kCentred);
    ASSERT_TRUE(clickScreenArea(rect));
    ASSERT_TRUE(s.waitForCacheFiles(earlier.size() + 1));
    QStringList added = s.cacheFiles();
    for (const QString& name : earlier) added.removeAll(name);
    ASSERT_EQ(added.size(), 1);
    const QImage shot = readPicture(s.cacheFolder() + "/" + added.first());
    ASSERT_EQ(shot.size(), QSize(1280, 1024));
    const ToolsRemnant remnant = remnantOfTools(shot.copy(rect), before);
    EXPECT_EQ(remnant.themePixels, 0) << "the shot holds the tools window";
    // The browser as it was, give or take what its focus changes.
    EXPECT_LT(remnant.changed, kThemeSize.width() * kThemeSize.height() / 20);
    s.input->moveTo(5, 5);
  }

  // The Region area: the overlay shows the frozen picture undimmed, with nothing selected.
  const QImage before = settledScreen(kCentred);
  ASSERT_FALSE(before.isNull());
  const QRect rect = showTools();
  ASSERT_EQ(rect, kCentred);
  const QImage theme = readPicture(themeFile("Triangles", "Triangles.png"));
  const QPoint area(20 + 70, 14 + 57);  // "ButtonRegion" = 20, 14, 140, 114
  ASSERT_TRUE(VellicorProcess::waitFor(
      [&] { return s.input->grabRoot(QRect(rect.topLeft() + area, QSize(1, 1))).pixel(0, 0) == theme.pixel(area); }));
  s.input->click(rect.left() + area.x(), rect.top() + area.y());
  ASSERT_TRUE(s.waitForOverlay());
  s.input->moveTo(5, 5);
  // The magnifier panel floats over the overlay; its place is left out.
  const QRect panel = s.waitForWindow("Sample").translated(-rect.topLeft());
  EXPECT_TRUE(VellicorProcess::waitFor([&] { return remnantOfTools(s.input->grabRoot(rect), before, panel).changed <
                                                    kThemeSize.width() * kThemeSize.height() / 20; }, 3000))
      << "the overlay does not show the browser as it was";
  EXPECT_EQ(remnantOfTools(s.input->grabRoot(rect), before, panel).themePixels, 0)
      << "the frozen picture holds the tools window";
  s.input->tap("Escape");
  EXPECT_TRUE(s.waitForNoWindow("Untitled"));
}

// With twice as many screen pixels as Qt's, the window is still centred on the screen.
TEST_F(ToolsWindowRun, OnAScaledScreenItOpensCentred) {
  s.setEnv("QT_SCALE_FACTOR", "2");
  start({});
  const QRect rect = showTools();
  ASSERT_FALSE(rect.isNull());
  EXPECT_EQ(rect.size(), kThemeSize * 2);
  // Half of an odd number of Qt's pixels is rounded: up to two screen pixels off on each axis.
  EXPECT_LE(qAbs(rect.center().x() - 640), 2) << rect.x();
  EXPECT_LE(qAbs(rect.center().y() - 512), 2) << rect.y();
}

TEST_F(ToolsWindowRun, FullScreenAreaTakesAShotWithoutTheWindow) {
  start({});
  const QRect rect = showTools();
  ASSERT_EQ(rect, kCentred);
  ASSERT_TRUE(clickScreenArea(rect));
  ASSERT_TRUE(s.waitForCacheFiles(1));
  EXPECT_TRUE(s.waitForNoWindow(kTitle));
  QThread::msleep(300);
  ASSERT_EQ(s.cacheFiles().size(), 1);
  EXPECT_EQ(s.countLog("state error"), 0);
  const QImage shot = readPicture(s.cacheFolder() + "/" + s.cacheFiles().first());
  ASSERT_EQ(shot.size(), QSize(1280, 1024));
  // Where the window was, the shot shows the desktop bands under it.
  const QImage screen = s.input->grabRoot();
  EXPECT_EQ(shot.copy(rect), screen.copy(rect));
  for (int i = 0; i < 10; ++i) {
    const QPoint p(rect.left() + 5 + i * 50, rect.top() + 100);
    EXPECT_EQ(shot.pixel(p), 0xff000000u | kBands[(p.x() - 360) / 50 % 6]) << "at " << p.x() << ", " << p.y();
  }
  // The run state is 0 again.
  EXPECT_TRUE(s.tapUntilLogged("F7", "HandleKeyPress: 2"));
  EXPECT_TRUE(s.waitForCacheFiles(2));
}

TEST_F(ToolsWindowRun, ControlWDoesNothingDuringARegionSelection) {
  start({{"FadeDelay", "9"}});
  auto controlW = [&] {
    s.input->keyDown("Control_L");
    s.input->tap("w");
    s.input->keyUp("Control_L");
    QThread::msleep(600);
  };
  // The about window, opened from its area, carries the menus: Control-W closes it.
  auto openAbout = [&] {
    const QRect rect = showTools();
    QThread::msleep(300);
    s.input->click(rect.left() + 90, rect.top() + 155);  // "ButtonAbout" = 20, 145, 140, 20
    const QRect about = s.waitForWindow(kAboutTitle);
    if (about.isNull()) return false;
    // No window manager gives it the focus; a click in it does.
    QThread::msleep(300);
    s.input->click(about.center().x(), about.center().y());
    return true;
  };
  ASSERT_TRUE(openAbout());
  QThread::msleep(300);
  controlW();
  ASSERT_TRUE(s.waitForNoWindow(kAboutTitle)) << "the shortcut does not reach the menus";
  // With it open again, a region selection ignores Control-W: neither the overlay nor the
  // window behind it closes.
  ASSERT_TRUE(openAbout());
  QThread::msleep(300);
  s.input->tap("F6");
  ASSERT_TRUE(s.waitForLog("HandleKeyPress: 3"));
  ASSERT_FALSE(s.waitForWindow("Untitled").isNull());
  QThread::msleep(300);
  controlW();
  EXPECT_EQ(s.countLog(" -- SuperSelection.Close()"), 0);
  EXPECT_FALSE(s.input->windowGeometry("Untitled").isNull());
  EXPECT_FALSE(s.input->windowGeometry(kAboutTitle).isNull());
  s.input->tap("Escape");
  EXPECT_TRUE(s.waitForLog(" -- SuperSelection.Close()"));
  EXPECT_TRUE(s.waitForNoWindow("Untitled"));
  EXPECT_FALSE(s.input->windowGeometry(kAboutTitle).isNull());
}

// The window shows the theme's picture where its mask is opaque and the desktop where it is clear.
TEST_F(ToolsWindowRun, EachThemeShowsItsPictureCutToItsMask) {
  const struct {
    const char* theme;
    const char* picture;
    const char* mask;
  } themes[] = {{"Triangles", "Triangles.png", "Triangles-mask.png"}, {"Ice", "Ice.png", "Ice-mask.png"}};
  for (const auto& t : themes) {
    SCOPED_TRACE(t.theme);
    ProgramSession run;
    run.setPrefs({{"theme", t.theme}, {"FadeDelay", "9"}});
    ASSERT_TRUE(run.start()) << run.program->stderrText().constData();
    paintDesktop(*run.input);
    run.input->moveTo(5, 5);
    const QImage desktop = run.input->grabRoot(kCentred);
    const QImage picture = readPicture(themeFile(t.theme, t.picture));
    const QImage mask = QImage(themeFile(t.theme, t.mask)).convertToFormat(QImage::Format_Grayscale8);
    ASSERT_EQ(picture.size(), kThemeSize);
    ASSERT_EQ(mask.size(), kThemeSize);

    run.input->tap("F8");
    ASSERT_EQ(run.waitForWindow(kTitle), kCentred);
    // Black in the mask is opaque, white is clear. The X shape keeps what is at least half
    // opaque, and shows it in the picture's own colours; the rest is the desktop.
    int kept = 0, cut = 0, wrongKept = 0, wrongCut = 0;
    QString firstWrong;
    auto compare = [&](const QImage& shown) {
      kept = cut = wrongKept = wrongCut = 0;
      firstWrong.clear();
      for (int y = 0; y < mask.height(); ++y) {
        for (int x = 0; x < mask.width(); ++x) {
          const bool inside = qGray(mask.pixel(x, y)) < 128;
          const QRgb want = inside ? picture.pixel(x, y) : desktop.pixel(x, y);
          (inside ? kept : cut)++;
          if (shown.pixel(x, y) == want) continue;
          (inside ? wrongKept : wrongCut)++;
          if (firstWrong.isEmpty())
            firstWrong = QStringLiteral("(%1, %2) mask %3: %4 instead of %5")
                             .arg(x)
                             .arg(y)
                             .arg(qGray(mask.pixel(x, y)))
                             .arg(shown.pixel(x, y), 6, 16)
                             .arg(want, 6, 16);
        }
      }
      return wrongKept == 0 && wrongCut == 0;
    };
    // Painting follows the mapping; give it a moment.
    VellicorProcess::waitFor([&] { return compare(run.input->grabRoot(kCentred)); }, 3000);
    EXPECT_GT(kept, kThemeSize.width() * kThemeSize.height() / 2);
    EXPECT_GT(cut, 0);
    EXPECT_EQ(wrongKept, 0) << firstWrong.toStdString();
    EXPECT_EQ(wrongCut, 0) << firstWrong.toStdString();
  }
}

namespace {
enum class AreaOutcome { Browser, WindowPick, Closed, FullScreenShot, StaysOpen, Quit };

struct AreaPress {
  const char* name;
  // Where the button goes down and where it comes up, from the window's top-left corner.
  QPoint press;
  QPoint release;
  AreaOutcome outcome;
};
}  // namespace

// The areas as a user works them: pressed and let go on the area, or dragged off it first. Only a
// release on the area that took the press runs its command.
TEST_F(ToolsWindowRun, EachAreaActsOnlyWhenReleasedOnIt) {
  start({{"FadeDelay", "9"}});
  const QImage theme = readPicture(themeFile("Triangles", "Triangles.png"));
  const QImage mask = QImage(themeFile("Triangles", "Triangles-mask.png")).convertToFormat(QImage::Format_Grayscale8);
  // Areas of the theme: region 20, 14, 140, 114; screen 180, 14, 140, 114; movie 340, 14, 140, 114;
  // preview 180, 145, 140, 20; objects 340, 145, 140, 20; close 20, 183, 140, 20; quit 340, 183, 140, 20.
  const QPoint screenArea(250, 71), closeArea(90, 193);
  const AreaPress rows[] = {
      {"preview", {250, 155}, {250, 155}, AreaOutcome::Browser},
      {"objects", {410, 155}, {410, 155}, AreaOutcome::WindowPick},
      {"close", closeArea, closeArea, AreaOutcome::Closed},
      {"screen, dragged off the window", screenArea, {250, 300}, AreaOutcome::StaysOpen},
      {"screen, dragged off the window to the left", screenArea, {-60, 71}, AreaOutcome::StaysOpen},
      {"screen, dragged onto the movie area", screenArea, {410, 71}, AreaOutcome::StaysOpen},
      {"screen, dragged just past its right edge", screenArea, {320, 71}, AreaOutcome::StaysOpen},
      {"the face between areas, dragged onto the screen area", {170, 71}, screenArea, AreaOutcome::StaysOpen},
      {"screen, moved to its far corner", {190, 20}, {319, 127}, AreaOutcome::FullScreenShot},
      {"quit", {410, 193}, {410, 193}, AreaOutcome::Quit},
  };
  for (const AreaPress& row : rows) {
    SCOPED_TRACE(row.name);
    // The press lands on the window only where its shape keeps the picture.
    ASSERT_LT(qGray(mask.pixel(row.press)), 128);
    const int closesBefore = s.countLog("Caller = StaticText2");
    const int shotsBefore = int(s.cacheFiles().size());
    const QRect rect = showTools();
    ASSERT_EQ(rect, kCentred);
    // Drawn, so it takes the press.
    ASSERT_TRUE(VellicorProcess::waitFor([&] {
      return s.input->grabRoot(QRect(rect.topLeft() + row.press, QSize(1, 1))).pixel(0, 0) == theme.pixel(row.press);
    }));
    const QPoint from = rect.topLeft() + row.press, to = rect.topLeft() + row.release;
    s.input->moveTo(from.x(), from.y());
    s.input->buttonDown();
    for (int step = 1; step <= 5; ++step) {
      const QPoint at = from + (to - from) * step / 5;
      s.input->moveTo(at.x(), at.y());
    }
    s.input->buttonUp();
    switch (row.outcome) {
      case AreaOutcome::Browser:
        ASSERT_FALSE(s.waitForWindow("Preview").isNull());
        EXPECT_TRUE(s.waitForNoWindow(kTitle));
        ASSERT_TRUE(s.input->closeWindow("Preview"));
        ASSERT_TRUE(s.waitForNoWindow("Preview"));
        break;
      case AreaOutcome::WindowPick:
        ASSERT_TRUE(VellicorProcess::waitFor([&] { return s.input->keyboardGrabbedByOther(); }));
        EXPECT_TRUE(s.waitForNoWindow(kTitle));
        s.input->tap("Escape");
        ASSERT_TRUE(VellicorProcess::waitFor([&] { return !s.input->keyboardGrabbedByOther(); }));
        break;
      case AreaOutcome::Closed:
        ASSERT_TRUE(s.waitForNoWindow(kTitle));
        EXPECT_EQ(s.countLog("Caller = StaticText2"), closesBefore + 1);
        break;
      case AreaOutcome::FullScreenShot:
        ASSERT_TRUE(s.waitForCacheFiles(shotsBefore + 1));
        EXPECT_TRUE(s.waitForNoWindow(kTitle));
        break;
      case AreaOutcome::StaysOpen:
        // Still there to take a click on its close area, which is the one thing that closed it.
        EXPECT_EQ(s.input->windowGeometry(kTitle), kCentred);
        s.input->click(rect.left() + closeArea.x(), rect.top() + closeArea.y());
        ASSERT_TRUE(s.waitForNoWindow(kTitle));
        EXPECT_EQ(s.countLog("Caller = StaticText2"), closesBefore + 1);
        EXPECT_FALSE(s.input->keyboardGrabbedByOther());
        break;
      case AreaOutcome::Quit:
        ASSERT_TRUE(s.program->waitForExit());
        EXPECT_EQ(s.program->exitCode(), 0);
        break;
    }
    if (row.outcome != AreaOutcome::FullScreenShot) {
      EXPECT_EQ(s.cacheFiles().size(), shotsBefore);
    }
    EXPECT_EQ(s.countLog("state error"), 0);
    s.input->moveTo(5, 5);
  }
}

// Centred on the main monitor, wherever XRandR puts it; a half pixel left over is dropped.
TEST(ToolsWindowScreens, OpensCentredOnTheMainMonitor) {
  const struct {
    const char* name;
    QSize screen;
    QVector<QRect> monitors;  // the main one first; none: the server's one screen
    QRect expected;
  } cases[] = {
      {"one small screen", {1024, 768}, {}, {262, 276, 500, 215}},
      {"main monitor lower right of a taller one", {1600, 1024},
       {QRect(600, 300, 1000, 724), QRect(0, 0, 600, 1024)}, {850, 554, 500, 215}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramSession s(c.screen.width(), c.screen.height());
    if (!c.monitors.isEmpty()) s.input->setMonitors(c.monitors);
    s.setPrefs({{"FadeDelay", "9"}});
    ASSERT_TRUE(s.start()) << s.program->stderrText().constData();
    s.input->moveTo(5, 5);
    EXPECT_EQ(s.tapUntilWindow("F8", kTitle), c.expected);
  }
}
