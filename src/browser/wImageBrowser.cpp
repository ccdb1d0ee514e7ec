#include "browser/wImageBrowser.h"

#include "browser/ImageTools.h"
#include "browser/ThumbViewer.h"
#include "capture/FinalShot.h"
#include "capture/GlobalCapture.h"
#include "capture/ImageCache.h"
#include "capture/PicTools.h"
#include "platform/dialogs/Canvas.h"
#include "platform/dialogs/LayoutTabOrder.h"
#include "platform/pictures/PrinterSetup.h"
#include "platform/dialogs/ProgramWindows.h"
#include "platform/ValueText.h"
#include "shell/LocalizedStrings.h"
#include "shell/MenuBar1.h"
#include "shell/PreferenceManager.h"
#include "shell/RunTools.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {
// The content area the controls are laid out for; each keeps its distance to the edges it follows.
constexpr int kDesignWidth = 650;
constexpr int kDesignHeight = 404;

enum Edge { Left = 1, Top = 2, Right = 4, Bottom = 8 };

struct Placement {
  const char* name;
  QRect design;
  int follows;
};

const Placement kPlacements[] = {
    {"Canvas1", {126, 0, 524, 350}, Left | Top | Right | Bottom},
    {"filesize", {254, 367, 68, 20}, Left | Bottom},
    {"picsize", {103, 367, 85, 20}, Left | Bottom},
    {"StaticText1", {10, 367, 81, 20}, Left | Bottom},
    {"StaticText2", {180, 367, 62, 20}, Left | Bottom},
    {"Thumbnails", {0, 0, 100, 350}, Top | Bottom},
    {"ScrollBar1", {100, 0, 16, 350}, Top | Bottom},
};

// One axis: a control following both edges stretches, one following only the far edge moves.
void follow(int& pos, int& size, int delta, bool nearEdge, bool farEdge) {
  if (nearEdge && farEdge) size += delta;
  else if (farEdge) pos += delta;
}

QLabel* readOut(QWidget* parent, const char* name, const QString& text, Qt::Alignment align) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  label->setAlignment(align | Qt::AlignVCenter);
  QFont font = label->font();
  font.setPixelSize(11);
  label->setFont(font);
  return label;
}

// The context menu's rows; the texts are also what the dispatch compares.
constexpr const char* kRevealRow = "Show In File Manager";
const char* const kContextRows[] = {"Info...", nullptr, "Copy", "Save...", "Print...", nullptr, "Delete", nullptr,
                                    kRevealRow};
}  // namespace

wImageBrowser::wImageBrowser(int32_t firstChoice) : firstChoice_(firstChoice) {
  setObjectName(QStringLiteral("wImageBrowser"));
  setWindowTitle(LocalizedStrings::kPreview());
  setAttribute(Qt::WA_DeleteOnClose);
  content_ = new QWidget(this);
  content_->setObjectName(QStringLiteral("content"));
  setCentralWidget(content_);

  // Every control exists before the first one opens.
  Canvas1 = new Canvas(content_);
  Canvas1->setObjectName(QStringLiteral("Canvas1"));
  Canvas1->setFocusPolicy(Qt::StrongFocus);
  Canvas1->eraseColor = palette().color(QPalette::Window);
  Canvas1->Paint = [this](QPainter& g) { Canvas1_Paint(g); };
  filesize = readOut(content_, "filesize", QStringLiteral("N/A"), Qt::AlignLeft);
  ContextualMenu1 = new QMenu(this);
  ContextualMenu1->setObjectName(QStringLiteral("ContextualMenu1"));
  picsize = readOut(content_, "picsize", QStringLiteral("N/A"), Qt::AlignLeft);
  StaticText1 = readOut(content_, "StaticText1", LocalizedStrings::kDimensions(), Qt::AlignRight);
  StaticText2 = readOut(content_, "StaticText2", LocalizedStrings::kFilesize(), Qt::AlignRight);
  Thumbnails = new ThumbViewer(content_);
  ScrollBar1 = new QScrollBar(Qt::Vertical, content_);
  ScrollBar1->setObjectName(QStringLiteral("ScrollBar1"));
  ScrollBar1->setRange(0, 100);
  ScrollBar1->setValue(0);
  ScrollBar1->setSingleStep(1);
  ScrollBar1->setPageStep(100);
  ScrollBar1->setTracking(true);
  ImageTools1 = new ImageTools(this);
  addToolBar(Qt::TopToolBarArea, ImageTools1);
  MenuBar1()->AttachTo(this);

  connect(ContextualMenu1, &QMenu::triggered, this, [this](QAction* row) { ContextualMenu1_Action(row->text()); });
  // A menu closed without a choice lets go of its shot; after a choice, the row has run by then.
  connect(ContextualMenu1, &QMenu::aboutToHide, this,
          [this] { QTimer::singleShot(0, this, [this] { menuChoice_ = Chosen(); }); });
  connect(Thumbnails, &ThumbViewer::OpenEvent, this, &wImageBrowser::Thumbnails_Open);
  connect(Thumbnails, &ThumbViewer::SelectImageEvent, this, &wImageBrowser::Thumbnails_SelectImage);
  connect(Thumbnails, &ThumbViewer::NewMaxOffset, this, &wImageBrowser::Thumbnails_NewMaxOffset);
  connect(Thumbnails, &ThumbViewer::Relist, this, &wImageBrowser::Thumbnails_Relist);
  connect(ScrollBar1, &QScrollBar::valueChanged, this, &wImageBrowser::ScrollBar1_ValueChanged);
  connect(Thumbnails, &ThumbViewer::ScrollRequest, ScrollBar1, &QScrollBar::setValue);
  connect(ImageTools1, &QToolBar::actionTriggered, this, &wImageBrowser::ImageTools1_Action);
  Canvas1->installEventFilter(this);
  content_->installEventFilter(this);
  // Save with Shift held asks for the format again; this is its key.
  auto* saveAgain = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+S")), this);
  saveAgain->setObjectName(QStringLiteral("SaveWithFormatShortcut"));
  connect(saveAgain, &QShortcut::activated, this, &wImageBrowser::SaveWithFormat);

  // The content area gets the design size; menu bar and toolbar come on top of it.
  setMinimumSize(300, 100);
  setMaximumSize(32000, 32000);
  resize(kDesignWidth, kDesignHeight + (menuBar() ? menuBar()->sizeHint().height() : 0) +
                           ImageTools1->sizeHint().height());
  layout()->activate();
  placeControls();
  LayoutTabOrder::Apply(this);

  Canvas1_Open();
  Thumbnails->Open();
}

