// The finished movie's player in the real program, under openbox, driven by keys alone through
// XTest: Space plays and pauses, the arrows step, Home and End go to the ends, and Tab reaches each
// control of the controller bar and the window's buttons. What the player shows is read from the
// screen and compared with the saved movie's own frames, decoded by ffmpeg.
#include "movie/MovieCheck.h"
#include "shell/Rect.h"
#include "support/MovieRunSteps.h"
#include "support/ProgramSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QUrl>

#include <functional>

#include <gtest/gtest.h>

using namespace MovieRunSteps;

namespace {
const QRect kRegion(200, 150, 320, 240);
// The rate typed into the set-up window: slow enough that every frame gets a colour of its own, also
// on busy cores (the colour changes as soon as the frame before is on disk).
constexpr const char* kRate = "2";
constexpr int kLeastFrames = 10;
// The colour the region has while frame i is recorded: no two of the first sixty alike.
unsigned colour(int i) {
  return unsigned(((i * 17 + 40) % 256) << 16 | ((i * 37 + 80) % 256) << 8 | ((i * 113 + 160) % 256));
}

bool near(QRgb a, QRgb b, int tolerance) {
  return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
         std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

class MoviePlayerKeysRun : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(s.x.ok());
    ASSERT_TRUE(s.startWindowManager());
    out.removeRecursively();
    ASSERT_TRUE(out.mkpath(QStringLiteral("bin")));
    // What the desktop is asked to open, written down by a stand-in for its opener.
    opened = out.filePath(QStringLiteral("opened.txt"));
    QFile opener(out.filePath(QStringLiteral("bin/xdg-open")));
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
    opener.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + QFile::encodeName(opened) + "'\n");
    opener.close();
    opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    s.setEnv(QStringLiteral("PATH"), out.filePath(QStringLiteral("bin")) + ":" + qEnvironmentVariable("PATH"));
    const Rect region(kRegion.left(), kRegion.top(), kRegion.width(), kRegion.height());
    s.setPrefs({{"PPFunction", "0"}, {"showcursor", "False"}, {"MovieFollowMouse", "False"},
                {"movieregion", region.Serialize()}});
  }
  void TearDown() override { out.removeRecursively(); }

  QStringList openedLines() const {
    QFile f(opened);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts) : QStringList();
  }

  ProgramSession s;
  // Named before anything can fail: a QDir without a path is the current folder.
  QDir out{QDir::temp().filePath(QStringLiteral("vellicor-player-keys-%1").arg(QCoreApplication::applicationPid()))};
  QString opened;
};
}  // namespace

