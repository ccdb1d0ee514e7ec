#include "support/ProgramSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

// A first run on a fresh account, with no preferences folder yet: the welcome window shows, and
// clearing its box keeps it away at the next start of the program.
TEST(WelcomeWindow, ClearedBoxSurvivesARestart) {
  ProgramSession s;
  ASSERT_TRUE(QDir(s.xdg.config()).removeRecursively());
  ASSERT_TRUE(s.start());
  const QRect window = s.waitForWindow(QStringLiteral("First Run"));
  ASSERT_FALSE(window.isNull());
  // The controls sit below the menu bar, at the bottom 250 pixels of the window.
  const int top = window.bottom() + 1 - 250;
  s.input->click(window.x() + 28, top + 222);
  s.input->click(window.x() + 395, top + 222);
  ASSERT_TRUE(s.waitForNoWindow(QStringLiteral("First Run")));
  ASSERT_TRUE(s.quit());
  // The program made the folder, private to the user, and kept the cleared box there.
  EXPECT_EQ(QFileInfo(s.xdg.config()).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  EXPECT_EQ(s.savedPref("ShowSplash"), QByteArray("False"));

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

// The welcome window opens wholly on the screen, also on a large screen scaled by 2, under a
// window manager that keeps the position a program asks for.
TEST(WelcomeWindow, OpensWhollyOnTheScreenAtScale1And2) {
  const struct {
    const char* scale;
    int width;
    int height;
  } cases[] = {{"1", 1280, 1024}, {"2", 3840, 2160}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scale);
    ProgramSession s(c.width, c.height);
    s.setPrefs({{"ShowSplash", "True"}});
    s.setEnv("QT_SCALE_FACTOR", c.scale);
    ASSERT_TRUE(s.startWindowManager());
    ASSERT_TRUE(s.start());
    const QRect window = s.waitForWindow(QStringLiteral("First Run"));
    ASSERT_FALSE(window.isNull());
    const QRect screen(0, 0, c.width, c.height);
    EXPECT_TRUE(screen.contains(window)) << window.x() << "," << window.y() << " " << window.width() << "x"
                                         << window.height();
    // Centred, to within the window manager's frame.
    EXPECT_NEAR(window.center().x(), screen.center().x(), 8);
    EXPECT_NEAR(window.center().y(), screen.center().y(), 40);
    // Laid out in Qt's pixels: twice as many screen pixels at scale 2.
    EXPECT_GE(window.width(), 450 * QByteArray(c.scale).toInt());
  }
}
