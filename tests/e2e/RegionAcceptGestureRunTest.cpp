// A region accepted by a double press over another program's window, under a window manager: the
// press that accepts may be the first of the user's two (it comes within half a second of the
// drag's own press), and the rest of the gesture must not reach the window below, which would take
// the keyboard. The window the shot opens (the browser, or the save dialog) keeps it: the keys
// typed next act there.
#include "support/ProgramSession.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QThread>

#include <gtest/gtest.h>

namespace {
const QString kOther = QStringLiteral("Other Program");

enum class Opens { Browser, SaveDialog, PrintDialog };

struct GestureCase {
  const char* name;
  // When the double press starts, counted from the drag's press.
  int doublePressAfterMs;
  Opens opens;
};
void PrintTo(const GestureCase& c, std::ostream* os) { *os << c.name; }

const GestureCase kCases[] = {
    {"RightAfterTheDrag_Browser", 0, Opens::Browser},
    {"After400ms_Browser", 400, Opens::Browser},
    {"After1200ms_Browser", 1200, Opens::Browser},
    {"RightAfterTheDrag_SaveDialog", 0, Opens::SaveDialog},
    {"After400ms_SaveDialog", 400, Opens::SaveDialog},
    {"After1200ms_SaveDialog", 1200, Opens::SaveDialog},
    {"After400ms_PrintDialog", 400, Opens::PrintDialog},
};

class RegionAcceptGesture : public ::testing::TestWithParam<GestureCase> {
protected:
  QString names() { return s.input->mappedWindowNames().join(", "); }

  ProgramSession s;
};

TEST_P(RegionAcceptGesture, TheRestOfTheGestureStaysInTheOverlay) {
  const GestureCase& c = GetParam();
  ASSERT_TRUE(s.x.ok());
  ASSERT_TRUE(s.startWindowManager());
  const QString home = s.xdg.root() + "/home";
  ASSERT_TRUE(QDir().mkpath(home));
  s.setEnv("HOME", home);
  const QString pdf = home + "/gesture.pdf";
  s.setPrefs({{"PPFunction", c.opens == Opens::Browser ? "1" : c.opens == Opens::SaveDialog ? "3" : "2"},
              {"showcursor", "False"},
              {"printsettings", "output=" + QFile::encodeName(pdf)}});
  ASSERT_TRUE(s.start()) << s.program->stderrText().constData();

  // Another program's window in the top-left part of the screen, where the selection is made; the
  // window the shot opens is centred on the screen, away from the presses.
  s.input->createWindow(QRect(0, 0, 500, 400), 0x3366cc, kOther);
  ASSERT_FALSE(s.waitForWindow(kOther).isNull());
  const QRect other = s.input->windowGeometry(kOther);
  const QPoint from = other.topLeft() + QPoint(20, 20);
  const QPoint to = from + QPoint(200, 150);
  const QPoint inside = from + QPoint(40, 30);
  // The keyboard starts on a third window, so a focus the other program gets comes from a press.
  s.input->createKeyWindow(QRect(900, 800, 300, 200), QStringLiteral("Keys"));
  ASSERT_TRUE(s.waitForFocus(QStringLiteral("Keys"))) << qPrintable(s.input->focusedWindowName());

  ASSERT_TRUE(s.tapUntilLogged("F6", "HandleKeyPress: 3"));
  ASSERT_TRUE(s.waitForOverlay()) << qPrintable(names());
  ASSERT_TRUE(s.input->watchFocus(kOther));

  // A quick drag, then the double press inside the selection at its time.
  s.input->moveTo(from.x(), from.y());
  QThread::msleep(30);
  QElapsedTimer sinceDragPress;
  s.input->buttonDown();
  sinceDragPress.start();
  for (int step = 1; step <= 4; ++step) {
    QThread::msleep(20);
    const QPoint p = from + (to - from) * step / 4;
    s.input->moveTo(p.x(), p.y());
  }
  QThread::msleep(20);
  s.input->buttonUp();
  if (sinceDragPress.elapsed() < c.doublePressAfterMs) QThread::msleep(c.doublePressAfterMs - sinceDragPress.elapsed());
  s.input->moveTo(inside.x(), inside.y());
  s.input->doubleClick(inside.x(), inside.y());

  // The shot was taken once, and its window opened with the keyboard.
  ASSERT_TRUE(s.waitForCacheFiles(1)) << qPrintable(names());
  const QString opened = c.opens == Opens::Browser      ? QStringLiteral("Preview")
                         : c.opens == Opens::SaveDialog ? QStringLiteral("Save As")
                                                        : QStringLiteral("Print");
  ASSERT_TRUE(s.waitForFocus(opened)) << "the keyboard is on " << qPrintable(s.input->focusedWindowName())
                                      << "; windows: " << qPrintable(names());
  // Once the program has let go of the pointer, the gesture is over: nothing of it reached the
  // other program, and the window opened still has the keyboard.
  ASSERT_TRUE(VellicorProcess::waitFor([&] { return !s.input->pointerGrabbedByOther(); }, 5000));
  s.input->sync();
  EXPECT_EQ(s.input->focusGainedSinceWatch(), 0) << "the other program's window took the keyboard";
  // The window manager names the active window once it has handled the focus.
  EXPECT_TRUE(VellicorProcess::waitFor([&] { return s.input->isActive(opened); }, 3000))
      << "active instead: " << qPrintable(s.input->focusedWindowName());
  ASSERT_TRUE(s.waitForFocus(opened, 2000)) << "the keyboard is on " << qPrintable(s.input->focusedWindowName());

  // The keys typed next act in that window.
  if (c.opens == Opens::Browser) {
    s.input->keyDown("Control_L");
    s.input->tap("w");
    s.input->keyUp("Control_L");
    EXPECT_TRUE(s.waitForNoWindow("Preview", 5000)) << "Control-W did not reach the browser";
  } else if (c.opens == Opens::PrintDialog) {
    s.input->tap("Return");
    EXPECT_TRUE(VellicorProcess::waitFor([&] { return QFileInfo(pdf).size() > 0; }, 5000))
        << "Return did not reach the print dialog; windows: " << qPrintable(names());
  } else {
    s.type("gesture.png");
    s.input->tap("Return");
    EXPECT_TRUE(VellicorProcess::waitFor([&] { return QFileInfo(home + "/gesture.png").size() > 0; }, 5000))
        << "the typed name did not reach the save dialog; windows: " << qPrintable(names());
    EXPECT_EQ(QImage(home + "/gesture.png").size(), QSize(200, 150));
  }
  EXPECT_EQ(s.cacheFiles().size(), 1);
  EXPECT_TRUE(s.quit());
}

INSTANTIATE_TEST_SUITE_P(EveryTiming, RegionAcceptGesture, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<GestureCase>& info) { return std::string(info.param.name); });
}  // namespace
