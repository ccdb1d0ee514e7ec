#include "e2e/PlacePictures.h"
#include "support/ProgramSession.h"

#include "shell/Rect.h"
#include "shell/VectorStorage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

// Region shots with the real program: F6, a selection made with the mouse and keys on the frozen
// screen, and its acceptance or dismissal.
namespace {
constexpr int kWidth = 1280;
constexpr int kHeight = 1024;
// A press this long after the last taken one starts a new press instead of accepting.
constexpr int kPastDoublePressMs = 600;

void paintScreen(XTestDriver& input) { PlacePictures::paintPlaces(input, kWidth, kHeight); }
using PlacePictures::drag;
using PlacePictures::samePicture;

QImage readPicture(const QString& path) { return QImage(path, "PNG").convertToFormat(QImage::Format_RGB32); }

// The preference as the program saved it on quitting.
QRect savedSelection(const ProgramSession& s) {
  Rect r;
  r.Deserialize(s.savedPref("lastselrect"));
  return QRect(r.left, r.top, r.width, r.height);
}

QImage clipboardPicture(const ProgramSession& s) {
  QImage pasted;
  VellicorProcess::waitFor([&] { return !(pasted = s.clipboardPicture()).isNull(); });
  return pasted.convertToFormat(QImage::Format_RGB32);
}

// Two presses well within half a second.
void doublePress(XTestDriver& input, QPoint at) {
  input.doubleClick(at.x(), at.y());
}

class RegionShot : public ::testing::Test {
protected:
  // Starts the program on the patterned screen and opens the overlay; the screen as it was
  // before F6 is kept in screen.
  void startSelection(const QByteArray& postProcessing = "0", const QByteArray& invokeKey = QByteArray()) {
    QList<QPair<QByteArray, QByteArray>> prefs{{"PPFunction", postProcessing}, {"showcursor", "False"}};
    if (!invokeKey.isEmpty()) prefs.append({"invokekey", invokeKey});
    s.setPrefs(prefs);
    ASSERT_TRUE(s.start()) << s.program->stderrText().constData();
    paintScreen(*s.input);
    screen = s.input->grabRoot();
    s.input->tap("F6");
    ASSERT_TRUE(s.waitForLog("HandleKeyPress: 3"));
    ASSERT_TRUE(s.waitForOverlay()) << s.input->mappedWindowNames().join(", ").toStdString();
  }
  // The one shot that the accepted selection made.
  QImage onlyShot() {
    if (!s.waitForCacheFiles(1)) return QImage();
    const QStringList files = s.cacheFiles();
    if (files.size() != 1) return QImage();
    return readPicture(s.cacheFolder() + "/" + files.first());
  }

