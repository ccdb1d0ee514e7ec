#pragma once
#include <QByteArray>
#include <QImage>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Frames held in memory, losslessly packed on worker threads: each frame is stored as its
// difference from the previous one (a whole frame every kKeyEvery), compressed with zstd. A screen
// recording changes little from frame to frame, so a minute of 1080p fits in a few hundred MB
// instead of 15 GB. Get returns exactly the pixels that were added.
class PackedFrames {
public:
  // limitBytes bounds what is held: packed frames plus the raw frames still waiting for a worker.
  explicit PackedFrames(int64_t limitBytes, int workers = 2);
  ~PackedFrames();
  PackedFrames(const PackedFrames&) = delete;
  PackedFrames& operator=(const PackedFrames&) = delete;

  // Appends a frame; false, and nothing added, when holding it would pass the bound or the
  // frame is null. Waits while too many frames are still being packed.
  bool Add(const QImage& frame);
  // Frame i as added, waiting for its packing; null when i is out of range.
  QImage Get(int i);
  int Count() const;
  // Packed bytes plus the raw bytes of frames not packed yet.
  int64_t HeldBytes() const;
  // Waits for the workers and drops every frame.
  void Clear();

  static constexpr int kKeyEvery = 60;

private:
  struct Entry {
    int width = 0;
    int height = 0;
    QImage::Format format = QImage::Format_Invalid;
    qsizetype bytesPerLine = 0;
    bool key = true;
    bool done = false;
    bool failed = false;
    QImage raw;       // until packed
    QImage previous;  // the frame a difference is taken against, until packed
    QByteArray packed;
  };
  void Work();
  bool Unpack(const Entry& e, QByteArray& into);

  const int64_t limit_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::unique_ptr<Entry>> entries_;
  std::deque<Entry*> queue_;
  int busy_ = 0;
  int64_t held_ = 0;
  bool stopping_ = false;
  QImage last_;
  std::vector<std::thread> workers_;
  // The last frame handed out, so reading in order costs one difference per frame.
  int cachedIndex_ = -1;
  QImage cached_;
};