wImageBrowser::~wImageBrowser() = default;

void wImageBrowser::placeControls() {
  const int dw = content_->width() - kDesignWidth;
  const int dh = content_->height() - kDesignHeight;
  for (const Placement& place : kPlacements) {
    auto* control = content_->findChild<QWidget*>(QLatin1String(place.name), Qt::FindDirectChildrenOnly);
    if (!control) continue;
    int x = place.design.x(), y = place.design.y(), w = place.design.width(), h = place.design.height();
    follow(x, w, dw, place.follows & Left, place.follows & Right);
    follow(y, h, dh, place.follows & Top, place.follows & Bottom);
    control->setGeometry(x, y, std::max(1, w), std::max(1, h));
  }
}

bool wImageBrowser::eventFilter(QObject* watched, QEvent* event) {
  if (watched == content_ && event->type() == QEvent::Resize) {
    // The strip redraws itself for its new height.
    placeControls();
  } else if (watched == Canvas1 && event->type() == QEvent::MouseButtonPress) {
    auto* press = static_cast<QMouseEvent*>(event);
    const QPoint at = press->position().toPoint();
    if (Canvas1_MouseDown(at.x(), at.y(), press->button() == Qt::RightButton)) return true;
  } else if (watched == Canvas1 && event->type() == QEvent::MouseMove) {
    auto* move = static_cast<QMouseEvent*>(event);
    if (move->buttons() & Qt::LeftButton) {
      const QPoint at = move->position().toPoint();
      Canvas1_MouseDrag(at.x(), at.y());
      return true;
    }
  } else if (watched == Canvas1 && event->type() == QEvent::MouseButtonRelease) {
    dragChoice_ = Chosen();
  }
  return QMainWindow::eventFilter(watched, event);
}

void wImageBrowser::PrepareNewestRows() {
  if (!GlobalCapture::GlobalCache) return;
  const auto strip = std::find_if(std::begin(kPlacements), std::end(kPlacements),
                                  [](const Placement& p) { return qstrcmp(p.name, "Thumbnails") == 0; });
  // The strip's rows as ThumbViewer lays them out: pitch W - 10, thumbnails W - 20 square.
  const int32_t pitch = strip->design.width() - 10;
  const int32_t rows = strip->design.height() / pitch + 2;
  const int32_t n = GlobalCapture::GlobalCache->ItemCount();
  std::vector<std::shared_ptr<FinalShot>> newest;
  for (int32_t i = std::max(0, n - rows); i < n; ++i) newest.push_back(GlobalCapture::GlobalCache->GetShot(i));
  const QScreen* screen = QGuiApplication::primaryScreen();
  FinalShot::StoreThumbnailsSoon(newest, strip->design.width() - 20, screen ? screen->devicePixelRatio() : 1.0);
}

