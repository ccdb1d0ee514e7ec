#pragma once
#include <QImage>
#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

// Writes frame pictures to their files on worker threads, off the recording loop's thread.
// A frame that could not be written is remembered, so the store can end the recording there.
class FrameFileWriter {
public:
  explicit FrameFileWriter(int workers = 2);
  ~FrameFileWriter();
  FrameFileWriter(const FrameFileWriter&) = delete;
  FrameFileWriter& operator=(const FrameFileWriter&) = delete;

  // Queues frame number index for path; waits while too many frames are still being written.
  void Queue(int index, const QString& path, const QImage& picture);
  // Waits until every queued frame is written (or failed).
  void Wait();
  // The lowest frame number whose write failed, -1 when none did.
  int FirstFailure() const;
  // Why that frame could not be written.
  QString FailureReason() const;
  // Waits for path to be written, when it is still queued or being written.
  void WaitFor(const QString& path);

private:
  struct Job {
    int index;
    QString path;
    QImage picture;
  };
  void Work();

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> queue_;
  std::vector<QString> inFlight_;
  int firstFailure_ = -1;
  QString failureReason_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};
