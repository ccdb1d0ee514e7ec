#include "shell/Rect.h"
#include "support/ProgramSession.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <sys/stat.h>

#include <gtest/gtest.h>

// From the tools window to a saved, playing movie, with the real program on its own X server.
namespace {
// The region to record: four coloured quadrants of 160 x 120 pixels.
const QRect kRegion(200, 150, 320, 240);
const unsigned kQuadrants[] = {0xd02020, 0x20b040, 0x2040d0, 0xe0c020};
// The set-up window's buttons and the result window's Save button, in their content's
// coordinates; the content sits at the bottom of each window, under its menu bar.
const QPoint kSelectRegion(308 + 55, 127 + 10);
const QPoint kStart(430 + 27, 127 + 10);
const QPoint kSave(249 + 34, 232 + 10);
const QPoint kDelete(163 + 34, 232 + 10);
const QPoint kHarddrive(38 + 10, 76 + 10);

QPoint inContent(const QRect& window, int contentHeight, QPoint p) {
  return QPoint(window.left() + p.x(), window.bottom() + 1 - contentHeight + p.y());
}

// Types a path of lower-case letters, digits and / - . into the focused field.
void typePath(XTestDriver& input, const QString& text) {
  for (QChar c : text) {
    const char* sym = c == '/' ? "slash" : c == '-' ? "minus" : c == '.' ? "period" : nullptr;
    const QByteArray plain(1, char(c.toLatin1()));
    input.tap(sym ? sym : plain.constData(), 5);
  }
}

QString ffprobe(const QString& path) {
  QProcess p;
  p.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                      QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                                      QStringLiteral("stream=codec_type,width,height"), QStringLiteral("-of"),
                                      QStringLiteral("csv=p=0"), path});
  p.waitForFinished(30000);
  return QString::fromLatin1(p.readAllStandardOutput()).trimmed();
}

// Answers the open save dialog with path and waits for the file.
::testing::AssertionResult answerSaveDialog(ProgramSession& s, const QString& path) {
  if (s.waitForWindow(QStringLiteral("Save As")).isNull())
    return ::testing::AssertionFailure() << "no save dialog: " << s.input->mappedWindowNames().join(", ").toStdString();
  // Typed only once the dialog holds the keyboard: a busy program maps it before it takes it.
  if (!s.waitForFocus(QStringLiteral("Save As"), 10000))
    return ::testing::AssertionFailure() << "the save dialog did not take the keyboard; it went to "
                                         << s.input->focusedWindowName().toStdString();
  s.input->keyDown("Control_L");
  s.input->tap("a");
  s.input->keyUp("Control_L");
  typePath(*s.input, path);
  s.input->tap("Return");
  const auto lastLogLines = [&] {
    const QList<QByteArray> lines = s.logLines();
    return lines.mid(std::max<qsizetype>(0, lines.size() - 12)).join("\n").toStdString();
  };
  // The dialog's name completer lists what an earlier prefix of the path matched (the temporary
  // folder holds many); on a loaded machine its list may still be up when Return comes, and then
  // Return only closes the list, as it would for a user, who presses Return again.
  if (!s.waitForNoWindow(QStringLiteral("Save As"), 3000)) s.input->tap("Return");
  if (!s.waitForNoWindow(QStringLiteral("Save As")))
    return ::testing::AssertionFailure() << "the save dialog stayed open after Return; the log ends:\n"
                                         << lastLogLines();
  // The movie is written from its frames after the dialog closes, slowly on a loaded machine.
  if (!VellicorProcess::waitFor([&] { return QFileInfo::exists(path); }, 60000))
    return ::testing::AssertionFailure() << "not saved: " << path.toStdString() << "; in its folder: "
                                         << QDir(QFileInfo(path).path()).entryList(QDir::Files).join(", ").toStdString()
                                         << "; the log ends:\n" << lastLogLines();
  return ::testing::AssertionSuccess();
}

