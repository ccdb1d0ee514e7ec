#include "e2e/BrowserRunFixture.h"
#include "support/MovieRunSteps.h"
#include "support/ProgramSession.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <functional>

// Every window of the program under openbox, as a table: its size, where it opens, and what its
// frame offers. The program asks through _MOTIF_WM_HINTS (which buttons to draw, what the window
// manager may do); openbox answers in _NET_WM_ALLOWED_ACTIONS. Openbox keeps a minimise button and
// a close button on every framed window whatever the hints say, so those two are read from the
// hints alone; resizing and maximising it takes away from a window of a fixed size.
namespace {
const QRect kScreen(0, 0, 1280, 1024);

// Motif's bits: the flags say which fields count; then the functions and the decorations.
constexpr long kHasFunctions = 1, kHasDecorations = 2;
constexpr long kFuncAll = 1, kFuncResize = 2, kFuncMinimise = 8, kFuncMaximise = 16, kFuncClose = 32;
constexpr long kDecorTitle = 8, kDecorMinimise = 32, kDecorMaximise = 64;

// Centred: the frame round the window centred on the main screen. CentredBody: centred by the
// window's own size on the first screen, as the about, welcome and crash windows are placed.
enum class Place { Centred, CentredBody, Anywhere };
enum Has { No, Yes, Unsaid };

struct Expected {
  const char* what;
  QString title;
  QSize size;       // the content's; the window may be taller by its menu bar, and a toolbar
  int above = 0;    // at most this much taller (a menu bar, a toolbar)
  Place place = Place::Anywhere;
  bool framed = true;
  bool resizable = false;
  Has minimise = No, maximise = No, close = Yes;
  QRect screen = kScreen;  // the main screen, that Centred is on
};

struct Seen {
  QRect window, frame;
  QList<long> hints;
  QStringList actions;
};

std::string describe(const Seen& s) {
  QString text = QStringLiteral("window %1,%2 %3x%4, frame %5,%6 %7x%8, hints")
                     .arg(s.window.x())
                     .arg(s.window.y())
                     .arg(s.window.width())
                     .arg(s.window.height())
                     .arg(s.frame.x())
                     .arg(s.frame.y())
                     .arg(s.frame.width())
                     .arg(s.frame.height());
  for (long h : s.hints) text += QStringLiteral(" 0x%1").arg(h, 0, 16);
  text += QStringLiteral(", allowed ") + s.actions.join(' ').remove(QStringLiteral("_NET_WM_ACTION_"));
  return text.toStdString();
}

void check(const Expected& e, const Seen& s) {
  SCOPED_TRACE(std::string(e.what) + ": " + describe(s));
  ASSERT_FALSE(s.window.isNull()) << "not shown";
  if (!e.size.isEmpty()) {
    EXPECT_EQ(s.window.width(), e.size.width());
    EXPECT_GE(s.window.height(), e.size.height());
    EXPECT_LE(s.window.height(), e.size.height() + e.above);
  }
  if (e.place == Place::Centred) {
    // Within a pixel: an odd difference cannot be halved.
    EXPECT_LE(qAbs(s.frame.center().x() - e.screen.center().x()), 1);
    EXPECT_LE(qAbs(s.frame.center().y() - e.screen.center().y()), 1);
  }
  if (e.place == Place::CentredBody) {
    // Placed by the window's own size, the frame added once shown: half a title bar low.
    EXPECT_LE(qAbs(s.frame.center().x() - e.screen.center().x()), 2);
    EXPECT_LE(qAbs(s.frame.center().y() - e.screen.center().y()), 12);
  }
  EXPECT_TRUE(kScreen.contains(s.frame)) << "not wholly on the screen";
  const long flags = s.hints.value(0), functions = s.hints.value(1), decorations = s.hints.value(2);
  const auto has = [&](const char* action) { return s.actions.contains(QLatin1String(action)); };
  if (!e.framed) {
    EXPECT_TRUE((flags & kHasDecorations) && decorations == 0) << "a frameless window asks for a frame";
    EXPECT_FALSE(has("_NET_WM_ACTION_RESIZE")) << "openbox may resize it";
    EXPECT_FALSE(has("_NET_WM_ACTION_MAXIMIZE_HORZ") || has("_NET_WM_ACTION_MAXIMIZE_VERT")) << "openbox may maximise it";
    return;
  }
  // A window with no button at all says so by its functions alone (the frame it leaves to the
  // window manager); one with buttons names its decorations.
  ASSERT_TRUE(flags & (kHasDecorations | kHasFunctions)) << "nothing asked of the frame";
  const bool decorationsSaid = flags & kHasDecorations;
  if (decorationsSaid) { EXPECT_TRUE(decorations & kDecorTitle) << "no title bar"; }
  const bool allFunctions = !(flags & kHasFunctions) || (functions & kFuncAll);
  const auto function = [&](long bit) { return allFunctions || (functions & bit); };
  if (e.minimise != Unsaid) {
    if (decorationsSaid) { EXPECT_EQ(bool(decorations & kDecorMinimise), e.minimise == Yes) << "minimise button"; }
    EXPECT_EQ(function(kFuncMinimise), e.minimise == Yes) << "minimising";
  }
  if (e.maximise != Unsaid) {
    if (decorationsSaid) { EXPECT_EQ(bool(decorations & kDecorMaximise), e.maximise == Yes) << "maximise button"; }
    EXPECT_EQ(function(kFuncMaximise), e.maximise == Yes) << "maximising";
    EXPECT_EQ(has("_NET_WM_ACTION_MAXIMIZE_HORZ") && has("_NET_WM_ACTION_MAXIMIZE_VERT"), e.maximise == Yes)
        << "openbox's maximising";
  }
  if (e.close != Unsaid) { EXPECT_EQ(function(kFuncClose), e.close == Yes) << "close box"; }
  EXPECT_EQ(function(kFuncResize) && has("_NET_WM_ACTION_RESIZE"), e.resizable) << "resizing";
}

class WindowFramesRun : public BrowserRunFixture {
protected:
  Seen look(const QString& title) {
    Seen seen;
    seen.window = s.waitForWindow(title, 10000);
    if (seen.window.isNull()) return seen;
    // Read once the window manager has framed it and put it where it stays.
    VellicorProcess::waitFor(
        [&] {
          const QRect frame = s.input->windowFrameGeometry(title);
          const QStringList actions = s.input->allowedActions(title);
          const bool settled = !actions.isEmpty() && frame == seen.frame && !frame.isNull();
          seen.frame = frame;
          return settled && s.input->windowGeometry(title) == seen.window;
        },
        2000);
    seen.window = s.input->windowGeometry(title);
    seen.hints = s.input->motifHints(title);
    seen.actions = s.input->allowedActions(title);
    return seen;
  }