void wImageBrowser::Show() {
  ShowInFront(this);
}

void wImageBrowser::Canvas1_Open() {
  if (!ContextualMenu1->actions().isEmpty()) return;
  for (const char* row : kContextRows) {
    if (row) ContextualMenu1->addAction(QString::fromLatin1(row));
    else ContextualMenu1->addSeparator();
  }
}

bool wImageBrowser::Canvas1_MouseDown(int x, int y, bool contextual) {
  clickX = x;
  clickY = y;
  dragArmed_ = !contextual;
  dragChoice_ = dragArmed_ ? ChosenNow() : Chosen();
  if (contextual) openContextMenu(QCursor::pos());
  // Claimed in every case, so the preview receives the drag that follows.
  return true;
}

void wImageBrowser::Canvas1_Paint(QPainter& g) {
  if (!CurrentlyDisplayedImage.isNull()) PicTools::DrawThumbnail(CurrentlyDisplayedImage, g);
}

void wImageBrowser::openContextMenu(const QPoint& globalPos) {
  // The rows are about the shot on show now, whatever is chosen while the menu is open.
  menuChoice_ = ChosenNow();
  ContextualMenu1->popup(globalPos);
}

void wImageBrowser::openContextMenuByKey() {
  if (ContextualMenu1->isVisible()) return;
  openContextMenu(Canvas1->mapToGlobal(Canvas1->rect().center()));
  // Opened from the keyboard, it starts on its first row, as the desktop's menus do: Return takes it.
  for (QAction* row : ContextualMenu1->actions())
    if (!row->isSeparator() && row->isEnabled() && row->isVisible()) {
      ContextualMenu1->setActiveAction(row);
      break;
    }
}

void wImageBrowser::ContextualMenu1_Action(const QString& text) {
  // Without a menu opened for it (nothing taken), the shot on show.
  const Chosen chosen = menuChoice_.last ? menuChoice_ : ChosenNow();
  menuChoice_ = Chosen();
  if (!chosen.last) return;
  if (text == QLatin1String("Info...")) info(chosen);
  else if (text == QLatin1String("Copy")) copy(chosen);
  else if (text == QLatin1String("Save...")) save(chosen, false);
  else if (text == QLatin1String("Print...")) print(chosen);
  else if (text == QLatin1String("Delete")) remove(chosen);
  else if (text == QLatin1String(kRevealRow)) reveal(chosen);
}

void wImageBrowser::Thumbnails_Relist() { SetEnabled(Thumbnails->SelIndex() >= 0); }

void wImageBrowser::Thumbnails_NewMaxOffset(int32_t n) {
  ScrollBar1->setVisible(n > 0);
  ScrollBar1->setMaximum(n);
  if (n <= 0 && ScrollBar1->value() != 0) ScrollBar1->setValue(0);
}

void wImageBrowser::Thumbnails_SelectImage(const std::shared_ptr<FinalShot>& shot) {
  std::vector<std::shared_ptr<FinalShot>> list;
  for (int32_t i = 0; i < Thumbnails->selected.size(); ++i)
    if (Thumbnails->selected[i] && GlobalCapture::GlobalCache)
      if (auto s = GlobalCapture::GlobalCache->GetShot(i)) list.push_back(s);
  SetSelected(list, shot);
}

void wImageBrowser::Thumbnails_Open() {
  const int32_t n = GlobalCapture::GlobalCache ? GlobalCapture::GlobalCache->ItemCount() : 0;
  if (n <= 0) return;
  const int32_t choice = firstChoice_ > 0 && firstChoice_ < n ? firstChoice_ : 0;
  if (choice > 0) {
    // Scrolled before choosing, so the rows first drawn are the ones around the choice.
    Thumbnails_NewMaxOffset(Thumbnails->MaxOffset());
    const int32_t rowTop = Thumbnails->pitch() * choice;
    ScrollBar1->setValue(std::min<int32_t>(rowTop, ScrollBar1->maximum()));
  }
  Thumbnails->SelectImage(choice);
}

void wImageBrowser::ScrollBar1_ValueChanged(int value) { Thumbnails->SetOffset(value); }

void wImageBrowser::ImageTools1_Action(QAction* item) {
  const QString name = item ? item->objectName() : QString();
  if (name == QLatin1String("SaveItem")) DoSave();
  else if (name == QLatin1String("CopyItem")) copyImage();
  else if (name == QLatin1String("InfoItem")) showInfo();
  else if (name == QLatin1String("PrintItem")) DoPrint();
}

