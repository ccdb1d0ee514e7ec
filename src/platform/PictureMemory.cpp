#include "platform/PictureMemory.h"

#include <sys/mman.h>

#include <cstdint>
#include <limits>

namespace {
constexpr size_t kLargePage = size_t(2) << 20;
// Below this an ordinary allocation is as cheap.
constexpr size_t kMinBytes = size_t(1) << 20;

struct Mapping {
  void* start;
  size_t length;
};

void Unmap(void* info) {
  auto* mapping = static_cast<Mapping*>(info);
  munmap(mapping->start, mapping->length);
  delete mapping;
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
  auto* mapping = new Mapping{start, length};
  QImage picture(static_cast<uchar*>(start), size.width(), size.height(), bytesPerLine, format, Unmap, mapping);
  if (picture.isNull()) Unmap(mapping);
  return picture;
}
}  // namespace PictureMemory
