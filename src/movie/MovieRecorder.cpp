#include "movie/MovieRecorder.h"

#include "capture/GlobalCapture.h"
#include "hotkeys/keymonitor.h"
#include "movie/FrameSeries.h"
#include "movie/MovieManager.h"
#include "movie/MovieSettings.h"
#include "platform/Clock.h"
#include "platform/pictures/PictureMemory.h"
#include "platform/ScreenGrabber.h"
#include "platform/desktop/QuitSignals.h"
#include "platform/Screens.h"
#include "shell/App.h"
#include "shell/RunTools.h"

#include <QPainter>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {
double now() { return double(Clock::Current().Microseconds()); }

// The rule that a late frame is never made up turns every oversleep into a lost share of the
// rate, and a scheduler wakes us some 50 us to a few ms late. So sleep to just before the time
// and yield for the last half millisecond: about 1.5 % of a core at 30 frames a second.
void PreciseSleep(int64_t micros) {
  constexpr int64_t kSpin = 500;
  const int64_t until = Clock::Current().Microseconds() + micros;
  if (micros > kSpin) std::this_thread::sleep_for(std::chrono::microseconds(micros - kSpin));
  while (Clock::Current().Microseconds() < until) std::this_thread::yield();
}
void log(const QString& text) { RunTools::DebugWrite(text); }
}  // namespace

MovieRecorder::Services MovieRecorder::Defaults;

MovieRecorder::MovieRecorder(std::shared_ptr<MovieSettings> s) : settings(std::move(s)) {
  if (!settings) log(QStringLiteral("error passing movie parameters"));
  KeyTest = Defaults.KeyTest;
  if (!KeyTest)
    KeyTest = [] {
      if (TheApp() && TheApp()->mytimer) TheApp()->mytimer->TestKeys();
    };
  Sleep = Defaults.Sleep;
  if (!Sleep) Sleep = PreciseSleep;
  Stop = [] { MovieManager::stopRecordingMovie(); };
}

QString MovieRecorder::BadRateText() {
  return QStringLiteral("The movie could not be started: the frame rate must be at least 1.");
}

bool MovieRecorder::isReady() {
  if (MSdelay < now() - lastCapture) {
    lastCapture = now();
    return true;
  }
  return false;
}

void MovieRecorder::StopRecording() {
  running = false;
  if (!settings) return;
  settings->FinalDuration = (now() / 1000 - StartTime) / 1000;
  if (framescaptured <= 0)
    settings->FinalFPS = 0;
  else if (settings->FinalDuration <= 0)
    settings->FinalFPS = std::max(1, settings->DesiredFrameRate);
  else
    settings->FinalFPS = std::max(1, MovieSettings::ToInt32(framescaptured / settings->FinalDuration));
}

void MovieRecorder::EndEarly(const QString& logLine, const QString& why) {
  log(logLine);
  // Set before the stop, which shows it in the result window.
  earlyStop_ = why;
  // The frame under way was not kept: the results count what the store holds.
  --framescaptured;
  if (running && Stop) Stop();
  running = false;
}

QImage MovieRecorder::TakeSpare(std::deque<QImage>& recent) {
  QImage spare;
  for (auto it = recent.begin(); it != recent.end();) {
    if (!it->isDetached()) {
      ++it;
    } else if (spare.isNull()) {
      spare = std::move(*it);
      it = recent.erase(it);
    } else {
      // More than one free picture is memory held for nothing.
      it = recent.erase(it);
    }
  }
  return spare;
}