void wImageBrowser::EnableMenuItems() {
  FilePageSetup()->setEnabled(true);
  const bool any = !SelectedImages.empty();
  FileSave()->setEnabled(any);
  EditCopy()->setEnabled(any);
  FilePrint()->setEnabled(any);
}

bool wImageBrowser::MenuHandler(const QString& itemName) {
  if (itemName == QLatin1String("FileSave")) return _FileSave_Action();
  if (itemName == QLatin1String("EditCopy")) return _EditCopy_Action();
  if (itemName == QLatin1String("FilePageSetup")) return _FilePageSetup_Action();
  if (itemName == QLatin1String("FilePrint")) return _FilePrint_Action();
  return false;
}

// The commands themselves are in wImageBrowserCommands.cpp.

wImageBrowser::Chosen wImageBrowser::ChosenNow() const { return {SelectedImages, LastImage, CurrentlyDisplayedImage}; }

void wImageBrowser::SetSelected(const std::vector<std::shared_ptr<FinalShot>>& shots,
                                const std::shared_ptr<FinalShot>& shot) {
  SelectedImages = shots;
  LastImage = shot;
  DoPreview();
}

void wImageBrowser::DoPreview() {
  if (LastImage) {
    CurrentlyDisplayedImage = LastImage->GetProcessedImage();
    if (CurrentlyDisplayedImage.isNull()) {
      // A picture that cannot be loaded: no numbers to show, and the preview stays blank.
      picsize->setText(QStringLiteral("N/A"));
      filesize->setText(QStringLiteral("N/A"));
    } else {
      picsize->setText(QStringLiteral("%1 X %2").arg(CurrentlyDisplayedImage.width()).arg(CurrentlyDisplayedImage.height()));
      showApproxFileSize();
    }
  } else {
    // Nothing chosen (the cache emptied): the read-outs show no shot's numbers.
    CurrentlyDisplayedImage = QImage();
    picsize->setText(QStringLiteral("N/A"));
    filesize->setText(QStringLiteral("N/A"));
  }
  Canvas1->update();
}

QString wImageBrowser::ApproxFileSize(qint64 bytes) {
  const qint64 kb = qint64(std::llround(double(bytes) / 1024.0));
  if (kb <= 1024) return QStringLiteral("%1 KB").arg(kb);
  // Tenths of a megabyte, shown without a trailing ".0".
  const qint64 tenths = qint64(std::llround(double(kb) / 102.4));
  const QString whole = QString::number(tenths / 10);
  return (tenths % 10 ? whole + QLatin1Char('.') + QString::number(tenths % 10) : whole) + QStringLiteral(" MB");
}

void wImageBrowser::showApproxFileSize() {
  const QFileInfo file(LastImage ? LastImage->Location() : QString());
  // A shot without a picture file has no length to show.
  filesize->setText(LastImage && !LastImage->Location().isEmpty() && file.exists() ? ApproxFileSize(file.size())
                                                                                     : QStringLiteral("N/A"));
}

void wImageBrowser::SetEnabled(bool visible) {
  for (QLabel* label : {StaticText1, picsize, StaticText2, filesize}) label->setVisible(visible);
}

void wImageBrowser::keyPressEvent(QKeyEvent* event) {
  // The Mac's Delete key is Backspace here; the forward Delete key does the same.
  if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) doDelete();
  // Shift+F10 is the desktop's other key for a context menu; the Menu key comes as a context
  // menu event.
  if (event->key() == Qt::Key_F10 && (event->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier) {
    openContextMenuByKey();
    event->accept();
    return;
  }
  // Not consumed.
  event->ignore();
}

void wImageBrowser::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) openContextMenu(event->globalPosition().toPoint());
  event->ignore();
}

void wImageBrowser::contextMenuEvent(QContextMenuEvent* event) {
  // A right click on the preview opened the menu as it went down; one elsewhere (the menu bar,
  // the toolbar, the strip) opens none.
  if (event->reason() == QContextMenuEvent::Keyboard) openContextMenuByKey();
  event->accept();
}

QMenu* wImageBrowser::createPopupMenu() { return nullptr; }

class wImageBrowser* wImageBrowser(int32_t firstChoice) {
  static QPointer<class wImageBrowser> window;
  if (!window) {
    window = new class wImageBrowser(firstChoice);
    WindowPlacement::KeepOnScreenWhenShown(window);
    window->show();
  }
  return window;
}
