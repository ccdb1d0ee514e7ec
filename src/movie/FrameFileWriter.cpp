/*
 * Runs frame writes on worker threads fed from one queue guarded by a mutex. Queue blocks the
 * caller while six jobs wait. Each worker takes the front job and marks its index in flight while
 * it writes without the lock, then keeps the lowest failed index and its reason. Wait and WaitFor
 * sleep on the same condition variable. The destructor sets stopping and joins the workers, which
 * first write everything still queued.
 */
#include "movie/FrameFileWriter.h"

#include "movie/FrameFile.h"

#include <algorithm>

namespace {
// Frames waiting to be written: enough to ride out a slow disk for a moment.
constexpr size_t kMaxQueued = 6;
}  // namespace

FrameFileWriter::FrameFileWriter(const HeldFolder& folder, int workers) : folder_(folder) {
  // At least one worker, even when workers is zero or negative.
  for (int i = 0; i < std::max(1, workers); ++i) workers_.emplace_back([this] { Work(); });
}

FrameFileWriter::~FrameFileWriter() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void FrameFileWriter::Queue(int index, const QString& name, const QImage& picture) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return queue_.size() < kMaxQueued; });
  queue_.push_back(Job{index, name, picture});
  lock.unlock();
  changed_.notify_all();
}

void FrameFileWriter::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    // Empty here only when stopping, so queued frames are still written before a worker exits.
    if (queue_.empty()) break;
    Job job = std::move(queue_.front());
    queue_.pop_front();
    // Listed before unlocking, so WaitFor never finds the frame in neither place.
    inFlight_.push_back(job.index);
    lock.unlock();
    // Wakes a Queue call that is blocked on a full queue.
    changed_.notify_all();

    QString why;
    const bool ok = FrameFile::Write(job.picture, folder_, job.name, &why);
    job.picture = QImage();

    lock.lock();
    // Workers can finish out of order: if frame 5 fails after frame 3 failed, 3 is kept.
    if (!ok && (firstFailure_ < 0 || job.index < firstFailure_)) {
      firstFailure_ = job.index;
      failureReason_ = why;
    }
    inFlight_.erase(std::find(inFlight_.begin(), inFlight_.end(), job.index));
    changed_.notify_all();
  }
}

void FrameFileWriter::Wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return queue_.empty() && inFlight_.empty(); });
}

void FrameFileWriter::WaitFor(int index) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] {
    const bool queued = std::any_of(queue_.begin(), queue_.end(), [&](const Job& j) { return j.index == index; });
    return !queued && std::find(inFlight_.begin(), inFlight_.end(), index) == inFlight_.end();
  });
}

int FrameFileWriter::FirstFailure() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return firstFailure_;
}

QString FrameFileWriter::FailureReason() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return failureReason_;
}
