/*
 * Add records each frame's layout and pixels as an Entry under mutex_, queues it, and returns at
 * once; worker threads take queued entries in order, XOR a non-key frame against its predecessor
 * outside the lock, compress with zstd, and then drop the raw pictures. Get rebuilds a frame by
 * unpacking from the nearest key frame forward, and reuses the last frame it rebuilt when reading
 * goes in order. All shared state is guarded by mutex_, and changed_ is notified on every change
 * that a waiter tests: queue length, done flags, busy_ and stopping_.
 */
#include "movie/PackedFrames.h"

#include <zstd.h>

#include <cstring>

namespace {
// Level 1: several hundred MB/s per thread; the differences are mostly zeros anyway.
constexpr int kLevel = 1;

bool sameLayout(const QImage& a, const QImage& b) {
  return !a.isNull() && !b.isNull() && a.size() == b.size() && a.format() == b.format() &&
         a.bytesPerLine() == b.bytesPerLine();
}

// XOR of two equal-sized buffers, eight bytes at a time.
void xorInto(uchar* dst, const uchar* a, const uchar* b, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    // memcpy reads and writes eight bytes with no alignment rule; the tail loop takes what
    // remains, so n = 10 is one word then two bytes.
    uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    x ^= y;
    std::memcpy(dst + i, &x, 8);
  }
  for (; i < n; ++i) dst[i] = a[i] ^ b[i];
}

// Frames waiting for a worker: enough to ride out a slow frame, few enough to bound memory.
constexpr size_t kMaxQueued = 6;
}  // namespace

PackedFrames::PackedFrames(int64_t limitBytes, int workers) : limit_(limitBytes) {
  // At least one worker starts, so a workers value of 0 or less still packs frames.
  for (int i = 0; i < std::max(1, workers); ++i) workers_.emplace_back([this] { Work(); });
}

PackedFrames::~PackedFrames() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (std::thread& t : workers_) t.join();
}

bool PackedFrames::Add(const QImage& frame) {
  if (frame.isNull()) return false;
  std::unique_lock<std::mutex> lock(mutex_);
  // Holds the caller back while the queue is full, so raw frames waiting to be packed stay
  // bounded.
  changed_.wait(lock, [this] { return queue_.size() < kMaxQueued; });
  if (held_ + int64_t(frame.sizeInBytes()) > limit_) return false;
  auto entry = std::make_unique<Entry>();
  entry->width = frame.width();
  entry->height = frame.height();
  entry->format = frame.format();
  entry->bytesPerLine = frame.bytesPerLine();
  entry->raw = frame;
  // A key frame at index 0, 60, 120 and so on, or whenever the size, format or row stride differs
  // from the last frame, since a XOR needs equal buffers.
  entry->key = entries_.empty() || entries_.size() % kKeyEvery == 0 || !sameLayout(frame, last_);
  // The reference keeps the predecessor's pixels alive for the worker until it has packed this
  // entry.
  if (!entry->key) entry->previous = last_;
  last_ = frame;
  held_ += frame.sizeInBytes();
  queue_.push_back(entry.get());
  entries_.push_back(std::move(entry));
  lock.unlock();
  changed_.notify_all();
  return true;
}

void PackedFrames::Work() {
  ZSTD_CCtx* cctx = ZSTD_createCCtx();
  QByteArray diff;
  QByteArray out;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    // After stopping_, workers still empty the queue: they leave only once it is empty.
    if (queue_.empty()) break;
    Entry* e = queue_.front();
    queue_.pop_front();
    ++busy_;
    const QImage raw = e->raw;
    const QImage previous = e->previous;
    lock.unlock();
    changed_.notify_all();

    const size_t n = size_t(raw.sizeInBytes());
    const uchar* source = raw.constBits();
    if (!e->key) {
      diff.resize(qsizetype(n));
      xorInto(reinterpret_cast<uchar*>(diff.data()), raw.constBits(), previous.constBits(), n);
      source = reinterpret_cast<const uchar*>(diff.constData());
    }
    out.resize(qsizetype(ZSTD_compressBound(n)));
    const size_t got = cctx ? ZSTD_compressCCtx(cctx, out.data(), size_t(out.size()), source, n, kLevel) : 0;
    const bool failed = !cctx || ZSTD_isError(got);

    lock.lock();
    e->failed = failed;
    if (!failed) e->packed = QByteArray(out.constData(), qsizetype(got));
    // Swaps the raw size for the packed one; a failed frame keeps an empty packed array, so held_
    // drops by n.
    held_ += e->packed.size() - int64_t(n);
    e->raw = QImage();
    e->previous = QImage();
    e->done = true;
    --busy_;
    changed_.notify_all();
  }
  lock.unlock();
  ZSTD_freeCCtx(cctx);
}

bool PackedFrames::Unpack(const Entry& e, QByteArray& into) {
  // The unpacked size must match exactly, e.g. 7680 bytes per line × 1080 lines.
  const size_t n = size_t(e.bytesPerLine) * size_t(e.height);
  into.resize(qsizetype(n));
  const size_t got = ZSTD_decompress(into.data(), n, e.packed.constData(), size_t(e.packed.size()));
  return !e.failed && !ZSTD_isError(got) && got == n;
}

QImage PackedFrames::Get(int i) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (i < 0 || i >= int(entries_.size())) return QImage();
  changed_.wait(lock, [&] { return entries_[size_t(i)]->done; });
  if (i == cachedIndex_) return cached_;
  // The frames up to i are packed too: queued in order, and a difference needs its predecessor.
  int start = i;
  // Fast path: when frame i-1 is cached and i is a difference, one XOR is enough; otherwise
  // rebuilding starts at the key frame before i.
  if (!(cachedIndex_ == i - 1 && !entries_[size_t(i)]->key)) {
    while (start > 0 && !entries_[size_t(start)]->key) --start;
    cachedIndex_ = -1;
  } else {
    start = i;
  }
  changed_.wait(lock, [&] {
    for (int k = start; k <= i; ++k)
      if (!entries_[size_t(k)]->done) return false;
    return true;
  });
  std::vector<const Entry*> chain;
  for (int k = start; k <= i; ++k) chain.push_back(entries_[size_t(k)].get());
  lock.unlock();

  QByteArray bytes;
  for (const Entry* e : chain) {
    if (!Unpack(*e, bytes)) {
      cachedIndex_ = -1;
      cached_ = QImage();
      return QImage();
    }
    if (e->key) {
      cached_ = QImage(e->width, e->height, e->format);
      if (cached_.isNull() || cached_.bytesPerLine() != e->bytesPerLine) return QImage();
      std::memcpy(cached_.bits(), bytes.constData(), size_t(bytes.size()));
    } else {
      uchar* bits = cached_.bits();  // detaches from a copy the caller still holds
      xorInto(bits, bits, reinterpret_cast<const uchar*>(bytes.constData()), size_t(bytes.size()));
    }
  }
  cachedIndex_ = i;
  return cached_;
}

int PackedFrames::Count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return int(entries_.size());
}

int64_t PackedFrames::HeldBytes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return held_;
}

void PackedFrames::Clear() {
  std::unique_lock<std::mutex> lock(mutex_);
  // Clearing waits until no worker holds an entry pointer, so none is freed under it.
  changed_.wait(lock, [this] { return queue_.empty() && busy_ == 0; });
  entries_.clear();
  held_ = 0;
  last_ = QImage();
  cachedIndex_ = -1;
  cached_ = QImage();
}
