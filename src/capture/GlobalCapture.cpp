#include "capture/GlobalCapture.h"

#include "capture/ImageCache.h"

namespace GlobalCapture {
ImageCache* GlobalCache = nullptr;

void InitGlobalCapture() {}

void ReleaseGlobalCache() {
  delete GlobalCache;
  GlobalCache = nullptr;
}
}  // namespace GlobalCapture
