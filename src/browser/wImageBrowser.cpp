#include "browser/wImageBrowser.h"

#include "browser/ThumbViewer.h"
#include "capture/FinalShot.h"
#include "capture/GlobalCapture.h"
#include "capture/ImageCache.h"
#include "capture/PicTools.h"
#include "platform/PrinterSetup.h"
#include "platform/ValueText.h"
#include "shell/MenuBar1.h"
#include "shell/PreferenceManager.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollBar>

namespace {
constexpr int kStripWidth = 100;
constexpr int kScrollWidth = 16;
constexpr int kPreviewLeft = 126;
constexpr int kInfoHeight = 54;
}  // namespace

wImageBrowser::wImageBrowser() {
  setObjectName(QStringLiteral("wImageBrowser"));
  setWindowTitle(QStringLiteral("Preview"));
  setAttribute(Qt::WA_DeleteOnClose);
  setMinimumSize(300, 100);
  resize(650, 404);

  Canvas1 = new QLabel(this);
  Canvas1->setObjectName(QStringLiteral("Canvas1"));
  Canvas1->setAlignment(Qt::AlignCenter);
  picsize = new QLabel(QStringLiteral("N/A"), this);
  picsize->setObjectName(QStringLiteral("picsize"));
  Thumbnails = new ThumbViewer(this);
  ScrollBar1 = new QScrollBar(Qt::Vertical, this);
  ScrollBar1->setObjectName(QStringLiteral("ScrollBar1"));
  ScrollBar1->setRange(0, 100);
  ScrollBar1->setSingleStep(1);
  ScrollBar1->setPageStep(100);
  ScrollBar1->setTracking(true);

  connect(Thumbnails, &ThumbViewer::SelectImageEvent, this, &wImageBrowser::Thumbnails_SelectImage);
  connect(Thumbnails, &ThumbViewer::NewMaxOffset, this, &wImageBrowser::Thumbnails_NewMaxOffset);
  connect(ScrollBar1, &QScrollBar::valueChanged, this, &wImageBrowser::ScrollBar1_ValueChanged);

  Thumbnails->setGeometry(0, 0, kStripWidth, height() - kInfoHeight);
  ScrollBar1->setGeometry(kStripWidth, 0, kScrollWidth, height() - kInfoHeight);
  Canvas1->setGeometry(kPreviewLeft, 0, width() - kPreviewLeft, height() - kInfoHeight);
  picsize->setGeometry(103, height() - 37, 85, 20);
  Canvas1->installEventFilter(this);
  Thumbnails_Open();
  Thumbnails->redraw();
}

void wImageBrowser::Show() {
  show();
  raise();
  activateWindow();
}

void wImageBrowser::Thumbnails_Open() {
  if (GlobalCapture::GlobalCache && GlobalCapture::GlobalCache->ItemCount() > 0) Thumbnails->SelectImage(0);
}

void wImageBrowser::Thumbnails_SelectImage(const std::shared_ptr<FinalShot>& shot) {
  std::vector<std::shared_ptr<FinalShot>> list;
  for (int32_t i = 0; i < Thumbnails->selected.size(); ++i)
    if (Thumbnails->selected[i] && GlobalCapture::GlobalCache)
      if (auto s = GlobalCapture::GlobalCache->GetShot(i)) list.push_back(s);
  SetSelected(list, shot);
}

void wImageBrowser::Thumbnails_NewMaxOffset(int32_t offset) { ScrollBar1->setMaximum(offset); }

void wImageBrowser::ScrollBar1_ValueChanged(int value) {
  if (Thumbnails->Offset != value) Thumbnails->SetOffset(value);
}

void wImageBrowser::SetSelected(const std::vector<std::shared_ptr<FinalShot>>& shots,
                                const std::shared_ptr<FinalShot>& shot) {
  SelectedImages = shots;
  LastImage = shot;
  DoPreview();
}

void wImageBrowser::DoPreview() {
  if (!LastImage) {
    CurrentlyDisplayedImage = QImage();
    Canvas1->clear();
    return;
  }
  CurrentlyDisplayedImage = LastImage->GetProcessedImage();
  picsize->setText(QStringLiteral("%1 X %2").arg(CurrentlyDisplayedImage.width()).arg(CurrentlyDisplayedImage.height()));
  QImage view(std::max(1, Canvas1->width()), std::max(1, Canvas1->height()), QImage::Format_RGB32);
  QPainter g(&view);
  PicTools::DrawThumbnail(CurrentlyDisplayedImage, g);
  g.end();
  Canvas1->setPixmap(QPixmap::fromImage(view));
}

void wImageBrowser::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int h = std::max(1, height() - kInfoHeight);
  Thumbnails->setGeometry(0, 0, kStripWidth, h);
  ScrollBar1->setGeometry(kStripWidth, 0, kScrollWidth, h);
  Canvas1->setGeometry(kPreviewLeft, 0, std::max(1, width() - kPreviewLeft), h);
  picsize->setGeometry(103, height() - 37, 85, 20);
}

class wImageBrowser* wImageBrowser() {
  static QPointer<class wImageBrowser> window;
  if (!window) window = new class wImageBrowser();
  return window;
}

wImageBrowser::~wImageBrowser() = default;

void wImageBrowser::EnableMenuItems() {
  FilePageSetup()->setEnabled(true);
  const bool any = !SelectedImages.empty();
  FileSave()->setEnabled(any);
  EditCopy()->setEnabled(any);
  FilePrint()->setEnabled(any);
}

bool wImageBrowser::MenuHandler(const QString& itemName) {
  if (itemName == QLatin1String("EditCopy")) return _EditCopy_Action();
  if (itemName == QLatin1String("FilePageSetup")) return _FilePageSetup_Action();
  if (itemName == QLatin1String("FilePrint")) return _FilePrint_Action();
  if (itemName == QLatin1String("FileSave")) return _FileSave_Action();
  return false;
}

bool wImageBrowser::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Canvas1) {
    if (event->type() == QEvent::MouseButtonPress) {
      const auto* e = static_cast<QMouseEvent*>(event);
      if (e->button() == Qt::LeftButton) Canvas1_MouseDown(int(e->position().x()), int(e->position().y()));
    } else if (event->type() == QEvent::MouseMove) {
      const auto* e = static_cast<QMouseEvent*>(event);
      if (e->buttons() & Qt::LeftButton) Canvas1_MouseDrag(int(e->position().x()), int(e->position().y()));
    }
  }
  return QWidget::eventFilter(watched, event);
}

void wImageBrowser::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) {
    doDelete();
    return;
  }
  QWidget::keyPressEvent(event);
}