// From F8 to the set-up window through the tools window's movie area: its rectangle once the
// tools window is gone and the set-up window holds the keyboard, or an empty one.
QRect openMovieSetup(ProgramSession& s) {
  const QRect tools = s.tapUntilWindow("F8", QStringLiteral("Vellicor Tools"));
  if (tools.isNull()) return {};
  s.input->click(tools.left() + 340 + 70, tools.top() + 14 + 57);
  const QRect setup = s.waitForWindow(QStringLiteral("Movie Capture"));
  if (setup.isNull() || !s.waitForNoWindow(QStringLiteral("Vellicor Tools")) ||
      !s.waitForFocus(QStringLiteral("Movie Capture")))
    return {};
  return setup;
}

bool near(QRgb a, QRgb b, int tolerance) {
  return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
         std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}
}  // namespace

TEST(MovieRun, ToolsWindowToASavedMovieThatPlays) {
  ProgramSession s;
  s.setPrefs({{"PPFunction", "0"}, {"showcursor", "False"}, {"MovieFollowMouse", "False"}});
  ASSERT_TRUE(s.start()) << s.program->stderrText().constData();
  s.input->fillRoot(QRect(0, 0, 1280, 1024), 0x203040);
  for (int i = 0; i < 4; ++i)
    s.input->createWindow(QRect(kRegion.left() + (i % 2) * 160, kRegion.top() + (i / 2) * 120, 160, 120),
                          kQuadrants[i], QStringLiteral("Quadrant %1").arg(i));
  s.input->moveTo(5, 5);

  // The tools window's movie area opens the set-up window.
  QRect setup = openMovieSetup(s);
  ASSERT_FALSE(setup.isNull());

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

  // Start, and F8 after two seconds ends the recording.
  QThread::msleep(200);
  s.input->moveTo(5, 5);
  const QPoint start = inContent(setup, 167, kStart);
  s.input->click(start.x(), start.y());
  ASSERT_TRUE(s.waitForLog(" -- FrameSeries.Constructor()"));
  QThread::msleep(2000);
  s.input->tap("F8", 300);
  const QRect result = s.waitForWindow(QStringLiteral("Finished Movie"), 20000);
  ASSERT_FALSE(result.isNull()) << s.log().constData();

  // Save through the save dialog, answered by typing the file's path.
  // A folder name that typePath can type.
  QDir out(QDir::temp().filePath(QStringLiteral("vellicor-movie-%1").arg(QCoreApplication::applicationPid())));
  out.removeRecursively();
  ASSERT_TRUE(out.mkpath(QStringLiteral(".")));
  const QString path = out.filePath(QStringLiteral("run.mov"));
  QThread::msleep(200);
  const QPoint save = inContent(result, 270, kSave);
  s.input->click(save.x(), save.y());
  ASSERT_TRUE(answerSaveDialog(s, path)) << s.input->mappedWindowNames().join(", ").toStdString();
  ASSERT_TRUE(VellicorProcess::waitFor([&] { return QFileInfo::exists(path); }, 30000));
  ASSERT_TRUE(s.waitForLog("~recMovie::ProcessFrames()"));
  EXPECT_EQ(ffprobe(path), QStringLiteral("video,320,240"));

  // Page 2: the player shows the first frame, the recorded quadrants, fitted into its area.
  // 320 x 256 in 340 x 220: 275 x 220 at left 32, the picture 272 x 204 above the controller bar.
  const QRect picture(result.left() + 32 + 1, result.bottom() + 1 - 270, 272, 204);
  const QPoint probes[] = {{picture.width() / 4, picture.height() / 4},
                           {picture.width() * 3 / 4, picture.height() / 4},
                           {picture.width() / 4, picture.height() * 3 / 4},
                           {picture.width() * 3 / 4, picture.height() * 3 / 4}};
  const bool shown = VellicorProcess::waitFor([&] {
    const QImage seen = s.input->grabRoot(picture);
    for (int i = 0; i < 4; ++i) {
      const QPoint inScreen(probes[i].x() * 320 / picture.width(), probes[i].y() * 240 / picture.height());
      if (!near(seen.pixel(probes[i]), screen.pixel(inScreen), 8)) return false;
    }
    return true;
  }, 10000);
  EXPECT_TRUE(shown) << "the player does not show the recorded screen";
  ASSERT_TRUE(s.quit());
  out.removeRecursively();
  // The region is kept for the next recording.
  Rect stored;
  stored.Deserialize(s.savedPref("movieregion"));
  EXPECT_EQ(QRect(stored.left, stored.top, stored.width, stored.height), kRegion);
}

