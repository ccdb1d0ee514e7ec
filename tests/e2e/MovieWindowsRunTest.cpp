// The movie windows of the real program on its own X server, driven through XTest as a user
// drives them: keys during a recording, Return in the result window, the player's slider dragged
// out of the window; and the movie file the user keeps, decoded back and compared with the screen.
#include "movie/MovieCheck.h"
#include "shell/Rect.h"
#include "support/MovieRunSteps.h"
#include "support/ProgramSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace MovieRunSteps;

namespace {
const QRect kRegion(200, 150, 320, 240);
// What the region shows before and after the change made half-way through the recording.
constexpr unsigned kBefore = 0x2060d0;
constexpr unsigned kAfter = 0xd08020;

bool near(QRgb a, QRgb b, int tolerance) {
  return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
         std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Taps key with the modifier held, as a user presses a combination; held long enough for the
// recording's once-a-frame key test to see it.
void tapWith(XTestDriver& input, const char* modifier, const char* key) {
  if (modifier) input.keyDown(modifier);
  input.tap(key, 300);
  if (modifier) input.keyUp(modifier);
}

// Drags with the left button from one desktop point to another in steps, and releases there.
void drag(XTestDriver& input, QPoint from, QPoint to) {
  input.moveTo(from.x(), from.y());
  input.buttonDown();
  for (int step = 1; step <= 8; ++step) {
    const QPoint at = from + (to - from) * step / 8;
    input.moveTo(at.x(), at.y());
  }
  input.buttonUp();
}
}  // namespace

TEST(MovieWindowsRun, OnlyTheInvokeKeyEndsTheRecordingAndThePlayerShowsWhatTheSliderIsDraggedTo) {
  ProgramSession s;
  const Rect region(kRegion.left(), kRegion.top(), kRegion.width(), kRegion.height());
  s.setPrefs({{"PPFunction", "0"}, {"showcursor", "False"}, {"MovieFollowMouse", "False"},
              {"movieregion", region.Serialize()}});
  ASSERT_TRUE(s.start()) << s.program->stderrText().constData();
  s.input->fillRoot(QRect(0, 0, 1280, 1024), 0x203040);
  s.input->createWindow(kRegion, kBefore, QStringLiteral("Before"));
  // A white mark in the top-left corner, which tells an upright picture from a turned one.
  s.input->createWindow(QRect(kRegion.topLeft(), QSize(24, 24)), 0xffffff, QStringLiteral("Mark"));
  s.input->moveTo(5, 5);
  const QRect setup = openMovieSetup(s);
  ASSERT_FALSE(setup.isNull());
  s.input->moveTo(5, 5);
  const QImage before = s.input->grabRoot(kRegion);

  // On disk, so the frames written can be counted while the recording runs.
  pressStartOnDisk(s, setup);
  ASSERT_TRUE(s.waitForLog(" -- FrameSeries.Constructor()")) << "the recording did not start";
  const QDir cache(s.xdg.supportFolder() + "/Movie Cache");
  const auto frames = [&] { return int(cache.entryList({QStringLiteral("*.pict")}, QDir::Files).size()); };
  // Waits until the recording has written count more frames: it is still running.
  const auto goesOn = [&](int count) {
    const int from = frames();
    return VellicorProcess::waitFor([&] { return frames() >= from + count; }, 10000);
  };
  ASSERT_TRUE(goesOn(3)) << "no frames written";

  // The invoke key with a modifier it does not have, and the other hot keys, do nothing now.
  struct NotAStop {
    const char* modifier;
    const char* key;
  };
  const auto keyPresses = [&] {
    int n = 0;
    for (const QByteArray& line : s.logLines()) n += line.startsWith("HandleKeyPress") ? 1 : 0;
    return n;
  };
  const int pressesBefore = keyPresses();
  const NotAStop keys[] = {{"Control_L", "F8"}, {"Shift_L", "F8"}, {"Alt_L", "F8"}, {nullptr, "F7"},
                           {"Shift_L", "F6"}, {nullptr, "F6"}};
  for (const NotAStop& k : keys) {
    SCOPED_TRACE(std::string(k.modifier ? k.modifier : "") + " " + k.key);
    tapWith(*s.input, k.modifier, k.key);
    ASSERT_TRUE(goesOn(2)) << "the recording stopped";
    EXPECT_EQ(s.countLog(" -- MovieManager.stopRecordingMovie()"), 0);
  }
  EXPECT_TRUE(s.cacheFiles().isEmpty()) << "a hot key took a shot during the recording";
  EXPECT_EQ(keyPresses(), pressesBefore) << s.log().constData();

  // Half-way, the region changes; the rest of the recording shows the change.
  s.input->createWindow(kRegion, kAfter, QStringLiteral("After"));
  s.input->sync();
  const QImage after = s.input->grabRoot(kRegion);
  ASSERT_TRUE(goesOn(3));
  // Held well past the stop, as a user holds it: the one press ends the recording and does no more.
  s.input->tap("F8", 800);
  ASSERT_TRUE(s.waitForLog(" -- MovieManager.stopRecordingMovie()", 1, 20000)) << "F8 did not end the recording";
  const QRect result = s.waitForWindow(QStringLiteral("Finished Movie"), 20000);
  ASSERT_FALSE(result.isNull());
  ASSERT_TRUE(s.waitForFocus(QStringLiteral("Finished Movie")));
  EXPECT_EQ(keyPresses(), pressesBefore + 1) << s.log().constData();
  EXPECT_TRUE(s.input->windowGeometry(QStringLiteral("Vellicor Tools")).isNull()) << "the held key opened the tools window";

  // Return saves, into the file the dialog is given.
  QDir out(QDir::temp().filePath(QStringLiteral("vellicor-movie-windows-%1").arg(QCoreApplication::applicationPid())));
  out.removeRecursively();
  ASSERT_TRUE(out.mkpath(QStringLiteral(".")));
  const QString path = out.filePath(QStringLiteral("kept.mov"));
  s.input->tap("Return");
  ASSERT_TRUE(answerSaveDialog(s, path, SaveEnd::WritingLoggedAndFileWritten));

  // The file holds the screen as it was: the first frames as before the change, the last after.
  const MovieCheck::Probe probe = MovieCheck::probe(path);
  ASSERT_TRUE(probe.ok);
  EXPECT_EQ(QSize(probe.width, probe.height), kRegion.size());
  const QList<QImage> decoded = MovieCheck::decode(path, kRegion.width(), kRegion.height());
  ASSERT_GE(decoded.size(), 8);
  EXPECT_EQ(decoded.size(), probe.frames);
  const QPoint probes[] = {{10, 10}, {160, 120}, {309, 229}};
  for (const QPoint& p : probes) {
    EXPECT_TRUE(near(decoded.first().pixel(p), before.pixel(p), 2)) << "first frame at " << p.x() << "," << p.y();
    EXPECT_TRUE(near(decoded.last().pixel(p), after.pixel(p), 2)) << "last frame at " << p.x() << "," << p.y();
  }

  // Page 2: the movie, 320 x 256 with its bar, fitted into the 340 x 220 player area is 275 x 220
  // at left 32; its picture is 272 x 204 above the 16 pixels of the controller bar, whose slider
  // starts after the 20-pixel play button.
  const QRect picture(result.left() + 32 + 1, result.bottom() + 1 - kResultHeight, 272, 204);
  const auto showing = [&](unsigned rgb) {
    return VellicorProcess::waitFor([&] {
      const QImage seen = s.input->grabRoot(picture);
      return near(seen.pixel(picture.width() / 2, picture.height() / 2), rgb, 8) &&
             near(seen.pixel(40, 40), rgb, 8) && near(seen.pixel(picture.width() - 20, picture.height() - 20), rgb, 8);
    }, 5000);
  };
  ASSERT_TRUE(showing(kBefore)) << "the player does not show the first frame";
  const int barY = 204 + 8;
  const QPoint sliderStart = inContent(result, kResultHeight, QPoint(32 + 21 + 4, barY));
  // The handle at the start, dragged past the window's right edge and released out there.
  drag(*s.input, sliderStart, QPoint(result.right() + 150, result.bottom() + 60));
  EXPECT_TRUE(showing(kAfter)) << "a drag released outside the window does not show the last frame";
  // And back, past the left edge.
  const QPoint sliderEnd = inContent(result, kResultHeight, QPoint(32 + 275 - 2 - 20 - 1 - 20 - 1 - 4, barY));
  drag(*s.input, sliderEnd, QPoint(result.left() - 120, result.top() - 40));
  EXPECT_TRUE(showing(kBefore)) << "a drag released left of the window does not show the first frame";

  ASSERT_TRUE(s.quit());
  EXPECT_TRUE(QFileInfo::exists(path)) << "the saved movie went";
  out.removeRecursively();
}
