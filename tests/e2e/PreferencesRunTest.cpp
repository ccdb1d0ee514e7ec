#include "support/ProgramSession.h"

#include <QFile>

#include <gtest/gtest.h>

// The preferences window of the real program: the hot keys rest while it is open, and a key set
// on its Keys page works as soon as it closes.
namespace {
const char* const kTools = "Vellicor Tools";
const char* const kPreferences = "Preferences";

class PreferencesRun : public ::testing::Test {
protected:
  void SetUp() override {
    s.setPrefs({{"PPFunction", "0"}, {"showcursor", "False"}, {"FadeDelay", "9"}});
    ASSERT_TRUE(s.start()) << s.program->stderrText().constData();
    s.input->moveTo(5, 5);
  }
  // Opened from the tools window's preferences area, as a user would.
  QRect openPreferences() {
    s.input->tap("F8");
    const QRect tools = s.waitForWindow(kTools);
    if (tools.isNull()) return QRect();
    // "ButtonPreferences" = 180, 183, 140, 20; the first click may come before the window takes it.
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (!s.input->windowGeometry(kTools).isNull()) s.input->click(tools.left() + 250, tools.top() + 193);
      const QRect prefs = s.waitForWindow(kPreferences, 2000);
      if (!prefs.isNull()) return prefs;
    }
    return QRect();
  }
  // A point of a control, given at its place on the page panel, which fills the window's bottom.
  static QPoint onPage(const QRect& window, int x, int y) {
    return QPoint(window.left() + x, window.top() + window.height() - 277 + y);
  }
  ProgramSession s;
};
}  // namespace

TEST_F(PreferencesRun, HotKeysRestWhileOpenAndANewRegionKeyWorksOnClose) {
  const QRect prefs = openPreferences();
  ASSERT_FALSE(prefs.isNull());
  EXPECT_TRUE(s.waitForNoWindow(kTools)) << "opening the preferences closes the tools window";

  // The monitor is stopped: this press is never seen.
  s.input->tap("F7");

  // The field beside "Region Screenshot" (206, 88, 297 x 22) takes F9.
  const QPoint field = onPage(prefs, 206 + 148, 88 + 11);
  s.input->click(field.x(), field.y());
  s.input->tap("F9");
  ASSERT_TRUE(s.waitForLog("Hot key set in EditField4: F9"));
  ASSERT_TRUE(s.input->closeWindow(kPreferences));
  ASSERT_TRUE(s.waitForNoWindow(kPreferences));

  // F6 no longer starts a region; F7, pressed after it, still takes the full-screen shot.
  s.input->tap("F6");
  s.input->tap("F7");
  ASSERT_TRUE(s.waitForLog("HandleKeyPress: 2"));
  ASSERT_TRUE(s.waitForCacheFiles(1));
  // Nothing pressed while the window was open acted on its closing either.
  EXPECT_EQ(s.countLog("HandleKeyPress: 3"), 0);
  // A tap made while the shot was still being processed meets the monitor's key latch; the
  // poll after it releases the latch, so a later tap acts.
  bool region = false;
  for (int attempt = 0; attempt < 5 && !region; ++attempt) {
    s.input->tap("F9");
    region = s.waitForLog("HandleKeyPress: 3", 1, 1500);
  }
  ASSERT_TRUE(region);
  EXPECT_EQ(s.countLog("HandleKeyPress: 2"), 1) << "F7 acted while the preferences window was open";
  EXPECT_EQ(s.countLog("HandleKeyPress: 3"), 1) << "F6 still starts a region shot";
  ASSERT_TRUE(s.waitForOverlay());
  s.input->tap("Escape");
  ASSERT_TRUE(s.waitForLog(" -- SuperSelection.Close()"));

  // The window's closing wrote the new key into the preferences file.
  QFile file(s.xdg.config() + "/Vellicor Prefs");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray content = file.readAll();
  EXPECT_TRUE(content.contains(QByteArray("regionkey") + char(0) + char(1) + char(101)));
}
