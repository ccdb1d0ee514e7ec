#include "shell/Rect.h"
#include "support/ProgramSession.h"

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
    ASSERT_TRUE(s.startWindowManager());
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
  startWithTray();
  s.input->click(icon.center().x(), icon.center().y());
  ASSERT_FALSE(s.waitForWindow(kTools).isNull()) << "a tray click shows no tools window";

  ASSERT_TRUE(s.input->closeWindow(kTools));
  ASSERT_TRUE(s.waitForNoWindow(kTools));
  VellicorProcess second(s.xdg, s.x.display());
  ASSERT_TRUE(second.start());
  EXPECT_TRUE(second.waitForExit());
  EXPECT_FALSE(s.waitForWindow(kTools).isNull()) << "a second launch shows no tools window";
  EXPECT_FALSE(s.tray->icon(QStringLiteral("vellicor")).isNull());
}

TEST_F(TrayRun, TheIconStaysThroughARecording) {
  startWithTray({{"movieregion", Rect(100, 100, 160, 120).Serialize()}, {"showcursor", "False"}, {"MovieFollowMouse", "False"}});

  // Tools window, its movie area, then Start in the set-up window (the content sits at the
  // bottom of the window, under its menu bar).
  s.input->tap("F8");
  const QRect tools = s.waitForWindow(kTools);
  ASSERT_FALSE(tools.isNull());
  s.input->click(tools.left() + 340 + 70, tools.top() + 14 + 57);
  const QRect setup = s.waitForWindow(QStringLiteral("Movie Capture"));
  ASSERT_FALSE(setup.isNull());
  const int contentHeight = 167;
  s.input->click(setup.left() + 430 + 27, setup.bottom() + 1 - contentHeight + 127 + 10);
  ASSERT_TRUE(s.waitForLog(" -- FrameSeries.Constructor()")) << s.log().constData();
  EXPECT_FALSE(s.tray->icon(QStringLiteral("vellicor")).isNull()) << "the icon went with the windows";

  s.input->tap("F8", 300);
  ASSERT_FALSE(s.waitForWindow(QStringLiteral("Finished Movie"), 20000).isNull()) << s.log().constData();
  EXPECT_FALSE(s.tray->icon(QStringLiteral("vellicor")).isNull()) << "no tray icon after the recording";
}
