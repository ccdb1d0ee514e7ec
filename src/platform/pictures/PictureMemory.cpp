#include "platform/pictures/PictureMemory.h"

#include <sys/mman.h>

#include <cstdint>
#include <limits>
#include <mutex>
#include <vector>

namespace {
constexpr size_t kLargePage = size_t(2) << 20;
// Below this an ordinary allocation is as cheap.
constexpr size_t kMinBytes = size_t(1) << 20;

struct Mapping {
  void* start;
  size_t length;
};

// Mappings of pictures that went, kept for the next pictures: the pages of a reused mapping are in
// memory already, while a fresh one pays for every page the first time it is written. Two cover
// the shot being saved and the next grab; more would only hold memory.
constexpr size_t kPooled = 2;
std::mutex poolLock;
std::vector<Mapping*>& pool() {
  static auto* mappings = new std::vector<Mapping*>();  // never destroyed: pictures may outlive statics
  return *mappings;
}

// Pictures are released on any thread (an encoder's copy may be the last), hence the lock.
void Unmap(void* info) {
  auto* mapping = static_cast<Mapping*>(info);
  {
    std::lock_guard<std::mutex> hold(poolLock);
    if (pool().size() < kPooled) {
      pool().push_back(mapping);
      return;
    }
  }
  munmap(mapping->start, mapping->length);
  delete mapping;
}

// A kept mapping of exactly this length, or nullptr.
Mapping* Reuse(size_t length) {
  std::lock_guard<std::mutex> hold(poolLock);
  for (auto it = pool().begin(); it != pool().end(); ++it) {
    if ((*it)->length != length) continue;
    Mapping* mapping = *it;
    pool().erase(it);
    return mapping;
  }
  // Kept mappings of another size (the screen changed) only hold memory now.
  for (Mapping* stale : pool()) {
    munmap(stale->start, stale->length);
    delete stale;
  }
  pool().clear();
  return nullptr;
}

QImage Wrap(Mapping* mapping, const QSize& size, qint64 bytesPerLine, QImage::Format format) {
  QImage picture(static_cast<uchar*>(mapping->start), size.width(), size.height(), bytesPerLine, format, Unmap,
                 mapping);
  if (picture.isNull()) Unmap(mapping);
  return picture;
}
}  // namespace

namespace PictureMemory {
QImage NewPicture(const QSize& size, QImage::Format format) {
  if (size.isEmpty()) return QImage();
  const int depth = QImage::toPixelFormat(format).bitsPerPixel();
  // Rows padded to 32 bits, as QImage pads them.
  const qint64 bytesPerLine = ((qint64(size.width()) * depth + 31) >> 5) << 2;
  const qint64 bytes = bytesPerLine * size.height();
  if (bytesPerLine > std::numeric_limits<int>::max() || bytes < qint64(kMinBytes)) return QImage(size, format);

  // Large pages need an aligned start: map one page more and cut the ends off.
  const size_t length = (size_t(bytes) + kLargePage - 1) & ~(kLargePage - 1);
  if (Mapping* kept = Reuse(length)) return Wrap(kept, size, bytesPerLine, format);
  void* raw = mmap(nullptr, length + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return QImage(size, format);
  const uintptr_t base = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (base + kLargePage - 1) & ~uintptr_t(kLargePage - 1);
  if (aligned > base) munmap(raw, aligned - base);
  const uintptr_t end = aligned + length;
  const uintptr_t rawEnd = base + length + kLargePage;
  if (rawEnd > end) munmap(reinterpret_cast<void*>(end), rawEnd - end);
  void* start = reinterpret_cast<void*>(aligned);
  // Both are hints: an older kernel, or one without large pages, still gives working memory.
  madvise(start, length, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
  madvise(start, length, MADV_POPULATE_WRITE);
#endif
  return Wrap(new Mapping{start, length}, size, bytesPerLine, format);
}
}  // namespace PictureMemory
