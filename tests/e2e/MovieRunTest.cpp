#include "shell/Rect.h"
#include "support/ProgramSession.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

// The movie recorder driven by a user, with the real program on its own X server.
namespace {
// The region to record: four coloured quadrants of 160 x 120 pixels.
const QRect kRegion(200, 150, 320, 240);
const unsigned kQuadrants[] = {0xd02020, 0x20b040, 0x2040d0, 0xe0c020};
// The set-up window's buttons in its content's coordinates; the content sits at the bottom of
// the window, under its menu bar.
const QPoint kSelectRegion(308 + 55, 127 + 10);
const QPoint kStart(430 + 27, 127 + 10);

QPoint inContent(const QRect& window, int contentHeight, QPoint p) {
  return QPoint(window.left() + p.x(), window.bottom() + 1 - contentHeight + p.y());
}

}  // namespace

TEST(MovieRun, ToolsWindowMovieAreaAndTheRegionChosenOnTheFrozenScreen) {
  ProgramSession s;
  s.setPrefs({{"PPFunction", "0"}, {"showcursor", "False"}, {"MovieFollowMouse", "False"}});
  ASSERT_TRUE(s.start()) << s.program->stderrText().constData();
  s.input->fillRoot(QRect(0, 0, 1280, 1024), 0x203040);
  for (int i = 0; i < 4; ++i)
    s.input->createWindow(QRect(kRegion.left() + (i % 2) * 160, kRegion.top() + (i / 2) * 120, 160, 120),
                          kQuadrants[i], QStringLiteral("Quadrant %1").arg(i));
  s.input->moveTo(5, 5);

  // The tools window's movie area opens the set-up window.
  s.input->tap("F8");
  const QRect tools = s.waitForWindow(QStringLiteral("Vellicor Tools"));
  ASSERT_FALSE(tools.isNull());
  s.input->click(tools.left() + 340 + 70, tools.top() + 14 + 57);
  QRect setup = s.waitForWindow(QStringLiteral("Movie Capture"));
  ASSERT_FALSE(setup.isNull());
  ASSERT_TRUE(s.waitForNoWindow(QStringLiteral("Vellicor Tools")));

  // Select Region: a drag and a double click on the frozen screen.
  QThread::msleep(200);
  const QPoint select = inContent(setup, 167, kSelectRegion);
  s.input->click(select.x(), select.y());
  ASSERT_TRUE(s.waitForOverlay());
  s.input->moveTo(kRegion.left(), kRegion.top());
  s.input->buttonDown();
  s.input->moveTo(kRegion.center().x(), kRegion.center().y());
  s.input->moveTo(kRegion.right() + 1, kRegion.bottom() + 1);
  s.input->buttonUp();
  // Past the double-press time, then the double click inside the selection.
  QThread::msleep(700);
  s.input->click(kRegion.center().x(), kRegion.center().y());
  QThread::msleep(60);
  s.input->click(kRegion.center().x(), kRegion.center().y());
  ASSERT_TRUE(s.waitForLog(" -- SuperSelection.Close()"));
  setup = s.waitForWindow(QStringLiteral("Movie Capture"));
  ASSERT_FALSE(setup.isNull());
  const QImage screen = s.input->grabRoot(kRegion);

  s.input->moveTo(5, 5);
  ASSERT_TRUE(s.quit());
  Rect stored;
  stored.Deserialize(s.savedPref("movieregion"));
  EXPECT_EQ(QRect(stored.left, stored.top, stored.width, stored.height), kRegion);
}