TEST_F(MoviePlayerKeysRun, ThePlayerIsPlayedSteppedAndSoughtByKeysAndTabReachesEachControl) {
  ASSERT_TRUE(s.start()) << s.program->stderrText().constData();
  s.input->fillRoot(QRect(0, 0, 1280, 1024), 0x203040);
  s.input->fillRoot(kRegion, colour(0));
  s.input->moveTo(5, 5);
  const QRect setup = openMovieSetup(s);
  ASSERT_FALSE(setup.isNull());
  // The rate field: its text chosen whole and replaced.
  click(s, setup, kSetupHeight, QPoint(272 + 40, 44 + 10));
  s.input->keyDown("Control_L");
  s.input->tap("a");
  s.input->keyUp("Control_L");
  s.input->tap(kRate);
  s.input->moveTo(5, 5);
  pressStartOnDisk(s, setup);
  ASSERT_TRUE(s.waitForLog(" -- FrameSeries.Constructor()")) << "the recording did not start";
  const QDir cache(s.xdg.supportFolder() + "/Movie Cache");
  const auto frames = [&] { return int(cache.entryList({QStringLiteral("*.pict")}, QDir::Files).size()); };
  // Each frame written, the region takes the next colour, up to the end of the recording.
  const QByteArray stopped = " -- MovieManager.stopRecordingMovie()";
  int next = 1;
  const auto followFrames = [&](const std::function<bool()>& until) {
    return VellicorProcess::waitFor([&] {
      if (frames() >= next && next < 60) {
        s.input->fillRoot(kRegion, colour(next++));
        s.input->sync();
      }
      return until();
    }, 20000);
  };
  ASSERT_TRUE(followFrames([&] { return next > kLeastFrames; })) << "frame " << next << " not written";
  s.input->tap("F8", 300);
  ASSERT_TRUE(followFrames([&] { return s.countLog(stopped) > 0; })) << "F8 did not end the recording";
  const QRect result = s.waitForWindow(QStringLiteral("Finished Movie"), 20000);
  ASSERT_FALSE(result.isNull());
  ASSERT_TRUE(s.waitForFocus(QStringLiteral("Finished Movie")));
  const QString path = out.filePath(QStringLiteral("keys.mov"));
  s.input->tap("Return");
  ASSERT_TRUE(answerSaveDialog(s, path, SaveEnd::WritingLoggedAndFileWritten));
  ASSERT_TRUE(s.waitForFocus(QStringLiteral("Finished Movie")));

  // The saved movie's frames, as ffmpeg reads them: what each position must show.
  const QList<QImage> decoded = MovieCheck::decode(path, kRegion.width(), kRegion.height());
  ASSERT_GE(decoded.size(), kLeastFrames);
  const int last = int(decoded.size()) - 1;
  const auto colourOf = [&](int frame) { return decoded[frame].pixel(160, 120); };
  for (int i = 1; i <= last; ++i)
    ASSERT_FALSE(near(colourOf(i), colourOf(i - 1), 16)) << "frames " << i - 1 << " and " << i << " look alike";

  // The movie, 320 x 256 with its bar, fitted into the 340 x 220 player area: 275 x 220 at left
  // 32, its picture 272 x 204 above the controller bar.
  const QRect picture(result.left() + 32 + 1, result.bottom() + 1 - kResultHeight, 272, 204);
  const auto seen = [&] { return s.input->grabRoot(picture).pixel(picture.width() / 2, picture.height() / 2); };
  const auto shows = [&](int frame) {
    return VellicorProcess::waitFor([&] { return near(seen(), colourOf(frame), 8); }, 5000);
  };
  // Still: the picture keeps its frame for longer than a frame takes at the movie's rate.
  const auto staysAt = [&](int frame) {
    if (!shows(frame)) return false;
    QThread::msleep(600);
    return near(seen(), colourOf(frame), 8);
  };
  const auto playing = [&](int from) {
    return VellicorProcess::waitFor([&] { return !near(seen(), colourOf(from), 8); }, 5000);
  };
  ASSERT_TRUE(staysAt(0)) << "the player does not show the first frame, or plays by itself";

  struct Step {
    const char* what;
    std::vector<const char*> keys;
    int frame;  // what the picture then shows and keeps
  };
  // The play button has the keys when the movie appears.
  const Step steps[] = {
      {"Right steps forward", {"Right"}, 1},
      {"Right again", {"Right"}, 2},
      {"Left steps back", {"Left"}, 1},
      {"End goes to the last frame", {"End"}, last},
      {"Right at the end stays", {"Right"}, last},
      {"Home goes to the first frame", {"Home"}, 0},
      {"Left at the start stays", {"Left"}, 0},
      {"Return is not the player's", {"Return"}, 0},
      {"Escape is not the player's", {"Escape"}, 0},
      // Tab order: the slider, where Up moves one frame and Page Up ten.
      {"Tab to the slider, Up", {"Tab", "Up"}, 1},
      {"the slider's Page Up", {"Prior"}, std::min(11, last)},
      {"the slider's Home", {"Home"}, 0},
      {"the slider's End", {"End"}, last},
      {"the slider's Page Down", {"Next"}, std::max(0, last - 10)},
      {"the slider's Left steps back", {"Left"}, std::max(0, last - 11)},
      {"back to the start", {"Home"}, 0},
      {"the slider's Right steps forward", {"Right"}, 1},
      {"the slider's Down", {"Down"}, 0},
      {"the slider's Right twice", {"Right", "Right"}, 2},
      {"Tab to step back, Space", {"Tab", "space"}, 1},
      {"Tab to step forward, Space", {"Tab", "space"}, 2},
      {"Space again on step forward", {"space"}, 3},
      {"Right on step forward", {"Right"}, 4},
      {"Shift+Tab to step back, Space", {"Shift+Tab", "space"}, 3},
      {"Left on step back", {"Left"}, 2},
      {"Tab to step forward, Return presses nothing", {"Tab", "Return"}, 2},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    for (const char* key : step.keys) {
      if (QByteArray(key) == "Shift+Tab") {
        s.input->keyDown("Shift_L");
        s.input->tap("Tab");
        s.input->keyUp("Shift_L");
      } else {
        s.input->tap(key);
      }
    }
    EXPECT_TRUE(staysAt(step.frame)) << "shows " << QString::number(seen(), 16).toStdString() << ", frame "
                                     << step.frame << " is " << QString::number(colourOf(step.frame), 16).toStdString();
    ASSERT_FALSE(s.input->windowGeometry(QStringLiteral("Finished Movie")).isNull()) << "the window went";
  }
  EXPECT_TRUE(openedLines().isEmpty()) << openedLines().join(", ").toStdString();

  // The window's buttons follow the bar: Open QuickTime opens the movie, Show In Finder its folder.
  s.input->tap("Tab");
  s.input->tap("space");
  EXPECT_TRUE(VellicorProcess::waitFor([&] { return openedLines().size() == 1; }, 5000));
  s.input->tap("Tab");
  s.input->tap("space");
  EXPECT_TRUE(VellicorProcess::waitFor([&] { return openedLines().size() == 2; }, 5000));
  const QStringList lines = openedLines();
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(QUrl(lines[0]).toLocalFile(), path);
  EXPECT_EQ(QDir(QUrl(lines[1]).toLocalFile()).absolutePath(), out.absolutePath());

  // A step button that goes grey with the keys on it hands them to the play button, never on
  // round the window: Space then plays (from the first frame, and on past the third), and opens
  // nothing. Step forward, two controls before Show In Finder, greys at the last frame; step back,
  // two after the play button, at the first.
  const auto shiftTab = [&] {
    s.input->keyDown("Shift_L");
    s.input->tap("Tab");
    s.input->keyUp("Shift_L");
  };
  const auto playsOnPastFrame3 = [&] {
    return VellicorProcess::waitFor([&] { return near(seen(), colourOf(3), 8); }, 5000);
  };
  shiftTab();
  shiftTab();
  s.input->tap("End");
  ASSERT_TRUE(staysAt(last));
  s.input->tap("space");
  EXPECT_TRUE(playsOnPastFrame3()) << "Space after step forward went grey did not play";
  s.input->tap("space");
  s.input->tap("Tab");
  s.input->tap("Tab");
  s.input->tap("Home");
  ASSERT_TRUE(staysAt(0));
  s.input->tap("space");
  EXPECT_TRUE(playsOnPastFrame3()) << "Space after step back went grey did not play";
  EXPECT_EQ(openedLines().size(), 2) << "Space went to another button";
  s.input->tap("space");
  QThread::msleep(300);
  int pausedAt = -1;
  for (int f = 0; f <= last; ++f)
    if (near(seen(), colourOf(f), 8)) pausedAt = f;
  ASSERT_GE(pausedAt, 0);
  EXPECT_TRUE(staysAt(pausedAt)) << "Space did not pause";
  // Space on the slider plays too: to the last frame, where playing stops; Space then starts over.
  s.input->tap("Tab");
  s.input->tap("space");
  EXPECT_TRUE(VellicorProcess::waitFor([&] { return near(seen(), colourOf(last), 8); }, 20000));
  EXPECT_TRUE(staysAt(last));
  s.input->tap("space");
  EXPECT_TRUE(playing(last)) << "Space at the end did not play again";

  ASSERT_TRUE(s.quit());
  EXPECT_TRUE(QFileInfo::exists(path));
}