  void ctrl(const char* key) {
    s.input->keyDown("Control_L");
    s.input->tap(key);
    s.input->keyUp("Control_L");
  }
};

// The windows one session opens as a user goes through the program, each closed after it is read.
TEST_F(WindowFramesRun, EveryWindowHasTheSizePlaceAndFrameItIsMadeWith) {
  // A crash before the last one left its log: the crash reporter comes up with the welcome window.
  QFile log(s.xdg.supportFolder() + "/crash.log");
  ASSERT_TRUE(log.open(QIODevice::WriteOnly));
  log.write("Initializing: LoadPrefs\n");
  log.close();
  s.setPrefs({{"PPFunction", "1"}, {"showcursor", "False"}, {"ShowSplash", "True"}, {"warndelete", "True"},
              {"PPCopyToClipboard", "False"}, {"FadeDelay", "9"}, {"MovieFollowMouse", "False"},
              // A movie region of 200 x 150 at (100, 100), as four 16-bit numbers, high byte first.
              {"movieregion", QByteArray::fromHex("0064006400c80096")}});
  // Another program's window in the middle of the screen: openbox places a window that asks for
  // no place of its own away from it, so only a window placed there on purpose stands centred.
  s.input->createWindow(QRect(490, 412, 300, 200), 0x808080, QStringLiteral("Occupant"));
  ASSERT_FALSE(s.waitForWindow(QStringLiteral("Occupant")).isNull());
  ASSERT_TRUE(s.start()) << s.program->stderrText().constData();
  s.input->moveTo(5, 5);
  QList<QPair<Expected, Seen>> rows;
  const auto read = [&](const Expected& e) {
    rows.append({e, look(e.title)});
    return rows.last().second.window;
  };
  const auto closeAndWait = [&](const QString& title) {
    SCOPED_TRACE("closing \"" + title.toStdString() + '"');
    ASSERT_TRUE(s.input->closeWindow(title));
    ASSERT_TRUE(VellicorProcess::waitFor(
        [&] { return s.input->wmState(title) == XTestDriver::WmState::Missing; }, 5000));
  };

  read({"crash reporter", "Report Crash", {486, 323}, 40, Place::CentredBody, true, false, Yes, No, Yes});
  read({"welcome window", "First Run", {450, 250}, 40, Place::CentredBody, true, true, Yes, Yes, Yes});
  closeAndWait("Report Crash");
  closeAndWait("First Run");

  // The browser with a new shot, and the windows it opens.
  s.input->fillRoot(kScreen, 0x305070);
  ASSERT_TRUE(s.tapUntilLogged("F7", "HandleKeyPress: 2"));
  ASSERT_TRUE(s.waitForCacheFiles(1));
  QRect browser = read({"image browser", "Preview", {}, 0, Place::Anywhere, true, true, Yes, Yes, Yes});
  ASSERT_FALSE(browser.isNull());
  ASSERT_TRUE(VellicorProcess::waitFor([&] { return showsColour(*s.input, browser.adjusted(126, 0, 0, 0), 0x305070); }));
  const QPoint preview = browser.topLeft() + QPoint(126 + (browser.width() - 126) / 2, browser.height() / 2);
  s.input->click(preview.x(), preview.y(), 3);
  ASSERT_TRUE(VellicorProcess::waitFor([&] { return s.input->openMenus() > 0; }, 5000));
  s.input->click(preview.x() + 30, preview.y() + 12);  // Info..., the menu's first row
  read({"picture settings", "Picture Settings", {342, 338}, 0, Place::Centred});
  closeAndWait("Picture Settings");

  s.input->fillRoot(kScreen, 0x703050);
  ASSERT_TRUE(s.tapUntilLogged("F7", "HandleKeyPress: 2"));
  ASSERT_TRUE(s.waitForCacheFiles(2));
  browser = s.waitForWindow("Preview");
  const QPoint first = thumbnail(browser, 0x305070);
  ASSERT_FALSE(first.isNull());
  s.input->keyDown("Shift_L");
  s.input->click(first.x(), first.y());
  s.input->keyUp("Shift_L");
  ASSERT_TRUE(s.waitForFocus("Preview"));
  ctrl("s");
  read({"batch export", "Save Multiple Images", {345, 282}, 0, Place::Anywhere, true, true, Unsaid, Unsaid, Yes});
  closeAndWait("Save Multiple Images");
  ASSERT_TRUE(s.waitForFocus("Preview"));
  s.input->tap("BackSpace");
  read({"delete confirmation", "Delete Images?", {487, 132}, 0, Place::Anywhere, true, false, No, No, No});
  ASSERT_TRUE(s.waitForFocus("Delete Images?"));
  s.input->tap("Escape");
  ASSERT_TRUE(s.waitForNoWindow("Delete Images?", 5000));
  closeAndWait("Preview");

  // The tools window and what it opens.
  const Expected tools{"tools window", "Vellicor Tools", {}, 0, Place::Centred, false};
  QRect toolsWindow = s.tapUntilWindow("F8", tools.title);
  ASSERT_FALSE(toolsWindow.isNull());
  read(tools);
  s.input->click(toolsWindow.left() + 20 + 70, toolsWindow.top() + 145 + 10);  // its about area
  read({"about window", QString(), {264, 243}, 40, Place::CentredBody});
  closeAndWait(QString());
  ASSERT_TRUE(s.waitForNoWindow(tools.title));

  toolsWindow = s.tapUntilWindow("F8", tools.title);
  ASSERT_FALSE(toolsWindow.isNull());
  s.input->click(toolsWindow.left() + 180 + 70, toolsWindow.top() + 183 + 10);  // its preferences area
  read({"preferences", "Preferences", {577, 307}, 40, Place::Centred});
  closeAndWait("Preferences");

  const QRect setup = MovieRunSteps::openMovieSetup(s);
  ASSERT_FALSE(setup.isNull());
  read({"movie set-up window", "Movie Capture", {507, 167}, 40, Place::Centred});
  MovieRunSteps::click(s, setup, MovieRunSteps::kSetupHeight, MovieRunSteps::kStart);
  ASSERT_TRUE(s.waitForLog(" -- FrameSeries.Constructor()")) << s.input->mappedWindowNames().join(", ").toStdString()<< s.log().right(600).constData();
  s.input->tap("F8", 300);
  ASSERT_TRUE(s.waitForLog(" -- MovieManager.stopRecordingMovie()", 1, 20000));
  read({"finished movie", "Finished Movie", {340, 270}, 40, Place::Centred});

  for (const auto& [expected, seen] : rows) check(expected, seen);
  EXPECT_TRUE(s.quit());
}

// With two monitors the full-screen key opens the screen chooser.
TEST_F(WindowFramesRun, TheScreenChooserHasTheSizePlaceAndFrameItIsMadeWith) {
  s.input->setMonitors({QRect(0, 0, 640, 1024), QRect(640, 0, 640, 1024)});
  s.setPrefs({{"PPFunction", "0"}, {"showcursor", "False"}});
  ASSERT_TRUE(s.start()) << s.program->stderrText().constData();
  s.input->createWindow(QRect(170, 412, 300, 200), 0x808080, QStringLiteral("Occupant"));
  ASSERT_FALSE(s.waitForWindow(QStringLiteral("Occupant")).isNull());
  ASSERT_TRUE(s.tapUntilLogged("F7", "HandleKeyPress: 2"));
  const Expected chooser{"screen chooser", "Capture Screens", {481, 263}, 40, Place::Centred, true, true, Yes, Yes, Yes,
                         QRect(0, 0, 640, 1024)};
  check(chooser, look(chooser.title));
  EXPECT_TRUE(s.quit());
}
// Each window, dragged by its title bar as a user drags it, partly past the screen's right and
// bottom edges: it stays where it is dropped. The program's own placing is over once the window
// shows, though openbox framed it where it stood and so moved nothing.
TEST_F(WindowFramesRun, EveryWindowDraggedByItsTitleBarStaysWhereItIsDropped) {
  s.setPrefs({{"PPFunction", "1"}, {"showcursor", "False"}, {"FadeDelay", "9"}, {"PPCopyToClipboard", "False"}});
  ASSERT_TRUE(s.start()) << s.program->stderrText().constData();
  s.input->fillRoot(kScreen, 0x305070);
  const auto names = [&] { return s.input->mappedWindowNames().join(", ").toStdString(); };

  // Drags the window from the middle of its title bar; where its frame should stand then.
  const auto drag = [&](const QString& title) {
    const QRect frame = s.input->windowFrameGeometry(title), window = s.input->windowGeometry(title);
    if (frame.isNull() || frame.top() >= window.top()) return QRect();
    const QPoint grip(frame.center().x(), (frame.top() + window.top()) / 2);
    // 120 and 90 past the edges: far beyond openbox's resistance there, with the pointer still on
    // the screen (every window is wider than 240).
    const QPoint to(kScreen.right() + 1 - frame.width() + 120, kScreen.bottom() + 1 - frame.height() + 90);
    const QPoint start = grip + QPoint(12, 12), end = grip + (to - frame.topLeft());
    // Past openbox's drag threshold, which begins the move, and on once the frame follows: the
    // motion that begins it moves nothing yet. (Asking who holds the keyboard, which openbox takes
    // for the move, would race with openbox's own grab.)
    s.input->moveTo(grip.x(), grip.y());
    s.input->buttonDown();
    s.input->moveTo(start.x() - 6, start.y() - 6);
    int nudge = 0;
    const bool follows = VellicorProcess::waitFor([&] {
      s.input->moveTo(start.x() + nudge % 2, start.y());
      ++nudge;
      return s.input->windowFrameGeometry(title).topLeft() != frame.topLeft();
    }, 5000);
    if (!follows) {
      s.input->buttonUp();
      return QRect();
    }
    constexpr int kSteps = 8;
    for (int step = 1; step <= kSteps; ++step)
      s.input->moveTo(start.x() + (end.x() - start.x()) * step / kSteps, start.y() + (end.y() - start.y()) * step / kSteps);
    s.input->buttonUp();
    return QRect(to, frame.size());
  };

  struct Row {
    const char* what;
    QString title;
    std::function<void()> open, close;
  };
  const auto closeBox = [&](const QString& title) {
    return [this, title] {
      ASSERT_TRUE(s.input->closeWindow(title));
      ASSERT_TRUE(s.waitForNoWindow(title, 5000));
    };
  };
  QRect browser;
  const auto toolsArea = [&](int left, int top) {
    return [this, left, top] {
      const QRect tools = s.openToolsWindow();
      ASSERT_FALSE(tools.isNull());
      s.input->click(tools.left() + left + 70, tools.top() + top + 10);
      // It fades away over the middle of the screen, where the title bar to drag may be.
      ASSERT_TRUE(s.waitForNoWindow("Vellicor Tools"));
    };
  };
  const QList<Row> rows{
      {"image browser", "Preview",
       [&] {
         ASSERT_TRUE(s.tapUntilLogged("F7", "HandleKeyPress: 2"));
         ASSERT_FALSE((browser = s.waitForWindow("Preview")).isNull());
       },
       [] {}},
      {"picture settings", "Picture Settings",
       [&] {
         ASSERT_TRUE(s.waitForFocus("Preview"));
         browser = s.input->windowGeometry("Preview");
         const QPoint preview = browser.topLeft() + QPoint(126 + (browser.width() - 126) / 2, browser.height() / 2);
         s.input->click(preview.x(), preview.y(), 3);
         ASSERT_TRUE(VellicorProcess::waitFor([&] { return s.input->openMenus() > 0; }, 5000));
         s.input->click(preview.x() + 30, preview.y() + 12);  // Info..., the menu's first row
       },
       closeBox("Picture Settings")},
      {"preferences", "Preferences", toolsArea(180, 183), closeBox("Preferences")},
      {"about window", QString(), toolsArea(20, 145), closeBox(QString())},
  };
  for (int round = 0; round < 2; ++round)
    for (const Row& row : rows) {
      SCOPED_TRACE(QStringLiteral("round %1: %2").arg(round + 1).arg(row.what).toStdString());
      // In the second round the browser is already where it was dropped.
      if (round == 1 && row.title == "Preview") continue;
      row.open();
      if (HasFatalFailure()) return;
      ASSERT_FALSE(s.waitForWindow(row.title).isNull()) << names();
      ASSERT_TRUE(s.input->settle(row.title));
      const QRect dropped = drag(row.title);
      ASSERT_FALSE(dropped.isNull()) << "no title bar, or openbox did not begin the move: " << names();
      QRect frame;
      ASSERT_TRUE(VellicorProcess::waitFor([&] { return (frame = s.input->windowFrameGeometry(row.title)) == dropped; },
                                           5000))
          << "it stands at " << frame.x() << "," << frame.y() << ", not where it was dropped, " << dropped.x() << ","
          << dropped.y();
      // Once the program has handled the move (twice over: what it does about a move may wait
      // for its next round of events), it still stands there.
      ASSERT_TRUE(s.input->settle(row.title));
      ASSERT_TRUE(s.input->settle(row.title));
      frame = s.input->windowFrameGeometry(row.title);
      EXPECT_EQ(frame, dropped) << "the program moved it to " << frame.x() << "," << frame.y();
      row.close();
      if (HasFatalFailure()) return;
    }
  EXPECT_TRUE(s.quit());
}

}  // namespace
