#pragma once
#include <QImage>
#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

class HeldFolder;

// Writes frame pictures to their files in a folder held open, on worker threads, off the
// recording loop's thread. A frame that could not be written is remembered, so the store can end
// the recording there.
class FrameFileWriter {
public:
  // folder must outlive the writer.
  explicit FrameFileWriter(const HeldFolder& folder, int workers = 2);
  ~FrameFileWriter();
  FrameFileWriter(const FrameFileWriter&) = delete;
  FrameFileWriter& operator=(const FrameFileWriter&) = delete;

  // Queues frame number index for the file name; waits while too many frames are still being
  // written.
  void Queue(int index, const QString& name, const QImage& picture);
  // Waits until every queued frame is written (or failed).
  void Wait();
  // The lowest frame number whose write failed, -1 when none did.
  int FirstFailure() const;
  // Why that frame could not be written.
  QString FailureReason() const;
  // Waits for frame number index to be written, when it is still queued or being written.
  void WaitFor(int index);

private:
  struct Job {
    int index;
    QString name;
    QImage picture;
  };
  void Work();

  const HeldFolder& folder_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> queue_;
  std::vector<int> inFlight_;
  int firstFailure_ = -1;
  QString failureReason_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};
