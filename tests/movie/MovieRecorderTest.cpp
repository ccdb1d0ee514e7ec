#include "MovieFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include "support/FileSizeLimit.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>

namespace {
class MovieRecorderTest : public MovieFixture {};

TEST_F(MovieRecorderTest, FrameIsDueOnlyAfterMoreThanItsPeriod) {
  MovieRecorder recorder(settings(QRect(0, 0, 10, 10), 20));
  recorder.MSdelay = MovieSettings::ToInt32(1000000.0 / 20);
  EXPECT_EQ(recorder.MSdelay, 50000);
  struct Case {
    int64_t elapsed;
    bool ready;
  };
  for (const Case& c : {Case{49999, false}, Case{50000, false}, Case{50001, true}}) {
    recorder.lastCapture = double(clock.micros);
    clock.micros += c.elapsed;
    EXPECT_EQ(recorder.isReady(), c.ready) << c.elapsed;
    // A frame that fires takes a fresh reading; one that does not changes nothing.
    EXPECT_EQ(recorder.lastCapture, double(c.ready ? clock.micros : clock.micros - c.elapsed));
  }
}

TEST_F(MovieRecorderTest, LoopSleepsUntilEachFrameIsDueAndNeverRunsFast) {
  // Every grab costs 30 ms of the 50 ms period; the loop must sleep the rest, not spin.
  onGrab = [this](int n) {
    clock.micros += 30000;
    if (n == 6) keys.held.insert(kF8);
  };
  MovieManager::startRecordingMovie(settings(QRect(0, 0, 32, 24), 20));
  ASSERT_EQ(grabTimes.size(), 7u);
  for (size_t i = 1; i < grabTimes.size(); ++i) EXPECT_GT(grabTimes[i] - grabTimes[i - 1], 50000) << i;
  // One sleep per frame, to just past its due time.
  EXPECT_LE(sleeps, 8);
  EXPECT_EQ(MovieManager::MovieCache->NumberFrames, 7);
}

TEST_F(MovieRecorderTest, RegionFollowingTheMouseHasTheseOrigins) {
  struct Case {
    const char* name;
    QList<QRect> screens;
    QSize region;
    QPoint mouse;
    QPoint origin;
  };
  const QRect one(0, 0, 1440, 900);
  const QRect second(1440, 0, 1280, 1024);
  const Case cases[] = {
      {"kept inside the screen", {one}, {400, 300}, {10, 890}, {0, 600}},
      {"centred on the mouse", {one}, {400, 300}, {700, 450}, {500, 300}},
      {"odd sizes halve downward", {one}, {301, 201}, {500, 500}, {350, 400}},
      {"two screens are not limited", {one, second}, {400, 300}, {2000, 100}, {1800, -50}},
      {"wider than the screen", {one}, {1600, 300}, {700, 450}, {-160, 300}},
      {"wider than the screen, mouse at the left", {one}, {1600, 300}, {0, 450}, {-160, 300}},
  };
  for (const Case& c : cases) {
    screens.screens = c.screens;
    grabber.mouse = c.mouse;
    grabRects.clear();
    auto s = settings(QRect(QPoint(5, 5), c.region), 30);
    s->TrackMouse = true;
    s->FrameLimit = 2;  // one frame taken
    FrameSeries series(false);
    MovieRecorder recorder(s);
    bool stopped = false;
    recorder.Stop = [&] { stopped = true; };
    recorder.RecordMovie(series);
    ASSERT_EQ(grabRects.size(), 1u) << c.name;
    EXPECT_EQ(grabRects[0], QRect(c.origin, c.region)) << c.name;
    EXPECT_TRUE(stopped) << c.name;
  }
}

TEST_F(MovieRecorderTest, InvokeKeyAtTheKthFrameStopsWithKFramesAndTheResultShown) {
  // A 640 x 480 region at half scale; the key is held when frame 5 is counted.
  pressInvokeAfterGrab(4);
  MovieManager::startRecordingMovie(settings(QRect(100, 50, 640, 480), 10, 0.5));
  ASSERT_TRUE(MovieManager::MovieCache);
  FrameSeries& store = *MovieManager::MovieCache;
  EXPECT_EQ(store.NumberFrames, 5);
  EXPECT_EQ(store.Frame(4).size(), QSize(320, 240));
  EXPECT_EQ(RunTools::AppState(), 0);
  EXPECT_FALSE(MovieManager::Recorder->running);
  // The read-outs: the region before scaling, and the store's size when the stop ran (4 frames).
  EXPECT_EQ(readout("picSize"), "640 x 480");
  // Four frames of 320 x 240 x 4 bytes plus their headers: 1.17 MB.
  EXPECT_EQ(readout("filesize"), "1.2 MB");
  // Five frames, one every 100.001 ms of the fake clock: 10 a second.
  EXPECT_EQ(MovieManager::movSettings->FinalFPS, 10);
  EXPECT_EQ(readout("framespersecond"), "10");
  EXPECT_EQ(readout("movieLength"), "1 Seconds");
  EXPECT_TRUE(wMovieDisplay()->isVisible());
  // Stopped by the user: no reason to give.
  EXPECT_FALSE(wMovieDisplay()->StopReason->isVisible());
  EXPECT_EQ(logCount("HandleKeyPress: 1"), 1);
  EXPECT_EQ(logCount(" -- MovieManager.stopRecordingMovie()"), 1);
}

TEST_F(MovieRecorderTest, FramesComeBackExactlyInBothModes) {
  for (bool disk : {false, true}) {
    grabRects.clear();
    pressInvokeAfterGrab(2);
    auto s = settings(QRect(7, 9, 33, 21), 25, 1, disk);
    s->ShowMouse = false;
    MovieManager::startRecordingMovie(s);
    FrameSeries& store = *MovieManager::MovieCache;
    ASSERT_EQ(store.NumberFrames, 3) << disk;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(store.Frame(i), pattern(QRect(7, 9, 33, 21), i + 1)) << disk << i;
    if (disk) {
      EXPECT_EQ(QDir(movieCache()).entryList(QDir::Files), (QStringList{"0000.pict", "0001.pict", "0002.pict"}));
      EXPECT_EQ(store.FrameCount(), 2);
    }
    keys.held.clear();
    monitor.TestKeys();
    MovieManager::EraseMovieFiles();
    EXPECT_FALSE(QFileInfo::exists(movieCache()));
  }
}

TEST_F(MovieRecorderTest, AchievedRateIsRoundedAndAtLeastOne) {
  struct Case {
    int fps;
    int64_t grabCost;  // fake microseconds each grab takes
    int frames;
    int expected;
  };
  // 10 fps asked with 4.2 ms grabs: 9.6 achieved, shown as 10. Two frames in 5 s: 0.4, shown as 1.
  for (const Case& c : {Case{10, 4166, 10, 10}, Case{1, 4000000, 2, 1}}) {
    grabRects.clear();
    onGrab = [this, c](int n) {
      clock.micros += c.grabCost;
      if (n == c.frames - 1) keys.held.insert(kF8);
    };
    MovieManager::startRecordingMovie(settings(QRect(0, 0, 16, 16), c.fps));
    EXPECT_EQ(MovieManager::MovieCache->NumberFrames, c.frames);
    EXPECT_EQ(MovieManager::movSettings->FinalFPS, c.expected) << c.fps;
    keys.held.clear();
    monitor.TestKeys();
  }
}

TEST_F(MovieRecorderTest, BadStartReturnsToIdleAtOnceWithOneMessage) {
  struct Case {
    const char* name;
    QRect region;
    int fps;
    double scale;
    const char* told;
  };
  const Case cases[] = {
      {"empty region", QRect(10, 10, 0, 0), 10, 1, "The movie could not be started: the region is empty."},
      {"zero-width region", QRect(10, 10, 0, 50), 10, 1, "The movie could not be started: the region is empty."},
      {"no scale", QRect(0, 0, 100, 100), 10, 0, "The movie could not be started: choose a scale for the frames."},
      {"scale too small for a pixel", QRect(0, 0, 1, 1), 10, 0.25,
       "The movie could not be started: choose a scale for the frames."},
      {"zero rate", QRect(0, 0, 100, 100), 0, 1, "The movie could not be started: the frame rate must be at least 1."},
      {"negative rate", QRect(0, 0, 100, 100), -5, 1,
       "The movie could not be started: the frame rate must be at least 1."},
      {"no memory for the frame buffer", QRect(0, 0, 30000, 30000), 10, 4,
       "The movie could not be started: there is not enough memory for its frames."},
  };
  MovieManager::EraseMovieFiles();  // nothing recorded yet: nothing happens
  for (const Case& c : cases) {
    messages.clear();
    MovieManager::startRecordingMovie(settings(c.region, c.fps, c.scale));
    EXPECT_EQ(RunTools::AppState(), 0) << c.name;
    EXPECT_EQ(messages, QStringList{c.told}) << c.name;
    EXPECT_TRUE(grabRects.empty()) << c.name;
    EXPECT_FALSE(MovieManager::MovieCache) << c.name;
  }
}

// A "Movie Cache" others may write in is refused: the recording does not start, and the user is told
// which folder stopped it.
TEST_F(MovieRecorderTest, AFrameFolderThatIsRefusedStopsTheStartAndSaysWhich) {
  ASSERT_TRUE(QDir().mkpath(movieCache()));
  ASSERT_EQ(::chmod(QFile::encodeName(movieCache()).constData(), 0777), 0);
  MovieManager::startRecordingMovie(settings(QRect(0, 0, 32, 24), 10, 1, true));
  EXPECT_EQ(RunTools::AppState(), 0);
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].startsWith("The movie could not be started. The folder \"" +
                                     QDir::toNativeSeparators(movieCache()) + "\""))
      << messages[0].toStdString();
  EXPECT_TRUE(grabRects.empty());
}

