#include "shell/Rect.h"
#include "support/MovieRunSteps.h"
#include "support/ProgramSession.h"

#include <QFileInfo>

#include <gtest/gtest.h>

// The tray icon under a real tray (trayer) and window manager: it is not one of the program's
// windows, so it neither keeps a click or a second launch from showing the tools window nor goes
// away with the windows when a recording starts.
namespace {
const QString kTools = QStringLiteral("Vellicor Tools");

// A session with openbox and a tray, the program's icon docked in it.
class TrayRun : public ::testing::Test {
protected:
  void startWithTray(const QList<QPair<QByteArray, QByteArray>>& prefs = {}) {
    s.setPrefs(prefs);
    ASSERT_TRUE(s.startWindowManager()) << s.windowManager->errors().constData();
    ASSERT_TRUE(s.startTray());
    ASSERT_TRUE(s.start()) << s.program->stderrText().constData();
    icon = s.tray->waitForIcon(QStringLiteral("vellicor"));
    ASSERT_FALSE(icon.isNull()) << "no tray icon docked";
  }

  ProgramSession s;
  QRect icon;
};
}  // namespace

TEST_F(TrayRun, TrayClickAndSecondLaunchEachShowTheToolsWindow) {
  ASSERT_NO_FATAL_FAILURE(startWithTray());
  s.input->click(icon.center().x(), icon.center().y());
  ASSERT_FALSE(s.waitForWindow(kTools).isNull()) << "a tray click shows no tools window";

  ASSERT_TRUE(s.input->closeWindow(kTools));
  ASSERT_TRUE(s.waitForNoWindow(kTools));
  VellicorProcess second(s.xdg, s.x.display());
  ASSERT_TRUE(second.start());
  EXPECT_TRUE(second.waitForExit(VellicorProcess::kStartLimitMs));
  EXPECT_FALSE(s.waitForWindow(kTools).isNull()) << "a second launch shows no tools window";
  EXPECT_FALSE(s.tray->icon(QStringLiteral("vellicor")).isNull());
}

TEST_F(TrayRun, TheIconStaysThroughARecording) {
  ASSERT_NO_FATAL_FAILURE(startWithTray({{"movieregion", Rect(100, 100, 160, 120).Serialize()}, {"showcursor", "False"}, {"MovieFollowMouse", "False"}}));

  // Tools window, its movie area, then Start in the set-up window.
  const QRect setup = MovieRunSteps::openMovieSetup(s);
  ASSERT_FALSE(setup.isNull()) << "no movie set-up window";
  MovieRunSteps::click(s, setup, MovieRunSteps::kSetupHeight, MovieRunSteps::kStart);
  ASSERT_TRUE(s.waitForLog(" -- FrameSeries.Constructor()")) << s.log().constData();
  EXPECT_FALSE(s.tray->icon(QStringLiteral("vellicor")).isNull()) << "the icon went with the windows";

  s.input->tap("F8", 300);
  ASSERT_FALSE(s.waitForWindow(QStringLiteral("Finished Movie"), 20000).isNull()) << s.log().constData();
  EXPECT_FALSE(s.tray->icon(QStringLiteral("vellicor")).isNull()) << "no tray icon after the recording";
}

// Without a menu bar of the desktop's, the icon's menu is where the program's commands are: a
// right click opens it, and the keyboard walks it as a user does (the menus File, Edit and
// Window, each a submenu). Its commands open their windows, and its Quit ends the program cleanly.
TEST_F(TrayRun, TheIconsMenuOpensWindowsAndQuits) {
  ASSERT_NO_FATAL_FAILURE(startWithTray());
  const struct {
    const char* what;
    QList<const char*> keys;  // once the menu is open
    QString window;           // the window it shows; none: the program quits
  } cases[] = {
      // The menu opens with no item current, or with File, the first, under the pointer that
      // opened it: Up makes Window, the last, current either way (it wraps round), and Up again
      // goes on to Edit, then File. A submenu opens on its first enabled item, and Up from there
      // wraps round to its last (End moves nothing in a menu that does not scroll).
      // Window: About, then the tools window.
      {"Window > Tools Window", {"Up", "Right", "Down", "Return"}, kTools},
      // Edit: its last item, Preferences.
      {"Edit > Preferences", {"Up", "Up", "Right", "Up", "Return"}, QStringLiteral("Preferences")},
      // File: its last item, Quit.
      {"File > Quit", {"Up", "Up", "Up", "Right", "Up", "Return"}, QString()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(s.walkTrayMenu(c.keys, [&] {
      return c.window.isEmpty() ? !s.program->running() : !s.input->windowGeometry(c.window).isNull();
    })) << "the menu item did nothing";
    if (c.window.isEmpty()) {
      EXPECT_TRUE(s.program->waitForExit(10000)) << "Quit in the icon's menu left the program running";
      EXPECT_EQ(s.program->exitCode(), 0);
      // A clean end takes its crash marker away; a crash or kill leaves it.
      EXPECT_FALSE(QFileInfo::exists(s.xdg.supportFolder() + "/pidfile"));
      continue;
    }
    EXPECT_TRUE(s.waitForTrayMenuClosed()) << "the menu stayed open";
    ASSERT_FALSE(s.waitForWindow(c.window).isNull()) << "the menu item showed no window";
    ASSERT_TRUE(s.input->closeWindow(c.window));
    ASSERT_TRUE(s.waitForNoWindow(c.window));
  }
}
