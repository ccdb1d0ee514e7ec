#include "capture/GlobalCapture.h"

#include "capture/ImageCache.h"
#include "platform/ValueText.h"
#include "shell/ProjectPictures.h"
#include "shell/RunTools.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLocale>
#include <QPainter>

namespace GlobalCapture {
ImageCache* GlobalCache = nullptr;
KeyCombo* key_invoke = nullptr;
KeyCombo* key_screenshot = nullptr;
KeyCombo* key_captureRegion = nullptr;
KeyCombo* key_objects = nullptr;
QImage thecursor;
QImage DarkMask;

void InitGlobalCapture() {
  RunTools::DebugWrite(QStringLiteral(" -- InitGlobalCapture"));
  if (!GlobalCache) GlobalCache = new ImageCache();
  RunTools::DebugWrite(QStringLiteral("Setting up cursor"));
  const QImage* cursor = ProjectPictures::cursor();
  if (!cursor || cursor->isNull()) {
    RunTools::DebugWrite(QStringLiteral("nilobject in InitGlobalCapture"));
    return;
  }
  thecursor = cursor->convertToFormat(QImage::Format_ARGB32);
  RunTools::DebugWrite(QStringLiteral("Setting up darkmask"));
  DarkMask = MakeDarkMask();
}

QImage MakeDarkMask() {
  QImage mask(64, 64, QImage::Format_ARGB32);
  mask.fill(qRgba(0, 0, 0, 255 - 128));
  return mask;
}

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
QFont WatermarkFont() {
  QFont font = QGuiApplication::font();
  font.setPixelSize(12);
  return font;
}

void AddWatermark(QImage& picture, const QString& text, int32_t position, const QDateTime& date) {
  if (picture.isNull()) return;
  QString label = text;
  if (date.isValid()) {
    const QLocale locale = QLocale::system();
    const QDateTime local = date.toLocalTime();
    label.replace(QLatin1String("<date>"), locale.toString(local.date(), QLocale::LongFormat));
    label.replace(QLatin1String("<time>"), locale.toString(local.time(), QLocale::LongFormat));
  }
  const QFont font = WatermarkFont();
  const QFontMetrics metrics(font);
  const int sw = metrics.horizontalAdvance(label) + 1;
  const int th = metrics.height();
  const int W = picture.width();
  const int H = picture.height();
  // (x, y) is the label's bottom-left corner.
  int x = 0;
  int y = 0;
  switch (position) {
    case 0: x = W - sw - 11; y = th + 5; break;
    case 1: x = 5; y = th + 5; break;
    case 2: x = W - sw - 11; y = H - 5; break;
    case 3: x = 5; y = H - 5; break;
    case 4:
      x = ValueText::Whole((W - sw) / 2.0);
      y = ValueText::Whole((th + H) / 2.0);
      break;
    default: break;  // wholly above the picture: nothing shows
  }

  const int lw = sw + 7;
  QImage tag(lw, th, QImage::Format_ARGB32_Premultiplied);
  tag.fill(Qt::white);
  {
    QPainter g(&tag);
    g.setFont(font);
    g.setPen(Qt::black);
    g.drawText(3, th - 3, label);
    // A one-pixel frame along the inside of (0, 0, lw - 1, th - 1): the last column and row stay white.
    g.setBrush(Qt::NoBrush);
    g.drawRect(0, 0, lw - 2, th - 2);
  }
  QPainter g(&picture);
  // The mask's grey 64 makes the whole label about three quarters opaque.
  g.setOpacity((255 - 64) / 255.0);
  g.drawImage(x, y - th, tag);
}

void AddMouseMark(QPainter* g, int32_t x, int32_t y) {
  if (!g) {
    RunTools::DebugWrite(QStringLiteral("AddMouseMark: no graphics to draw into"));
    return;
  }
  if (thecursor.isNull()) return;
  g->drawImage(x, y, thecursor);
}
}  // namespace GlobalCapture