namespace {
// Each step waits for what it caused, so a step that fails names itself.
class MovieSteps : public ::testing::Test {
protected:
  void SetUp() override {
    Rect region(kRegion.left(), kRegion.top(), kRegion.width(), kRegion.height());
    s.setPrefs({{"PPFunction", "0"}, {"showcursor", "False"}, {"MovieFollowMouse", "False"}, {"movieregion", region.Serialize()}});
    out.removeRecursively();
    out.mkpath(QStringLiteral("."));
  }
  void TearDown() override { out.removeRecursively(); }
  void click(const QRect& window, int contentHeight, QPoint p) {
    const QPoint at = inContent(window, contentHeight, p);
    s.input->click(at.x(), at.y());
  }
  // Records for a moment after the n-th store is made, then F8.
  ::testing::AssertionResult recordUntilF8(int n) {
    if (!s.waitForLog(" -- FrameSeries.Constructor()", n)) return ::testing::AssertionFailure() << "recording " << n << " did not start";
    QThread::msleep(800);
    s.input->tap("F8", 300);
    if (!s.waitForLog(" -- MovieManager.stopRecordingMovie()", n, 20000))
      return ::testing::AssertionFailure() << "recording " << n << " did not stop";
    return ::testing::AssertionSuccess();
  }
  // Starts the program, records the stored region for a moment and returns the result window,
  // or a null rectangle when a step failed.
  QRect recordFirstMovie() {
    if (!s.start()) {
      ADD_FAILURE() << s.program->stderrText().constData();
      return QRect();
    }
    s.input->moveTo(5, 5);
    const QRect setup = openMovieSetup(s);
    if (setup.isNull()) return QRect();
    click(setup, 167, kStart);
    if (!recordUntilF8(1)) return QRect();
    return s.waitForWindow(QStringLiteral("Finished Movie"), 20000);
  }
  // Starts the program and a recording of the stored region into "Movie Cache"; true once its
  // frame store is made.
  ::testing::AssertionResult startDiskRecording() {
    if (!s.start()) return ::testing::AssertionFailure() << s.program->stderrText().constData();
    s.input->moveTo(5, 5);
    const QRect setup = openMovieSetup(s);
    if (setup.isNull()) return ::testing::AssertionFailure() << "no movie set-up window";
    click(setup, 167, kHarddrive);
    QThread::msleep(100);
    click(setup, 167, kStart);
    if (!s.waitForLog(" -- FrameSeries.Constructor()")) return ::testing::AssertionFailure() << "the recording did not start";
    return ::testing::AssertionSuccess();
  }
  QString movieCache() const { return s.xdg.supportFolder() + "/Movie Cache"; }
  QStringList frameFiles() const { return QDir(movieCache()).entryList({QStringLiteral("*.pict")}, QDir::Files); }
  QString tempMovie() const { return s.xdg.supportFolder() + "/Recorded Movie.mov"; }

