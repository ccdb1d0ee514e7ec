#pragma once
#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QString>
#include <cstdint>
#include <memory>

class ImageCache;
class KeyCombo;
class FinalShot;
class QPainter;

// The capture engine's front door: its process-wide objects and the capture commands.
// A picture is a QImage; a null QImage is "no picture".
namespace GlobalCapture {
extern ImageCache* GlobalCache;
extern KeyCombo* key_invoke;
extern KeyCombo* key_screenshot;
extern KeyCombo* key_captureRegion;
extern KeyCombo* key_objects;
// The cursor mark stamped into shots, and the 64 x 64 half-transparent black that dims the frozen screen.
extern QImage thecursor;
extern QImage DarkMask;

// Builds GlobalCache, thecursor and DarkMask.
void InitGlobalCapture();
// Sets up, ahead of the first shot, what that shot would otherwise wait for: the screen grab's
// shared memory and the picture writer's buffers. Returns at once; the writer's part runs on a
// worker thread.
void PrepareFirstShot();
// Drops the image cache; writes nothing.
void ReleaseGlobalCache();

QImage RawScreenshot(int32_t left, int32_t top, int32_t width, int32_t height);
// The same, filled into spare where the grabber can (see ScreenGrabber::GrabInto).
QImage RawScreenshot(int32_t left, int32_t top, int32_t width, int32_t height, QImage&& spare);
QImage CaptureScreen(int32_t i);
void DoFullscreenCapture();
void DoRegionCapture(const QString& requester);
void DoObjectCapture();
void ShowToolsWindow(const QString& requester);
// The message shown when a grab fails or a shot without a picture is post-processed.
QString CaptureErrorMessage();

// Post-processing of a new shot: cache, clipboard, then browser, print or save by "PPFunction".
void ProcessImage(const std::shared_ptr<FinalShot>& shot, bool isNew);
void PrintImage(const std::shared_ptr<FinalShot>& shot);
void CopyToClipboard(const QImage& picture);
void SendToClipboard(const QImage& picture);

// Stamps a framed, three-quarters opaque label of the text into the picture: position 0 top right,
// 1 top left, 2 bottom right, 3 bottom left, 4 centred; any other places it above the picture.
// "<date>" and "<time>" become the date's long forms when a valid date is given.
void AddWatermark(QImage& picture, const QString& text, int32_t position, const QDateTime& date);
// The font the watermark is measured and drawn in.
QFont WatermarkFont();
// Draws thecursor at its natural size with its top-left corner at (x, y). No painter draws nothing.
void AddMouseMark(QPainter* g, int32_t x, int32_t y);
// 64 x 64 black whose mask is mid-grey: drawn over a picture it darkens it by about half.
QImage MakeDarkMask();
}  // namespace GlobalCapture
