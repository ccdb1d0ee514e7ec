#pragma once
#include <QImage>
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

class FrameSeries;
class MovieSettings;

// The recording loop: grabs the region once per frame period, follows the mouse, stamps the
// cursor mark, scales, and appends each frame to the store. Between frames it sleeps until the
// next frame is due instead of spinning.
class MovieRecorder {
public:
  enum class Outcome {
    Stopped,      // ended by the stop (invoke key, a failed frame, the memory bound or FrameLimit)
    FailedStart,  // nothing recorded; StartError() says why
  };

  explicit MovieRecorder(std::shared_ptr<MovieSettings> settings);

  // The pacing test: true, and lastCapture moved to now, when more than MSdelay microseconds
  // have passed since lastCapture.
  bool isReady();
  void StopRecording();
  Outcome RecordMovie(FrameSeries& series);
  // The text for a frame rate below 1.
  static QString BadRateText();
  // The user's text for a failed start.
  QString StartError() const { return startError_; }
  // Why the recording ended by itself, in the user's words; empty when the user stopped it.
  QString EarlyStopReason() const { return earlyStop_; }

  bool running = false;
  int32_t MSdelay = 0;
  double lastCapture = 0;
  std::shared_ptr<MovieSettings> settings;
  double StartTime = 0;
  int32_t framescaptured = 0;

  // Services, replaceable by tests. KeyTest is the hot-key monitor's test, run once per frame;
  // Stop ends the recording when a frame cannot be taken or kept (by default the manager's stop);
  // Sleep waits the given microseconds.
  std::function<void()> KeyTest;
  std::function<void()> Stop;
  std::function<void(int64_t)> Sleep;

  // What new recorders take as KeyTest and Sleep; an empty one means the real service.
  struct Services {
    std::function<void()> KeyTest;
    std::function<void(int64_t)> Sleep;
  };
  static Services Defaults;

private:
  // Grabs a store still holds (queued or as the base of the next difference) stay out of reuse;
  // beyond this many the oldest is left to the store alone.
  static constexpr size_t kMostRecent = 12;
  static QImage TakeSpare(std::deque<QImage>& recent);

  void EndEarly(const QString& logLine, const QString& why);
  QString startError_;
  QString earlyStop_;
};