  ProgramSession s;
  // A folder name that typePath can type.
  QDir out{QDir::temp().filePath(QStringLiteral("vellicor-movies-%1").arg(QCoreApplication::applicationPid()))};
};

TEST_F(MovieSteps, SecondRecordingWithTheFirstResultWindowOpenEndsInItsOwnWindow) {
  const QRect first = recordFirstMovie();
  ASSERT_FALSE(first.isNull());

  // The first result window stays open; a second recording is set up over it.
  QThread::msleep(1000);
  QRect setup = openMovieSetup(s);
  ASSERT_FALSE(setup.isNull()) << s.input->mappedWindowNames().join(", ").toStdString() << s.log().constData();
  ASSERT_FALSE(s.input->windowGeometry(QStringLiteral("Finished Movie")).isNull());
  // Start asks about the unsaved first recording; Escape cancels and keeps both windows.
  click(setup, 167, kStart);
  ASSERT_FALSE(s.waitForWindow(QStringLiteral("Vellicor")).isNull()) << "no question about the unsaved recording";
  ASSERT_TRUE(s.waitForFocus(QStringLiteral("Vellicor"), 10000)) << s.input->focusedWindowName().toStdString();
  s.input->tap("Escape");
  ASSERT_TRUE(s.waitForNoWindow(QStringLiteral("Vellicor")));
  EXPECT_FALSE(s.waitForWindow(QStringLiteral("Finished Movie")).isNull());
  setup = s.waitForWindow(QStringLiteral("Movie Capture"));
  ASSERT_FALSE(setup.isNull());
  EXPECT_EQ(s.countLog(" -- FrameSeries.Constructor()"), 1);

  // Start again; Return saves the first recording, then the second one runs.
  QThread::msleep(200);
  click(setup, 167, kStart);
  ASSERT_FALSE(s.waitForWindow(QStringLiteral("Vellicor")).isNull());
  ASSERT_TRUE(s.waitForFocus(QStringLiteral("Vellicor"), 10000)) << s.input->focusedWindowName().toStdString();
  s.input->tap("Return");
  const QString firstPath = out.filePath(QStringLiteral("first.mov"));
  ASSERT_TRUE(answerSaveDialog(s, firstPath));
  ASSERT_TRUE(recordUntilF8(2));
  const QRect second = s.waitForWindow(QStringLiteral("Finished Movie"), 20000);
  ASSERT_FALSE(second.isNull()) << "the second recording has no result window";
  // It stays: no window of an earlier recording is deleted under it.
  QThread::msleep(500);
  ASSERT_EQ(s.input->windowGeometries(QStringLiteral("Finished Movie")).size(), 1);

  click(second, 270, kSave);
  const QString secondPath = out.filePath(QStringLiteral("second"));
  ASSERT_TRUE(answerSaveDialog(s, secondPath + ".mov"));
  ASSERT_TRUE(s.waitForLog("~recMovie::ProcessFrames()", 2));
  EXPECT_EQ(ffprobe(firstPath), QStringLiteral("video,320,240"));
  EXPECT_EQ(ffprobe(secondPath + ".mov"), QStringLiteral("video,320,240"));
  EXPECT_FALSE(QFileInfo::exists(tempMovie()));
  ASSERT_TRUE(s.quit());
}

// A disk-mode recording whose first frame's name is taken by something that is no frame file (a
// FIFO): it keeps no frame, its result window says so with the reason, and there is no Save and
// nothing written.
TEST_F(MovieSteps, ARecordingThatKeptNoFrameSaysWhyAndOffersNoSave) {
  ASSERT_TRUE(QDir().mkpath(movieCache()));
  const QString fifo = movieCache() + "/0000.pict";
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  ASSERT_TRUE(startDiskRecording());
  // The recording ends by itself at the frame after the one that could not be written.
  const auto noFrameLine = [&] {
    for (const QByteArray& line : s.logLines())
      if (line.startsWith("The recording kept no frame: ")) return line;
    return QByteArray();
  };
  ASSERT_TRUE(VellicorProcess::waitFor([&] { return !noFrameLine().isEmpty(); }, 20000)) << s.log().constData();
  EXPECT_TRUE(noFrameLine().contains("could not be written")) << noFrameLine().constData();
  const QRect result = s.waitForWindow(QStringLiteral("Finished Movie"), 20000);
  ASSERT_FALSE(result.isNull());
  // Where Save was, a click opens no save dialog.
  QThread::msleep(200);
  click(result, 270, kSave);
  EXPECT_TRUE(s.waitForWindow(QStringLiteral("Save As"), 3000).isNull()) << "a recording without frames offered a save";
  EXPECT_FALSE(QFileInfo::exists(tempMovie()));
  EXPECT_TRUE(QDir(s.xdg.supportFolder()).entryList({QStringLiteral("*.mov")}, QDir::Files).isEmpty());
  // The close button's question is not asked: there is nothing to save.
  click(result, 270, kDelete);
  ASSERT_TRUE(s.waitForNoWindow(QStringLiteral("Finished Movie")));
  EXPECT_TRUE(QFileInfo(fifo).exists()) << "the FIFO, not ours, was removed";
  ASSERT_TRUE(s.quit());
}

// A save to a place where the movie cannot be written keeps the movie under a name of its own,
// which the message gives; the next start's clean-up of the temporary movie leaves it.
TEST_F(MovieSteps, AMovieKeptAfterAFailedSaveOutlivesTheNextStart) {
  const QRect result = recordFirstMovie();
  ASSERT_FALSE(result.isNull());
  QThread::msleep(200);
  click(result, 270, kSave);
  ASSERT_FALSE(s.waitForWindow(QStringLiteral("Save As")).isNull());
  ASSERT_TRUE(s.waitForFocus(QStringLiteral("Save As"), 10000));
  s.input->keyDown("Control_L");
  s.input->tap("a");
  s.input->keyUp("Control_L");
  // No file can be made in /sys, not even by root.
  typePath(*s.input, QStringLiteral("/sys/vellicor.mov"));
  s.input->tap("Return");
  const auto keptLine = [&] {
    for (const QByteArray& line : s.logLines())
      if (line.startsWith("The movie was kept as ")) return QString::fromUtf8(line.mid(22));
    return QString();
  };
  ASSERT_TRUE(VellicorProcess::waitFor([&] { return !keptLine().isEmpty(); }, 60000))
      << s.input->mappedWindowNames().join(", ").toStdString() << "\n" << s.log().constData();
  const QString kept = keptLine();
  EXPECT_EQ(QFileInfo(kept).absolutePath(), QFileInfo(s.xdg.supportFolder()).absoluteFilePath());
  EXPECT_TRUE(QFileInfo(kept).fileName().startsWith("Recorded Movie ")) << kept.toStdString();
  // The message names the kept file.
  const QByteArray told = "It was kept as \"" + kept.toUtf8() + "\".";
  EXPECT_TRUE(VellicorProcess::waitFor([&] {
    for (const QByteArray& line : s.logLines())
      if (line.startsWith("The movie could not be saved as") && line.endsWith(told)) return true;
    return false;
  }, 5000)) << s.log().constData();
  EXPECT_EQ(ffprobe(kept), QStringLiteral("video,320,240"));
  ASSERT_FALSE(s.waitForWindow(QStringLiteral("Vellicor")).isNull());
  ASSERT_TRUE(s.waitForFocus(QStringLiteral("Vellicor"), 10000));
  s.input->tap("Return");
  ASSERT_TRUE(s.waitForNoWindow(QStringLiteral("Vellicor")));
  // Delete discards the frames; the kept movie stays.
  QThread::msleep(200);
  click(result, 270, kDelete);
  ASSERT_TRUE(s.waitForNoWindow(QStringLiteral("Finished Movie")));
  EXPECT_TRUE(QFileInfo::exists(kept));
  ASSERT_TRUE(s.quit());

  // The first run's log goes, so the next run's log tells when its start-up is done; a crash
  // marker, as the session leaves before its first start, makes the next run log again.
  QFile::remove(s.xdg.supportFolder() + "/crash.log");
  {
    QFile marker(s.xdg.supportFolder() + "/pidfile");
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.write("1\n");
  }
  ASSERT_TRUE(s.start()) << s.program->stderrText().constData();
  EXPECT_EQ(ffprobe(kept), QStringLiteral("video,320,240")) << "the kept movie was removed at the next start";
  ASSERT_TRUE(s.quit());
  QFile::remove(kept);
}

TEST_F(MovieSteps, LeftoversOfAKilledRecordingGoAtTheNextStartAndTheUsersFilesStay) {
  QDir().mkpath(movieCache());
  const QString keep = movieCache() + "/keep.txt";
  {
    QFile f(keep);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("mine");
  }
  ASSERT_TRUE(startDiskRecording());
  ASSERT_TRUE(VellicorProcess::waitFor([&] { return frameFiles().size() >= 3; }, 10000)) << "no frames written";
  EXPECT_TRUE(QFileInfo::exists(keep)) << "the recording deleted the user's file";
  s.program->kill9();
  // A temporary movie cut off part-way, as a kill during writing leaves it.
  {
    QFile f(tempMovie());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'm'));
  }

  // The killed run's log goes first, so the next run's log tells when its start-up is done.
  ASSERT_TRUE(QFile::remove(s.xdg.supportFolder() + "/crash.log"));
  ASSERT_TRUE(s.start()) << s.program->stderrText().constData();
  EXPECT_EQ(frameFiles(), QStringList());
  EXPECT_FALSE(QFileInfo::exists(tempMovie()));
  EXPECT_TRUE(QFileInfo::exists(keep));

  // A disk-mode recording and its deletion leave the user's file too.
  const QRect setup = openMovieSetup(s);
  ASSERT_FALSE(setup.isNull());
  click(setup, 167, kHarddrive);
  QThread::msleep(100);
  click(setup, 167, kStart);
  ASSERT_TRUE(recordUntilF8(1));
  const QRect result = s.waitForWindow(QStringLiteral("Finished Movie"), 20000);
  ASSERT_FALSE(result.isNull());
  EXPECT_FALSE(frameFiles().isEmpty());
  EXPECT_TRUE(QFileInfo::exists(keep));
  QThread::msleep(200);
  click(result, 270, kDelete);
  ASSERT_TRUE(s.waitForNoWindow(QStringLiteral("Finished Movie")));
  EXPECT_TRUE(VellicorProcess::waitFor([&] { return frameFiles().isEmpty(); }, 5000));
  EXPECT_FALSE(QFileInfo::exists(tempMovie())) << "an empty temporary movie was left";
  QFile f(keep);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("mine"));
  ASSERT_TRUE(s.quit());
}
}  // namespace

