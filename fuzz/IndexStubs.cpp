// What the shot store needs of the capture engine and the application, without them: no
// drawing, no screens, no application object.
#include "capture/GlobalCapture.h"
#include "capture/ImageCache.h"
#include "platform/ScreenGrabber.h"
#include "shell/App.h"

#include <QImage>

namespace GlobalCapture {
ImageCache* GlobalCache = nullptr;
QString CaptureErrorMessage() { return QString(); }
void AddWatermark(QImage&, const QString&, int32_t, const QDateTime&) {}
void AddMouseMark(QPainter*, int32_t, int32_t) {}
}  // namespace GlobalCapture

namespace {
class NoScreen : public ScreenGrabber {
public:
  QImage Grab(const QRect&) override { return QImage(); }
  QPoint MousePosition() override { return QPoint(); }
};
}  // namespace

ScreenGrabber& ScreenGrabber::Current() {
  static NoScreen none;
  return none;
}

App* TheApp() { return nullptr; }
void App::Quit() {}
void App::QuitFailing() {}
