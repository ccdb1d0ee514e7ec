#include "capture/wCaptureMultiScreen.h"

#include "capture/FinalShot.h"
#include "capture/GlobalCapture.h"
#include "capture/PicTools.h"
#include "platform/dialogs/Canvas.h"
#include "platform/dialogs/WindowPlacement.h"
#include "platform/dialogs/DialogKeys.h"
#include "platform/dialogs/LayoutTabOrder.h"
#include "platform/Screens.h"
#include "shell/LocalizedStrings.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

namespace {
QPointer<class wCaptureMultiScreen> theChooser;

// The layout's size; the preview and the buttons keep their distances to the right and bottom edges.
constexpr int kWidth = 481;
constexpr int kHeight = 263;
}  // namespace

wCaptureMultiScreen::wCaptureMultiScreen() {
  setObjectName(QStringLiteral("wCaptureMultiScreen"));
  setWindowTitle(LocalizedStrings::kCaptureScreens());
  setMinimumSize(200, 140);
  resize(kWidth, kHeight);

  ListBox1 = new QListWidget(this);
  ListBox1->setObjectName(QStringLiteral("ListBox1"));
  ListBox1->setGeometry(20, 14, 108, 113);
  ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
  ListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  connect(ListBox1, &QListWidget::itemSelectionChanged, this, [this] { ListBox1_Change(); });

  Canvas1 = new Canvas(this);
  Canvas1->setObjectName(QStringLiteral("Canvas1"));
  Canvas1->eraseColor = Qt::white;
  Canvas1->Paint = [this](QPainter& g) { Canvas1_Paint(g); };

  PushButton1 = new QPushButton(LocalizedStrings::kSaveAll(), this);
  PushButton1->setObjectName(QStringLiteral("PushButton1"));
  PushButton1->setDefault(true);
  connect(PushButton1, &QPushButton::clicked, this, [this] { PushButton1_Action(); });

  PushButton3 = new QPushButton(LocalizedStrings::kSaveSelected(), this);
  PushButton3->setObjectName(QStringLiteral("PushButton3"));
  connect(PushButton3, &QPushButton::clicked, this, [this] { PushButton3_Action(); });

  resizeEvent(nullptr);
  DialogKeys::Install(this);
  LayoutTabOrder::Apply(this);
  WindowPlacement::CentreOnMainScreen(this);
}

wCaptureMultiScreen::~wCaptureMultiScreen() = default;

void wCaptureMultiScreen::resizeEvent(QResizeEvent*) {
  const int dw = width() - kWidth;
  const int dh = height() - kHeight;
  Canvas1->setGeometry(140, 14, 321 + dw, 197 + dh);
  PushButton1->setGeometry(392 + dw, 223 + dh, 69, 20);
  PushButton3->setGeometry(273 + dw, 223 + dh, 107, 20);
}

void wCaptureMultiScreen::ListBox1_Open() {
  QPointer<class wCaptureMultiScreen> self(this);
  const QList<QRect> screens = Screens::Current().List();
  for (int n = 1; n <= screens.size(); ++n) {
    const QRect s = screens[n - 1];
    const QImage grab = GlobalCapture::RawScreenshot(s.left(), s.top(), s.width(), s.height());
    auto shot = std::make_shared<FinalShot>(grab, false);
    // The mouse position becomes relative to this screen's top-left corner.
    shot->OffsetCursorPos(-s.left(), -s.top());
    pics.append(shot);
    ListBox1->addItem(QStringLiteral("Screen ") + QString::number(n));
    QCoreApplication::processEvents();
    if (!self || closed_) return;
  }
  if (ListBox1->count() > 0) ListBox1->setCurrentRow(0);
}

void wCaptureMultiScreen::ListBox1_Change() {
  const QList<QListWidgetItem*> chosen = ListBox1->selectedItems();
  const int row = chosen.isEmpty() ? -1 : ListBox1->row(chosen.first());
  // No row, or a screen whose grab failed: the preview is left white.
  selPic = row >= 0 && row < pics.size() && pics[row] ? pics[row]->GetProcessedImage() : QImage();
  Canvas1->update();
}

void wCaptureMultiScreen::Canvas1_Paint(QPainter& g) { PicTools::DrawThumbnail(selPic, g); }

void wCaptureMultiScreen::PushButton1_Action() { saveShots(pics); }

void wCaptureMultiScreen::PushButton3_Action() {
  QList<std::shared_ptr<FinalShot>> chosen;
  for (int i = 0; i < pics.size() && i < ListBox1->count(); ++i)
    if (ListBox1->item(i)->isSelected()) chosen.append(pics[i]);
  saveShots(chosen);
}

void wCaptureMultiScreen::saveShots(QList<std::shared_ptr<FinalShot>> shots) {
  // The yields below let a second press through; one save per window is enough.
  if (saving_ || closed_) return;
  saving_ = true;
  QPointer<class wCaptureMultiScreen> self(this);
  // The shots are this call's own copy: closing the window during a yield drops its list, and
  // the save goes on without touching the window.
  for (const auto& shot : shots) {
    shot->SaveImage();
    GlobalCapture::ProcessImage(shot, false);
    QCoreApplication::processEvents();
  }
  if (self) close();
}

void wCaptureMultiScreen::closeEvent(QCloseEvent* event) {
  event->accept();
  if (closed_) return;
  closed_ = true;
  if (theChooser == this) theChooser = nullptr;
  pics.clear();
  selPic = QImage();
  // Often closed from its own button's handler: deleted once that has returned.
  deleteLater();
}

class wCaptureMultiScreen* wCaptureMultiScreen() {
  if (!theChooser) {
    // Known before the grabs start, so a request during their yields finds this same window.
    theChooser = new class wCaptureMultiScreen();
    theChooser->ListBox1_Open();
  }
  return theChooser;
}
