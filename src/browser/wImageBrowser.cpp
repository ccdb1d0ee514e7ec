#include "browser/wImageBrowser.h"

#include "browser/ThumbViewer.h"
#include "capture/FinalShot.h"
#include "capture/GlobalCapture.h"
#include "capture/ImageCache.h"
#include "capture/PicTools.h"
#include "platform/PictureExport.h"
#include "platform/PrinterSetup.h"
#include "platform/ValueText.h"
#include "shell/LocalizedStrings.h"
#include "shell/MenuBar1.h"
#include "shell/PreferenceManager.h"

#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>

namespace {
constexpr int kStripWidth = 100;
constexpr int kScrollWidth = 16;
constexpr int kPreviewLeft = 126;
constexpr int kInfoHeight = 54;

// The height of the window's menu bar along its top; the rest lies below it.
int menuHeight(const QWidget* window) {
  const auto* bar = window->findChild<QMenuBar*>(QStringLiteral("MenuBar1"), Qt::FindDirectChildrenOnly);
  return bar ? bar->sizeHint().height() : 0;
}
}  // namespace

wImageBrowser::wImageBrowser() {
  setObjectName(QStringLiteral("wImageBrowser"));
  setWindowTitle(LocalizedStrings::kPreview());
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

  MenuBar1()->AttachTo(this);
  resize(width(), height() + menuHeight(this));
  resizeEvent(nullptr);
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
  if (event) QWidget::resizeEvent(event);
  const int top = menuHeight(this);
  if (auto* bar = findChild<QMenuBar*>(QStringLiteral("MenuBar1"), Qt::FindDirectChildrenOnly))
    bar->setGeometry(0, 0, width(), top);
  const int h = std::max(1, height() - kInfoHeight - top);
  Thumbnails->setGeometry(0, top, kStripWidth, h);
  ScrollBar1->setGeometry(kStripWidth, top, kScrollWidth, h);
  Canvas1->setGeometry(kPreviewLeft, top, std::max(1, width() - kPreviewLeft), h);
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
  const QByteArray stored = ValueText::ToText(PreferenceManager::GetPref(QStringLiteral("printsettings")));
  if (itemName == QLatin1String("EditCopy")) {
    GlobalCapture::CopyToClipboard(CurrentlyDisplayedImage);
  } else if (itemName == QLatin1String("FilePageSetup")) {
    if (!p) {
      p = std::make_unique<PrinterSetup>();
      p->SetSetupString(stored);
    }
    p->PageSetupDialog();
  } else if (itemName == QLatin1String("FilePrint")) {
    if (!p) {
      p = std::make_unique<PrinterSetup>();
      if (!stored.trimmed().isEmpty()) p->SetSetupString(stored);
    }
    std::unique_ptr<PrinterGraphics> g = PrintDialogs::OpenPrinterDialog(*p);
    if (!g) return false;
    // One shot a page.
    bool first = true;
    for (const auto& shot : SelectedImages) {
      const QImage picture = shot->GetProcessedImage();
      if (picture.isNull()) continue;
      if (!first) g->NextPage();
      first = false;
      g->DrawPictureOnPage(picture, p->Width(), p->Height());
    }
  } else if (itemName == QLatin1String("FileSave")) {
    for (const auto& shot : SelectedImages) PictureExport::ExportPicture(shot->GetProcessedImage());
  }
  return false;
}
