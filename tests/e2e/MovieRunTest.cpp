#include "shell/Rect.h"
#include "support/MovieRunSteps.h"
#include "support/ProgramSession.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace MovieRunSteps;

// From the tools window to a saved, playing movie, with the real program on its own X server.
namespace {
// The region to record: four coloured quadrants of 160 x 120 pixels.
const QRect kRegion(200, 150, 320, 240);
const unsigned kQuadrants[] = {0xd02020, 0x20b040, 0x2040d0, 0xe0c020};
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
  click(s, setup, kSetupHeight, kSelectRegion);
  ASSERT_TRUE(s.waitForOverlay());
  s.input->moveTo(kRegion.left(), kRegion.top());
  s.input->buttonDown();
  s.input->moveTo(kRegion.center().x(), kRegion.center().y());
  s.input->moveTo(kRegion.right() + 1, kRegion.bottom() + 1);
  s.input->buttonUp();
  // Past the double-press time, then the double click inside the selection.
  QThread::msleep(700);
  s.input->doubleClick(kRegion.center().x(), kRegion.center().y());
  ASSERT_TRUE(s.waitForLog(" -- SuperSelection.Close()"));
  setup = s.waitForWindow(QStringLiteral("Movie Capture"));
  ASSERT_FALSE(setup.isNull());
  const QImage screen = s.input->grabRoot(kRegion);

  // Start, and F8 after two seconds ends the recording.
  QThread::msleep(200);
  s.input->moveTo(5, 5);
  click(s, setup, kSetupHeight, kStart);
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
  click(s, result, kResultHeight, kSave);
  ASSERT_TRUE(answerSaveDialog(s, path, SaveEnd::FileWritten)) << s.input->mappedWindowNames().join(", ").toStdString();
  ASSERT_TRUE(VellicorProcess::waitFor([&] { return QFileInfo::exists(path); }, 30000));
  ASSERT_TRUE(s.waitForLog("~recMovie::ProcessFrames()"));
  EXPECT_EQ(videoStream(path), QStringLiteral("video,320,240"));

  // Page 2: the player shows the first frame, the recorded quadrants, fitted into its area.
  // 320 x 256 in 340 x 220: 275 x 220 at left 32, the picture 272 x 204 above the controller bar.
  const QRect picture(result.left() + 32 + 1, result.bottom() + 1 - kResultHeight, 272, 204);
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
    click(s, setup, kSetupHeight, kStart);
    if (!recordUntilF8(1)) return QRect();
    return s.waitForWindow(QStringLiteral("Finished Movie"), 20000);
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
  click(s, setup, kSetupHeight, kStart);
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
  click(s, setup, kSetupHeight, kStart);
  ASSERT_FALSE(s.waitForWindow(QStringLiteral("Vellicor")).isNull());
  ASSERT_TRUE(s.waitForFocus(QStringLiteral("Vellicor"), 10000)) << s.input->focusedWindowName().toStdString();
  s.input->tap("Return");
  const QString firstPath = out.filePath(QStringLiteral("first.mov"));
  ASSERT_TRUE(answerSaveDialog(s, firstPath, SaveEnd::FileWritten));
  ASSERT_TRUE(recordUntilF8(2));
  const QRect second = s.waitForWindow(QStringLiteral("Finished Movie"), 20000);
  ASSERT_FALSE(second.isNull()) << "the second recording has no result window";
  // It stays: no window of an earlier recording is deleted under it.
  QThread::msleep(500);
  ASSERT_EQ(s.input->windowGeometries(QStringLiteral("Finished Movie")).size(), 1);

  click(s, second, kResultHeight, kSave);
  const QString secondPath = out.filePath(QStringLiteral("second"));
  ASSERT_TRUE(answerSaveDialog(s, secondPath + ".mov", SaveEnd::FileWritten));
  ASSERT_TRUE(s.waitForLog("~recMovie::ProcessFrames()", 2));
  EXPECT_EQ(videoStream(firstPath), QStringLiteral("video,320,240"));
  EXPECT_EQ(videoStream(secondPath + ".mov"), QStringLiteral("video,320,240"));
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
  ASSERT_TRUE(startRecording(s, FrameStore::OnDisk));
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
  click(s, result, kResultHeight, kSave);
  EXPECT_TRUE(s.waitForWindow(QStringLiteral("Save As"), 3000).isNull()) << "a recording without frames offered a save";
  EXPECT_FALSE(QFileInfo::exists(tempMovie()));
  EXPECT_TRUE(QDir(s.xdg.supportFolder()).entryList({QStringLiteral("*.mov")}, QDir::Files).isEmpty());
  // The close button's question is not asked: there is nothing to save.
  click(s, result, kResultHeight, kDelete);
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
  click(s, result, kResultHeight, kSave);
  // No file can be made in /sys, not even by root.
  ASSERT_TRUE(typeSavePath(s, QStringLiteral("/sys/vellicor.mov")));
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
  EXPECT_EQ(videoStream(kept), QStringLiteral("video,320,240"));
  ASSERT_FALSE(s.waitForWindow(QStringLiteral("Vellicor")).isNull());
  ASSERT_TRUE(s.waitForFocus(QStringLiteral("Vellicor"), 10000));
  s.input->tap("Return");
  ASSERT_TRUE(s.waitForNoWindow(QStringLiteral("Vellicor")));
  // Delete discards the frames; the kept movie stays.
  QThread::msleep(200);
  click(s, result, kResultHeight, kDelete);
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
  EXPECT_EQ(videoStream(kept), QStringLiteral("video,320,240")) << "the kept movie was removed at the next start";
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
  ASSERT_TRUE(startRecording(s, FrameStore::OnDisk));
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
  pressStartOnDisk(s, setup);
  ASSERT_TRUE(recordUntilF8(1));
  const QRect result = s.waitForWindow(QStringLiteral("Finished Movie"), 20000);
  ASSERT_FALSE(result.isNull());
  EXPECT_FALSE(frameFiles().isEmpty());
  EXPECT_TRUE(QFileInfo::exists(keep));
  QThread::msleep(200);
  click(s, result, kResultHeight, kDelete);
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
  ASSERT_TRUE(answerSaveDialog(s, path, SaveEnd::FileWritten)) << "Return did not press Save";
  ASSERT_TRUE(VellicorProcess::waitFor([&] { return QFileInfo::exists(path); }, 30000));
  ASSERT_TRUE(s.waitForLog("~recMovie::ProcessFrames()"));
  EXPECT_EQ(videoStream(path), QStringLiteral("video,320,240"));
  ASSERT_TRUE(s.quit());
  out.removeRecursively();
}
