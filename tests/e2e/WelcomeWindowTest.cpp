#include "support/ProgramSession.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

// Clearing the welcome window's box keeps it away at the next start of the program.
TEST(WelcomeWindow, ClearedBoxSurvivesARestart) {
  ProgramSession s;
  s.setPrefs({{"ShowSplash", "True"}});
  ASSERT_TRUE(s.start());
  const QRect window = s.waitForWindow(QStringLiteral("First Run"));
  ASSERT_FALSE(window.isNull());
  // The controls sit below the menu bar, at the bottom 250 pixels of the window.
  const int top = window.bottom() + 1 - 250;
  s.input->click(window.x() + 28, top + 222);
  s.input->click(window.x() + 395, top + 222);
  ASSERT_TRUE(s.waitForNoWindow(QStringLiteral("First Run")));
  ASSERT_TRUE(s.quit());

  // A crash marker makes the next start log again, so start() can see it finish.
  QFile marker(s.xdg.supportFolder() + "/pidfile");
  ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
  marker.close();
  ASSERT_TRUE(s.start());
  // Start-up has run its last step once the invoke key is answered.
  s.input->tap("F8");
  ASSERT_TRUE(s.waitForLog("HandleKeyPress: 1"));
  EXPECT_FALSE(s.input->mappedWindowNames().contains(QStringLiteral("First Run")));
}