// The keyboard alone, under a window manager: Return in the set-up window starts the recording
// of the stored region, and Return in the result window saves it.
TEST(MovieRun, ReturnStartsTheRecordingAndReturnSavesIt) {
  ProgramSession s;
  ASSERT_TRUE(s.startWindowManager()) << s.windowManager->errors().constData();
  const Rect region(kRegion.left(), kRegion.top(), kRegion.width(), kRegion.height());
  s.setPrefs({{"PPFunction", "0"}, {"showcursor", "False"}, {"MovieFollowMouse", "False"},
              {"movieregion", region.Serialize()}});
  ASSERT_TRUE(s.start()) << s.program->stderrText().constData();
  s.input->moveTo(5, 5);

  ASSERT_FALSE(openMovieSetup(s).isNull()) << s.input->focusedWindowName().toStdString();
  s.input->moveTo(5, 5);
  s.input->tap("Return");
  ASSERT_TRUE(s.waitForLog(" -- FrameSeries.Constructor()")) << "Return did not start the recording";
  // A second of recording, then F8 ends it.
  QThread::msleep(1000);
  s.input->tap("F8", 300);
  ASSERT_FALSE(s.waitForWindow(QStringLiteral("Finished Movie"), 20000).isNull()) << s.log().constData();
  ASSERT_TRUE(s.waitForFocus(QStringLiteral("Finished Movie"))) << s.input->focusedWindowName().toStdString();

  QDir out(QDir::temp().filePath(QStringLiteral("vellicor-movie-keys-%1").arg(QCoreApplication::applicationPid())));
  out.removeRecursively();
  ASSERT_TRUE(out.mkpath(QStringLiteral(".")));
  const QString path = out.filePath(QStringLiteral("keys.mov"));
  s.input->tap("Return");
  ASSERT_TRUE(answerSaveDialog(s, path)) << "Return did not press Save";
  ASSERT_TRUE(VellicorProcess::waitFor([&] { return QFileInfo::exists(path); }, 30000));
  ASSERT_TRUE(s.waitForLog("~recMovie::ProcessFrames()"));
  EXPECT_EQ(ffprobe(path), QStringLiteral("video,320,240"));
  ASSERT_TRUE(s.quit());
  out.removeRecursively();
}
