#pragma once

class ImageCache;

// The capture engine: the image cache, the hot-key objects and the capture commands.
namespace GlobalCapture {
extern ImageCache* GlobalCache;
void InitGlobalCapture();
// Drops the image cache; writes nothing.
void ReleaseGlobalCache();
}  // namespace GlobalCapture