  ProgramSession s;
  QImage screen;
};

// Qt's pixels are two screen pixels each: the overlay still shows the frozen screen one to one,
// and the drag selects exactly the screen pixels under it.
TEST_F(RegionShot, OnAScaledScreenADragGivesTheScreenPixelsUnderIt) {
  s.setEnv("QT_SCALE_FACTOR", "2");
  s.setPrefs({{"PPFunction", "0"}, {"showcursor", "False"}, {"dimscreen", "False"}});
  ASSERT_TRUE(s.start()) << s.program->stderrText().constData();
  paintScreen(*s.input);
  screen = s.input->grabRoot();
  s.input->tap("F6");
  ASSERT_TRUE(s.waitForOverlay());
  const QRect away(600, 500, 300, 300);
  EXPECT_TRUE(VellicorProcess::waitFor([&] { return s.input->grabRoot(away) == screen.copy(away); }))
      << samePicture(s.input->grabRoot(away), screen.copy(away)).message();
  drag(*s.input, {100, 100}, {500, 400});
  s.input->tap("Return");
  EXPECT_TRUE(samePicture(onlyShot(), screen.copy(100, 100, 400, 300)));
}

// Two monitors, the main one right of the other: an overlay lies on each, where XRandR puts it.
TEST(RegionShotMonitors, AnOverlayCoversEachMonitorAtItsPlace) {
  ProgramSession s(1280, 480);
  s.input->setMonitors({QRect(640, 0, 640, 480), QRect(0, 0, 640, 480)});
  s.setPrefs({{"PPFunction", "0"}, {"showcursor", "False"}});
  ASSERT_TRUE(s.start()) << s.program->stderrText().constData();
  s.input->tap("F6");
  ASSERT_TRUE(s.waitForOverlay());
  QList<QRect> overlays;
  EXPECT_TRUE(VellicorProcess::waitFor([&] {
    overlays = s.input->windowGeometries("Untitled");
    return overlays.size() == 2;
  }));
  std::sort(overlays.begin(), overlays.end(), [](const QRect& a, const QRect& b) { return a.x() < b.x(); });
  EXPECT_EQ(overlays, (QList<QRect>{QRect(0, 0, 640, 480), QRect(640, 0, 640, 480)}));
}

TEST_F(RegionShot, DoublePressShootsTheDraggedRectangleAndRemembersIt) {
  startSelection();
  // Without a window manager the magnifier panel sits in the top-left corner, over (100, 100):
  // the press goes through it to the overlay.
  drag(*s.input, {100, 100}, {500, 400});
  QThread::msleep(kPastDoublePressMs);
  doublePress(*s.input, {300, 250});
  ASSERT_TRUE(s.waitForLog(" -- SuperSelection.Close()"));
  const QImage shot = onlyShot();
  EXPECT_TRUE(samePicture(shot, screen.copy(100, 100, 400, 300)));
  QThread::msleep(200);
  EXPECT_EQ(s.cacheFiles().size(), 1);
  ASSERT_TRUE(s.quit());
  EXPECT_EQ(savedSelection(s), QRect(100, 100, 400, 300));
}

TEST_F(RegionShot, ControlHeldAtAcceptanceCopiesToTheClipboardOnly) {
  startSelection();
  drag(*s.input, {100, 100}, {500, 400});
  QThread::msleep(kPastDoublePressMs);
  s.input->keyDown("Control_L");
  doublePress(*s.input, {300, 250});
  ASSERT_TRUE(s.waitForLog(" -- SuperSelection.Close()"));
  s.input->keyUp("Control_L");
  EXPECT_TRUE(samePicture(clipboardPicture(s), screen.copy(100, 100, 400, 300)));
  QThread::msleep(300);
  EXPECT_TRUE(s.cacheFiles().isEmpty());
  EXPECT_TRUE(s.picdata().isEmpty()) << s.picdata().constData();
}

TEST_F(RegionShot, EscapeMakesNoShotAndGivesTheHotKeysBack) {
  startSelection();
  drag(*s.input, {200, 150}, {300, 260});
  // The full-screen key is dead while a selection is up.
  s.input->tap("F7");
  QThread::msleep(400);
  EXPECT_EQ(s.countLog("HandleKeyPress: 2"), 0);
  s.input->tap("Escape");
  ASSERT_TRUE(s.waitForLog(" -- SuperSelection.Close()"));
  ASSERT_TRUE(s.waitForNoWindow("Untitled"));
  QThread::msleep(300);
  EXPECT_TRUE(s.cacheFiles().isEmpty());
  // Back in the idle state: the full-screen key shoots the screen.
  const QImage after = s.input->grabRoot();
  ASSERT_TRUE(s.tapUntilLogged("F7", "HandleKeyPress: 2"));
  EXPECT_TRUE(samePicture(onlyShot(), after));
  // The dismissed selection is remembered all the same.
  ASSERT_TRUE(s.quit());
  EXPECT_EQ(savedSelection(s), QRect(200, 150, 100, 110));
}

// The export dialog that follows the acceptance has the keyboard, not the overlay hidden behind
// it: the typed name and Return save the cut-out there, and Return accepts nothing a second time.
TEST_F(RegionShot, TheExportDialogAfterwardsTakesTheTypedNameAndReturn) {
  const QString home = s.xdg.root() + "/home";
  QDir().mkpath(home);
  s.setEnv("HOME", home);
  startSelection("3");
  drag(*s.input, {100, 100}, {500, 400});
  s.input->tap("Return");
  ASSERT_FALSE(s.waitForWindow("Save As").isNull()) << s.input->mappedWindowNames().join(", ").toStdString();
  ASSERT_TRUE(s.waitForFocus("Save As"));
  // The offered name is selected: typing replaces it.
  s.type("region.png");
  s.input->tap("Return");
  ASSERT_TRUE(s.waitForLog(" -- SuperSelection.Close()"));
  EXPECT_TRUE(s.waitForNoWindow("Save As"));
  const QString saved = home + "/region.png";
  EXPECT_TRUE(VellicorProcess::waitFor([&] { return !readPicture(saved).isNull(); }, 5000));
  EXPECT_TRUE(samePicture(readPicture(saved), screen.copy(100, 100, 400, 300)));
  EXPECT_EQ(QDir(home).entryList(QDir::Files), QStringList{"region.png"});
  EXPECT_EQ(s.countLog(" -- SuperSelection.Close()"), 1);
}

// Printing after a region shot: the print dialog takes the keys typed into it, so its Return
// prints the one page, whether the selection was accepted by its key or by a double press, and
// no second dialog for the same shot comes up.
TEST_F(RegionShot, ThePrintDialogAfterASelectionTakesItsOwnReturn) {
  QTemporaryDir out;
  const QString pdf = out.filePath("region.pdf");
  s.setPrefs({{"PPFunction", "2"}, {"showcursor", "False"}, {"printsettings", "output=" + QFile::encodeName(pdf)}});
  ASSERT_TRUE(s.start()) << s.program->stderrText().constData();
  paintScreen(*s.input);
  const std::function<void()> accept[] = {[&] { s.input->tap("Return"); },
                                          [&] {
                                            QThread::msleep(kPastDoublePressMs);
                                            doublePress(*s.input, {300, 250});
                                          }};
  for (int road = 0; road < 2; ++road) {
    SCOPED_TRACE(road == 0 ? "accepted by Return" : "accepted by a double press");
    QFile::remove(pdf);
    const int closed = s.countLog(" -- SuperSelection.Close()");
    ASSERT_TRUE(s.tapUntilLogged("F6", "HandleKeyPress: 3"));
    ASSERT_TRUE(s.waitForOverlay());
    drag(*s.input, {100, 100}, {500, 400});
    accept[road]();
    ASSERT_FALSE(s.waitForWindow("Print").isNull()) << s.input->mappedWindowNames().join(", ").toStdString();
    ASSERT_TRUE(s.waitForFocus("Print")) << s.input->focusedWindowName().toStdString();
    s.input->tap("Return");
    ASSERT_TRUE(VellicorProcess::waitFor([&] { return QFileInfo(pdf).size() > 0; })) << "nothing printed";
    EXPECT_TRUE(s.waitForNoWindow("Print", 3000)) << s.input->mappedWindowNames().join(", ").toStdString();
    ASSERT_TRUE(s.waitForLog(" -- SuperSelection.Close()", closed + 1));
    EXPECT_TRUE(s.waitForCacheFiles(road + 1));
  }
}

// The invoke key accepts the selection; the hot-key monitor leaves it to the overlay.
TEST_F(RegionShot, InvokeKeyAcceptsTheSelection) {
  startSelection();
  drag(*s.input, {100, 100}, {500, 400});
  s.input->tap("F8");
  ASSERT_TRUE(s.waitForLog(" -- SuperSelection.Close()"));
  EXPECT_TRUE(samePicture(onlyShot(), screen.copy(100, 100, 400, 300)));
  QThread::msleep(400);
  EXPECT_EQ(s.countLog("HandleKeyPress: 1"), 0);
}

// The invoke key is the key with the modifiers its press reports: sent together with it (one
// flush down, one up), they are up again before the overlay reads the press. Shift-F8 accepts.
// (Not Control: Control held at acceptance sends the shot to the clipboard.)
TEST_F(RegionShot, AnInvokeKeyTypedTogetherWithItsModifierAccepts) {
  startSelection("0", QByteArray("\x38\x64", 2));
  drag(*s.input, {100, 100}, {500, 400});
  ASSERT_TRUE(s.waitForLog("SuperSelection.MouseUp()"));
  s.input->tapTogether({"Shift_L"}, "F8");
  ASSERT_TRUE(s.waitForLog(" -- SuperSelection.Close()")) << "Shift-F8 did not accept";
  EXPECT_TRUE(samePicture(onlyShot(), screen.copy(100, 100, 400, 300)));
}

// F8 typed together with Control is not the plain F8, whether both are let go before the overlay
// reads them or still held then (Control's own press, read with F8 already down, is Control-F8
// too): the selection stays until Escape.
TEST_F(RegionShot, ThePlainInvokeKeyTypedTogetherWithControlDoesNotAccept) {
  startSelection();
  drag(*s.input, {100, 100}, {500, 400});
  ASSERT_TRUE(s.waitForLog("SuperSelection.MouseUp()"));
  // Control's press and F8's each end their handling with this line; an acceptance closes the
  // overlay before.
  const QByteArray handled = "~SuperSelection.KeyDown()";
  s.input->tapTogether({"Control_L"}, "F8");
  ASSERT_TRUE(s.waitForLog(handled, 2));
  EXPECT_EQ(s.countLog(" -- SuperSelection.Close()"), 0) << "Control-F8, let go at once, accepted the selection";
  s.input->keyDown("Control_L");
  s.input->keyDown("F8");
  const bool read = VellicorProcess::waitFor(
      [&] { return s.countLog(handled) >= 4 || s.countLog(" -- SuperSelection.Close()") > 0; });
  s.input->keyUp("F8");
  s.input->keyUp("Control_L");
  ASSERT_TRUE(read);
  EXPECT_EQ(s.countLog(" -- SuperSelection.Close()"), 0) << "Control-F8, held, accepted the selection";
  s.input->tap("Escape");
  EXPECT_TRUE(s.waitForLog(" -- SuperSelection.Close()"));
}

// A selection changed after it was dragged out, and the rectangle whose pixels the shot holds.
struct Gesture {
  const char* name;
  std::function<void(ProgramSession&)> act;
  QRect shot;
  // The drag that first drew the selection, (100, 100) to (500, 400), from one of its corners.
  QPoint drawFrom = {100, 100};
  QPoint drawTo = {500, 400};
};
void PrintTo(const Gesture& g, std::ostream* os) { *os << g.name; }

class RegionGesture : public RegionShot, public ::testing::WithParamInterface<Gesture> {};

TEST_P(RegionGesture, ShotHoldsTheChangedSelection) {
  startSelection();
  drag(*s.input, GetParam().drawFrom, GetParam().drawTo);
  // The next press must come more than half a second after this drag's press as the program saw
  // them: a busy server may have stamped that press late. Once the release is handled, the press
  // lies behind.
  ASSERT_TRUE(s.waitForLog("SuperSelection.MouseUp()"));
  QThread::msleep(kPastDoublePressMs);
  GetParam().act(s);
  QThread::msleep(kPastDoublePressMs);
  s.input->tap("Return");
  ASSERT_TRUE(s.waitForLog(" -- SuperSelection.Close()"));
  const QRect want = GetParam().shot;
  EXPECT_TRUE(samePicture(onlyShot(), screen.copy(want)));
}

INSTANTIATE_TEST_SUITE_P(
    Selection, RegionGesture,
    ::testing::Values(
        // Quick taps one after the other: each moves by one pixel only, however the hot-key
        // poll falls between them.
        Gesture{"ArrowsNudgeOnePixel",
                [](ProgramSession& s) {
                  // Each tap is handled before the next: a busy program handling a tap late would
                  // also see the next arrow held and move both ways, as holding two arrows does.
                  auto handled = [&] {
                    int n = 0;
                    for (const QByteArray& line : s.logLines()) n += line.startsWith("~SuperSelection.KeyDown(") ? 1 : 0;
                    return n;
                  };
                  for (const char* arrow : {"Right", "Down", "Right", "Down", "Left"}) {
                    const int before = handled();
                    s.input->tap(arrow, 20);
                    VellicorProcess::waitFor([&] { return handled() > before; }, 5000);
                  }
                },
                QRect(101, 102, 400, 300)},
        Gesture{"DragInsideMoves", [](ProgramSession& s) { drag(*s.input, {300, 250}, {310, 255}); }, QRect(110, 105, 400, 300)},
        Gesture{"MoveStopsAtTheRightEdge", [](ProgramSession& s) { drag(*s.input, {300, 250}, {1250, 250}); },
                QRect(kWidth - 400, 100, 400, 300)},
        Gesture{"BottomRightCornerResizes", [](ProgramSession& s) { drag(*s.input, {500, 400}, {620, 450}); },
                QRect(100, 100, 520, 350)},
        Gesture{"TopLeftCornerResizes", [](ProgramSession& s) { drag(*s.input, {100, 100}, {150, 130}); },
                QRect(150, 130, 350, 270)},
        Gesture{"ShiftKeepsANewSelectionSquare",
                [](ProgramSession& s) {
                  s.input->keyDown("Shift_L");
                  QThread::msleep(50);
                  drag(*s.input, {600, 300}, {800, 350});
                  s.input->keyUp("Shift_L");
                },
                QRect(600, 300, 200, 200)},
        // Drawn from another corner, the selection runs leftwards or upwards from the press; it
        // moves and resizes all the same.
        Gesture{"DrawnUpAndRightThenMoved", [](ProgramSession& s) { drag(*s.input, {300, 250}, {310, 255}); },
                QRect(110, 105, 400, 300), {100, 400}, {500, 100}},
        Gesture{"DrawnDownAndLeftThenMoved", [](ProgramSession& s) { drag(*s.input, {300, 250}, {290, 240}); },
                QRect(90, 90, 400, 300), {500, 100}, {100, 400}},
        Gesture{"DrawnUpAndLeftThenTopRightCornerResized",
                [](ProgramSession& s) { drag(*s.input, {500, 100}, {540, 80}); }, QRect(100, 80, 440, 320), {500, 400},
                {100, 100}},
        Gesture{"DrawnUpAndRightThenBottomLeftCornerResized",
                [](ProgramSession& s) { drag(*s.input, {100, 400}, {60, 440}); }, QRect(60, 100, 440, 340), {100, 400},
                {500, 100}}),
    [](const ::testing::TestParamInfo<Gesture>& info) { return std::string(info.param.name); });
}  // namespace
