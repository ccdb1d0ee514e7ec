#include "capture/GlobalCapture.h"

#include "browser/ThumbViewer.h"
#include "browser/wImageBrowser.h"
#include "capture/FinalShot.h"
#include "capture/ImageCache.h"
#include "capture/SuperSelection.h"
#include "capture/selectionSample.h"
#include "capture/wCaptureMultiScreen.h"
#include "hotkeys/wTools.h"
#include "platform/desktop/Clipboard.h"
#include "platform/desktop/FrontProcess.h"
#include "platform/dialogs/MessageBoxes.h"
#include "platform/pictures/PictureExport.h"
#include "platform/pictures/PrinterSetup.h"
#include "platform/ScreenGrabber.h"
#include "platform/pictures/PictureFile.h"
#include "platform/Screens.h"
#include "platform/WindowPicker.h"
#include "shell/App.h"
#include "shell/PreferenceManager.h"
#include "shell/WindowGroup.h"
#include "platform/ValueText.h"
#include "shell/ProjectPictures.h"
#include "shell/RunTools.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLocale>
#include <QPainter>
#include <QThreadPool>
#include <QScrollBar>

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

void PrepareFirstShot() {
  const QList<QRect> screens = Screens::Current().List();
  if (screens.isEmpty()) return;
  // A full-screen shot of one screen is the common first shot; other sizes pay their set-up once.
  ScreenGrabber::Current().Prepare(screens.first());
  QSize largest;
  for (const QRect& r : screens) largest = largest.expandedTo(r.size());
  QThreadPool::globalInstance()->start([largest] { PictureFile::PrepareFor(largest); });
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

QImage RawScreenshot(int32_t left, int32_t top, int32_t width, int32_t height) {
  return RawScreenshot(left, top, width, height, QImage());
}

QImage RawScreenshot(int32_t left, int32_t top, int32_t width, int32_t height, QImage&& spare) {
  if (width <= 0 || height <= 0) return QImage();
  const QImage grab = ScreenGrabber::Current().GrabInto(QRect(left, top, width, height), std::move(spare));
  if (grab.isNull()) {
    RunTools::DebugWrite(QStringLiteral("Error Capturing Screen (I have no idea either)"));
    MessageBoxes::Show(CaptureErrorMessage());
  }
  return grab;
}

QImage CaptureScreen(int32_t i) {
  const QList<QRect> screens = Screens::Current().List();
  if (i < 0 || i >= screens.size()) return QImage();
  const QRect r = screens.at(i);
  return RawScreenshot(r.x(), r.y(), r.width(), r.height());
}

void DoFullscreenCapture() {
  const QList<QRect> screens = Screens::Current().List();
  if (screens.size() != 1) {
    FrontProcess::ShowWindow(wCaptureMultiScreen());
    return;
  }
  auto shot = std::make_shared<FinalShot>();
  const QRect r = screens.first();
  shot->SetImage(RawScreenshot(r.x(), r.y(), r.width(), r.height()), true);
  ProcessImage(shot, true);
}

void DoRegionCapture(const QString&) {
  RunTools::SetAppState(3);
  const QList<QRect> screens = Screens::Current().List();
  // The frozen pictures the user selects on: nothing under the selection changes afterwards.
  QList<QImage> grabs;
  for (const QRect& r : screens) grabs.append(RawScreenshot(r.x(), r.y(), r.width(), r.height()));
  // A failed grab has been reported already; the region shot ends before any overlay opens,
  // so no hot key stays dead in state 3.
  for (const QImage& grab : grabs) {
    if (grab.isNull()) {
      RunTools::SetAppState(0);
      return;
    }
  }
  auto group = std::make_shared<WindowGroup>();
  group->SetLevel(1001);
  // The panel shows what lies under the pointer from its first paint, not only once it moves.
  const QPoint mouse = ScreenGrabber::Current().MousePosition();
  class SuperSelection* underMouse = nullptr;
  QPoint onScreen;
  for (int i = 0; i < screens.size(); ++i) {
    auto* overlay = new class SuperSelection();
    overlay->myGroup = group;
    if (!overlay->InitCapture(grabs.at(i), screens.at(i))) return;
    overlay->show();
    if (!underMouse && screens.at(i).contains(mouse)) {
      underMouse = overlay;
      onScreen = mouse - screens.at(i).topLeft();
    }
  }
  class selectionSample* panel = selectionSample();
  if (underMouse) panel->Update(underMouse->base, *underMouse->selection.SelectionRect, onScreen.x(), onScreen.y());
  panel->initAtLevel(group->GetLevel() + 1);
}

void DoObjectCapture() {
  // The picker hands the picture over itself: the user's clipboard stays as it was unless
  // "PPCopyToClipboard" asks for the shot.
  const WindowPicker::Result picked = WindowPicker::Current().PickWindow();
  if (!picked.picked || picked.picture.isNull()) return;
  QImage copy(picked.picture.size(), QImage::Format_RGB32);
  copy.fill(Qt::black);
  {
    QPainter g(&copy);
    g.drawImage(0, 0, picked.picture);
  }
  auto shot = std::make_shared<FinalShot>(copy, true);
  // The shot took the desktop mouse position; the picture starts at the window's corner.
  shot->OffsetCursorPos(-picked.rect.x(), -picked.rect.y());
  ProcessImage(shot, true);
}

void ShowToolsWindow(const QString& requester) {
  RunTools::DebugWrite(QStringLiteral(" -- App.ShowCaptureWindow()"));
  RunTools::DebugWrite(QStringLiteral("Source = ") + requester);
  wTools()->Reveal();
}

QString CaptureErrorMessage() {
  return QStringLiteral(
      "An error occured while taking a screenshot. Please restart the program and try again. If the problem "
      "persists, contact the developer.");
}

void ProcessImage(const std::shared_ptr<FinalShot>& shot, bool) {
  if (!shot) return;
  const QImage processed = shot->GetProcessedImage();
  if (processed.isNull()) {
    RunTools::DebugWrite(QStringLiteral("FinalShot does not contain picture."));
    MessageBoxes::Show(CaptureErrorMessage());
    return;
  }
  if (ValueText::ToBool(PreferenceManager::GetPref(QStringLiteral("PPAddToCache")))) {
    // The file comes first: a shot without one never reaches the index. SaveImage reports its own
    // failure, and the other steps still run so the shot is not lost.
    if (shot->SaveImage() && GlobalCache) GlobalCache->AddItem(shot);
  }
  if (ValueText::ToBool(PreferenceManager::GetPref(QStringLiteral("PPCopyToClipboard")))) CopyToClipboard(processed);
  switch (ValueText::ToInt(PreferenceManager::GetPref(QStringLiteral("PPFunction")))) {
    case 1: {
      const int32_t newest = GlobalCache ? GlobalCache->ItemCount() - 1 : -1;
      class wImageBrowser* browser = wImageBrowser(newest);
      if (auto* strip = browser->findChild<ThumbViewer*>(QStringLiteral("Thumbnails")))
        strip->SelectImage(newest);
      if (auto* bar = browser->findChild<QScrollBar*>(QStringLiteral("ScrollBar1"))) bar->setValue(bar->maximum());
      browser->Show();
      App::BringToFront();
      break;
    }
    case 2: PrintImage(shot); break;
    case 3: PictureExport::ExportPicture(processed); break;
    default: break;
  }
}

void PrintImage(const std::shared_ptr<FinalShot>& shot) {
  if (!shot) return;
  PrinterSetup setup;
  const QByteArray stored = ValueText::ToText(PreferenceManager::GetPref(QStringLiteral("printsettings")));
  if (!stored.trimmed().isEmpty()) setup.SetSetupString(stored);
  std::unique_ptr<PrinterGraphics> g = PrintDialogs::OpenPrinterDialog(setup);
  if (!g) return;
  const QImage picture = shot->GetProcessedImage();
  if (picture.isNull()) return;
  g->DrawPictureOnPage(picture, setup.Width(), setup.Height());
}

void CopyToClipboard(const QImage& picture) {
  if (!picture.isNull()) Clipboard::SetImage(picture);
}

void SendToClipboard(const QImage& picture) { CopyToClipboard(picture); }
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
  // Measured on a picture of the kind the text is drawn on, not on the screen: another device
  // may lay the text out wider, and the frame would cut its last letters. Ink that reaches past
  // the advance counts too.
  const QImage tagKind(1, 1, QImage::Format_ARGB32_Premultiplied);
  const QFontMetrics metrics(font, &tagKind);
  const QRect ink = label.isEmpty() ? QRect() : metrics.boundingRect(label);
  const int sw = qMax(metrics.horizontalAdvance(label), ink.x() + ink.width()) + 1;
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