MovieRecorder::Outcome MovieRecorder::RecordMovie(FrameSeries& series) {
  running = false;
  if (!settings || !settings->Bounds) {
    startError_ = QStringLiteral("The movie could not be started: no region was chosen.");
    return Outcome::FailedStart;
  }
  const MovieSettings& s = *settings;
  int32_t x = s.Bounds->AbsLeft();
  int32_t y = s.Bounds->AbsTop();
  const int32_t W = s.Width();
  const int32_t H = s.Height();
  const int32_t sw = s.FrameWidth();
  const int32_t sh = s.FrameHeight();
  if (W <= 0 || H <= 0) {
    startError_ = QStringLiteral("The movie could not be started: the region is empty.");
    return Outcome::FailedStart;
  }
  if (!(s.ScaleFactor > 0) || sw <= 0 || sh <= 0) {
    startError_ = QStringLiteral("The movie could not be started: choose a scale for the frames.");
    return Outcome::FailedStart;
  }
  if (s.DesiredFrameRate <= 0) {
    startError_ = BadRateText();
    return Outcome::FailedStart;
  }
  const bool scaled = s.ScaleFactor != 1.0;
  QImage buffer;
  if (scaled) buffer = PictureMemory::NewPicture(QSize(sw, sh), QImage::Format_RGB32);
  if (scaled && buffer.isNull()) {
    log(QStringLiteral("error allocating ram for screen buffer. movie aborted."));
    startError_ = QStringLiteral("The movie could not be started: there is not enough memory for its frames.");
    return Outcome::FailedStart;
  }

  const QList<QRect> screens = Screens::Current().List();
  const bool oneScreen = screens.size() == 1;
  const QRect screen0 = screens.value(0);
  const int32_t halfW = W / 2;
  const int32_t halfH = H / 2;
  const int32_t maxX = screen0.width() - W;
  const int32_t maxY = screen0.height() - H;
  MSdelay = MovieSettings::ToInt32(1000000.0 / s.DesiredFrameRate);

  lastCapture = now();
  running = true;
  StartTime = now() / 1000;
  ScreenGrabber& grabber = ScreenGrabber::Current();
  // The recent grabs: once the store has let go of one, the next grab fills it again.
  std::deque<QImage> recent;
  while (running) {
    if (!isReady()) {
      // Due once more than MSdelay has passed: sleep to just past that moment, then test again.
      const double wait = lastCapture + MSdelay + 1 - now();
      if (wait > 0 && Sleep) Sleep(int64_t(wait));
      continue;
    }
    ++framescaptured;
    if (framescaptured == s.FrameLimit) {
      EndEarly(QStringLiteral("The maximum movie size you specified has been reached."),
               QStringLiteral("the maximum movie size you specified has been reached."));
      break;
    }
    if (KeyTest) KeyTest();
    // The event loop, which acts on the quit signals, does not run while this one does.
    if (running && QuitSignals::Received()) {
      EndEarly(QStringLiteral("Quit signal; recording stopped"), QStringLiteral("the program was asked to quit."));
      break;
    }

    const QPoint mouse = grabber.MousePosition();
    if (s.TrackMouse) {
      x = mouse.x() - halfW;
      y = mouse.y() - halfH;
      if (oneScreen) {
        x = std::min(maxX, std::max(0, x));
        y = std::min(maxY, std::max(0, y));
      }
    }
    QImage picture = GlobalCapture::RawScreenshot(x, y, W, H, TakeSpare(recent));
    if (picture.isNull()) {
      // RawScreenshot has told the user; the movie keeps what was taken.
      EndEarly(QStringLiteral("Screen grab failed; recording stopped"),
               QStringLiteral("the screen could not be grabbed."));
      break;
    }
    if (s.ShowMouse) {
      QPainter g(&picture);
      GlobalCapture::AddMouseMark(&g, mouse.x() - x, mouse.y() - y);
    }
    // Kept after the painting, which would otherwise copy the picture away from this reference.
    if (recent.size() >= kMostRecent) recent.pop_front();
    recent.push_back(picture);
    if (scaled) {
      // Painting detaches the buffer from the frame the store may still hold, so reusing it is safe.
      QPainter g(&buffer);
      g.drawImage(QRect(0, 0, sw, sh), picture, QRect(0, 0, W, H));
      g.end();
      picture = buffer;
    }
    if (!series.AddFrame(picture)) {
      EndEarly(QStringLiteral("Frame could not be stored; recording stopped"), series.RefusedReason());
      break;
    }
  }
  return Outcome::Stopped;
}
