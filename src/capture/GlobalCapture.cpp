#include "capture/GlobalCapture.h"

#include "capture/ImageCache.h"

namespace GlobalCapture {
ImageCache* GlobalCache = nullptr;
KeyCombo* key_invoke = nullptr;
KeyCombo* key_screenshot = nullptr;
KeyCombo* key_captureRegion = nullptr;
KeyCombo* key_objects = nullptr;
QImage thecursor;
QImage DarkMask;

void InitGlobalCapture() {}

void ReleaseGlobalCache() {
  delete GlobalCache;
  GlobalCache = nullptr;
}

QImage RawScreenshot(int32_t, int32_t, int32_t, int32_t) { return QImage(); }
QImage CaptureScreen(int32_t) { return QImage(); }
void DoFullscreenCapture() {}
void DoRegionCapture(const QString&) {}
void DoObjectCapture() {}
void ShowToolsWindow(const QString&) {}
void ProcessImage(const std::shared_ptr<FinalShot>&, bool) {}
void PrintImage(const std::shared_ptr<FinalShot>&) {}
void CopyToClipboard(const std::shared_ptr<FinalShot>&) {}
void SendToClipboard(const QImage&) {}
void AddWatermark(QPainter&, int32_t, int32_t, const QString&, int32_t) {}
void AddMouseMark(QPainter*, int32_t, int32_t) {}
}  // namespace GlobalCapture