TEST_F(MovieRecorderTest, FrameThatCannotBeTakenOrKeptEndsThroughTheNormalStopAndSaysWhy) {
  std::optional<FileSizeLimit> fullDisk;
  struct Case {
    const char* name;
    bool disk;
    std::function<void()> arrange;
    int kept;
    // What the result window's reason line names.
    QString reason;
  };
  const Case cases[] = {
      {"failed grab", false, [this] { failGrabAt = 4; }, 3, "could not be grabbed"},
      // Room for one raw frame: the second no longer fits beside the first.
      {"memory bound", false, [] { FrameSeries::MemoryBound = 64 * 48 * 4 + 1; }, 1, "memory"},
      // A folder in a frame file's place survives the emptying of "Movie Cache" and cannot be written.
      {"frame file not written", true, [this] { QDir().mkpath(movieCache() + "/0003.pict"); }, 3, "could not be written"},
      // Files may not grow past a few bytes: the scratch disk is full from the first frame on.
      {"scratch disk full", true, [&] { fullDisk.emplace(20); }, 0, QString::fromLocal8Bit(std::strerror(EFBIG))},
      // Something that is no frame file holds the first frame's name.
      {"first frame's name taken", true, [this] {
         QDir().mkpath(movieCache());
         ASSERT_EQ(::mkfifo(QFile::encodeName(movieCache() + "/0000.pict").constData(), 0600), 0); },
       0, "could not be written"},
  };
  for (const Case& c : cases) {
    failGrabAt = -1;
    grabRects.clear();
    FrameSeries::MemoryBound = int64_t(1) << 30;
    messages.clear();
    c.arrange();
    const int64_t started = clock.micros;
    MovieManager::startRecordingMovie(settings(QRect(0, 0, 64, 48), 30, 1, c.disk));
    fullDisk.reset();
    // The rate counts the kept frames only, over the time from the start to the frame that failed
    // by the fake clock (3 frames in 133 ms: 22 a second, where counting the failed frame too
    // would give the 30 asked for).
    ASSERT_FALSE(grabTimes.empty()) << c.name;
    const double seconds = double(grabTimes.back() - started) / 1e6;
    const int rate = std::max(1, int(std::lround(c.kept / seconds)));
    EXPECT_EQ(RunTools::AppState(), 0) << c.name;
    ASSERT_TRUE(MovieManager::MovieCache) << c.name;
    FrameSeries& store = *MovieManager::MovieCache;
    EXPECT_EQ(store.NumberFrames, c.kept) << c.name;
    for (int i = 0; i <= store.FrameCount(); ++i) EXPECT_FALSE(store.Frame(i).isNull()) << c.name << i;
    class wMovieDisplay* window = wMovieDisplay();
    EXPECT_TRUE(window->isVisible()) << c.name;
    // A recording with no frame says so, with the reason, in place of the progress, and has no Save.
    QLabel* reason = c.kept > 0 ? window->StopReason : window->NoFrames;
    EXPECT_TRUE(reason->isVisible()) << c.name;
    EXPECT_TRUE(reason->text().contains(c.reason)) << c.name << ": " << reason->text().toStdString();
    EXPECT_EQ(window->NoFrames->isVisible(), c.kept == 0) << c.name;
    EXPECT_EQ(window->PushButton4->isVisible(), c.kept > 0) << c.name;
    if (!c.disk) {
      EXPECT_EQ(MovieManager::movSettings->FinalFPS, rate) << c.name;
      EXPECT_EQ(readout("framespersecond"), QString::number(rate)) << c.name;
    } else {
      // The disk store notices the failure on its own schedule: below the rate asked, at least.
      EXPECT_LT(MovieManager::movSettings->FinalFPS, 30) << c.name;
      EXPECT_GT(MovieManager::movSettings->FinalFPS, 0) << c.name;
    }
    window->PushButton5->click();
    QDir(movieCache() + "/0003.pict").removeRecursively();
    QFile::remove(movieCache() + "/0000.pict");
  }
}
}  // namespace
