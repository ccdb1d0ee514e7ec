#include "capture/SuperSelection.h"

#include "capture/FinalShot.h"
#include "capture/GlobalCapture.h"
#include "capture/PressCatcher.h"
#include "capture/selectionSample.h"
#include "hotkeys/KeyCombo.h"
#include "platform/EventKeys.h"
#include "platform/desktop/FrontProcess.h"
#include "platform/Keyboard.h"
#include "platform/dialogs/MessageBoxes.h"
#include "platform/Screens.h"
#include "platform/ValueText.h"
#include "shell/App.h"
#include "shell/Logger.h"
#include "shell/PreferenceManager.h"
#include "shell/RunTools.h"
#include "shell/WindowGroup.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <QtMath>

namespace {
// A keyboard grab is retried this often, this many milliseconds apart, while the window maps.
constexpr int kKeyboardGrabTries = 10;
constexpr int kKeyboardGrabRetryMs = 50;

// Every overlay that exists, so that one closing can close the others of its region shot.
QList<class SuperSelection*> allOverlays;
QPointer<class SuperSelection> sharedOverlay;
SuperSelection::RegionTarget movieRegionTarget;

// A handle: a near-white square with a near-black border, centred on a corner of the frame.
void drawHandle(QPainter& g, int left, int top) {
  g.fillRect(left, top, 9, 9, QColor(10, 10, 10));
  g.fillRect(left + 1, top + 1, 7, 7, QColor(245, 245, 245));
}
}  // namespace

SuperSelection::SuperSelection() {
  setObjectName(QStringLiteral("SuperSelection"));
  setWindowTitle(QStringLiteral("Untitled"));
  // Above every other window, without frame, and out of the window manager's hands so that it can
  // cover panels and docks too.
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  setMinimumSize(64, 64);
  resize(300, 300);
  allOverlays.append(this);
}

SuperSelection::~SuperSelection() { allOverlays.removeAll(this); }

void SuperSelection::SetMovieRegionTarget(RegionTarget target) { movieRegionTarget = std::move(target); }

bool SuperSelection::InitSelection(const QImage& picture, const QRect& screen) {
  screen_ = screen;
  setGeometry(Screens::Current().WidgetGeometry(screen));
  if (picture.isNull()) return false;
  base = picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32
             ? picture
             : picture.convertToFormat(QImage::Format_RGB32);
  if (ValueText::ToBool(PreferenceManager::GetPref(QStringLiteral("dimscreen")))) {
    // The dimming picture's first pixel stretched over the whole copy darkens it by about half.
    dark = base.convertToFormat(QImage::Format_RGB32);
    const QColor dim = GlobalCapture::DarkMask.isNull() ? QColor(0, 0, 0, 128) : GlobalCapture::DarkMask.pixelColor(0, 0);
    QPainter g(&dark);
    g.fillRect(dark.rect(), dim);
  } else {
    dark = base;
  }
  App::BringToFront();
  LastCoordRect = Rect();
  selection.Init(screen.width(), screen.height());
  initialised_ = true;
  return true;
}

bool SuperSelection::InitCapture(const QImage& picture, const QRect& screen) {
  if (!InitSelection(picture, screen)) {
    failWithoutPicture();
    return false;
  }
  fs = std::make_shared<FinalShot>();
  FrontProcess::OverWaitingDialog(this);
  return true;
}

bool SuperSelection::InitMovieSelector(const QImage& picture, const QRect& screen) {
  movieSelector = true;
  if (!InitSelection(picture, screen)) {
    failWithoutPicture();
    return false;
  }
  selection.SelectionRect = std::make_shared<Rect>();
  return true;
}

void SuperSelection::failWithoutPicture() {
  RunTools::DebugWrite(QStringLiteral("SuperSelection: no screen picture"));
  // Close first so that the message is not hidden under the overlays.
  close();
  MessageBoxes::Show(GlobalCapture::CaptureErrorMessage());
}

void SuperSelection::ShowModal() {
  if (closing_) return;
  if (!initialised_) {
    // Nothing to select on: a modal loop here could only be left by Escape.
    close();
    return;
  }
  QPointer<class SuperSelection> self(this);
  QEventLoop loop;
  connect(this, &SuperSelection::Closed, &loop, &QEventLoop::quit);
  setWindowModality(Qt::ApplicationModal);
  show();
  if (self && !closing_) loop.exec();
  // The set-up window comes back once the gesture that accepted is over: a recording started
  // from it meanwhile would hold the event loop, and the pointer with it.
  PressCatcher::WaitUntilDone();
}

QList<class SuperSelection*> SuperSelection::siblings() const {
  QList<class SuperSelection*> list;
  if (movieSelector) return list;
  for (SuperSelection* other : allOverlays)
    if (other != this && !other->closing_ && !other->movieSelector && other->myGroup == myGroup) list.append(other);
  return list;
}

// --- painting

void SuperSelection::paintEvent(QPaintEvent*) {
  QPainter g(this);
  // Everything is drawn in screen pixels, so the frozen screen shows one to one on a scaled screen.
  const qreal ratio = devicePixelRatioF();
  if (ratio != 1.0) g.scale(1.0 / ratio, 1.0 / ratio);
  Paint(g);
}

QPoint SuperSelection::screenPixel(const QPointF& position) const {
  const QPointF p = position * devicePixelRatioF();
  return QPoint(qFloor(p.x() + 0.001), qFloor(p.y() + 0.001));
}

void SuperSelection::Paint(QPainter& g) { repaint(g); }

void SuperSelection::repaint(QPainter& g) {
  if (!initialised_) {
    g.fillRect(rect(), Qt::black);
    return;
  }
  // The painter is clipped to the area being repainted, so the full picture is cheap here.
  g.drawImage(0, 0, dark);
  const Rect& s = *selection.SelectionRect;
  const int L = s.AbsLeft(), T = s.AbsTop(), W = s.AbsWidth(), H = s.AbsHeight();
  g.drawImage(QRect(L, T, W, H), base, QRect(L, T, W, H));
  // The frame lies just outside the selection on all four sides.
  g.setPen(QPen(QColor(0, 0, 0), 0));
  g.setBrush(Qt::NoBrush);
  g.drawRect(L - 1, T - 1, W + 1, H + 1);
  drawHandle(g, L - 5, T - 5);
  drawHandle(g, L - 5 + W, T - 5);
  drawHandle(g, L - 5, T - 5 + H);
  drawHandle(g, L - 5 + W, T - 5 + H);
  LastCoordRect.SetRect(L - 5, T - 5, W + 10, H + 10);
  lastSelection = std::make_unique<Rect>(s.Clone());
}

void SuperSelection::repaint() {
  const Rect& s = *selection.SelectionRect;
  QRegion area(LastCoordRect.AbsLeft(), LastCoordRect.AbsTop(), LastCoordRect.AbsWidth(), LastCoordRect.AbsHeight());
  if (lastSelection) {
    const Rect u = UnionRect(*lastSelection, s);
    area += QRect(u.AbsLeft() - 5, u.AbsTop() - 5, u.AbsWidth() + 10, u.AbsHeight() + 10);
  } else {
    area += rect();
  }
  // The new frame and handles, in case the union's raw fields do not cover them.
  area += QRect(s.AbsLeft() - 5, s.AbsTop() - 5, s.AbsWidth() + 11, s.AbsHeight() + 11);
  const qreal ratio = devicePixelRatioF();
  if (ratio != 1.0) {
    // The area is in screen pixels; the widget repaints in its own, larger ones.
    QRegion scaled;
    for (const QRect& r : area)
      scaled += QRect(QPoint(qFloor(r.left() / ratio), qFloor(r.top() / ratio)),
                      QPoint(qCeil((r.right() + 1) / ratio), qCeil((r.bottom() + 1) / ratio)));
    area = scaled;
  }
  QWidget::repaint(area);
}

Rect SuperSelection::UnionRect(const Rect& r1, const Rect& r2) {
  const int32_t left = qMin(r1.left, r2.left);
  const int32_t top = qMin(r1.top, r2.top);
  return Rect(left, top, qMax(r1.right(), r2.right()) - left, qMax(r1.bottom(), r2.bottom()) - top);
}

// --- mouse

void SuperSelection::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || closing_) return;
  lastPressTime_ = event->timestamp();
  // The overlay the user works on takes the keyboard.
  takeKeyboard(1);
  const QPoint p = screenPixel(event->position());
  // The event's time is in milliseconds of the window system's clock; a tick is 1/60 s.
  const int64_t ticks = event->timestamp() ? int64_t(event->timestamp()) * 60 / 1000 : -1;
  // A press that accepts runs post-processing, whose dialogs may see the overlay deleted.
  QPointer<SuperSelection> self(this);
  const bool taken = MouseDown(p.x(), p.y(), ticks);
  if (self) pressTaken_ = taken;
}

void SuperSelection::mouseDoubleClickEvent(QMouseEvent* event) {
  // Some platforms deliver the second press only as a double-click event; the selection's own
  // double-press rule decides what it means.
  if (event->timestamp() != lastPressTime_ || lastPressTime_ == 0) mousePressEvent(event);
}

void SuperSelection::mouseMoveEvent(QMouseEvent* event) {
  if (closing_ || !initialised_) return;
  const QPoint p = screenPixel(event->position());
  if (pressTaken_ && !(event->buttons() & Qt::LeftButton)) {
    // The release went elsewhere (a grab changed hands): end the press here.
    pressTaken_ = false;
    MouseUp(p.x(), p.y());
  }
  if (pressTaken_)
    MouseDrag(p.x(), p.y(), EventKeys::ShiftHeld(event));
  else
    MouseMove(p.x(), p.y());
}

void SuperSelection::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressTaken_) return;
  pressTaken_ = false;
  const QPoint p = screenPixel(event->position());
  MouseUp(p.x(), p.y());
}

bool SuperSelection::MouseDown(int32_t x, int32_t y, int64_t pressTicks) {
  if (!initialised_) return false;
  if (selection.MouseDown(x, y, pressTicks) == SelectionModel::Press::Accept) {
    // The rest of the user's gesture (this press's release, and after a drag the second press of
    // the double press) must not reach the window below once the overlay has gone.
    if (!closing_ && !accepted_ && selection.CanAccept()) PressCatcher::Catch(pressDragged_);
    doubleClick();
    return false;
  }
  pressDragged_ = false;
  return true;
}

void SuperSelection::MouseDrag(int32_t x, int32_t y, std::optional<bool> shiftHeld) {
  pressDragged_ = true;
  selection.MouseDrag(x, y, shiftHeld);
  repaint();
  selectionSample()->Update(base, *selection.SelectionRect, x, y);
}

void SuperSelection::MouseUp(int32_t, int32_t) {
  RunTools::DebugWrite(QStringLiteral("SuperSelection.MouseUp()"));
  selection.MouseUp();
}

void SuperSelection::MouseMove(int32_t x, int32_t y) { selectionSample()->Update(base, *selection.SelectionRect, x, y); }

// --- keys

void SuperSelection::keyPressEvent(QKeyEvent* event) {
  if (closing_) return;
  QString key = event->text();
  int macCode = -1;
  switch (event->key()) {
    case Qt::Key_Escape: key = QString(QChar(27)); break;
    case Qt::Key_Return: key = QString(QChar(13)); break;
    case Qt::Key_Enter: key = QString(QChar(3)); break;
    // The arrows' key texts and Mac codes.
    case Qt::Key_Left: key = QString(QChar(28)), macCode = SelectionModel::kLeftArrow; break;
    case Qt::Key_Right: key = QString(QChar(29)), macCode = SelectionModel::kRightArrow; break;
    case Qt::Key_Up: key = QString(QChar(30)), macCode = SelectionModel::kUpArrow; break;
    case Qt::Key_Down: key = QString(QChar(31)), macCode = SelectionModel::kDownArrow; break;
    default: break;
  }
  typedKey_ = Keyboard::Current().MacCodeOfNativeKey(event->nativeScanCode());
  typedModifiers_ = EventKeys::ModifiersHeld(event);
  // A key that accepts runs post-processing, whose dialogs may see the overlay deleted.
  QPointer<SuperSelection> self(this);
  const bool taken = KeyDown(key, macCode);
  if (!self) return;
  if (!taken) event->ignore();
  typedKey_ = -1;
  typedModifiers_.reset();
}

bool SuperSelection::KeyDown(const QString& key, int macCode) {
  RunTools::DebugWrite(QStringLiteral(" -- SuperSelection.KeyDown(") + key + QStringLiteral(")"));
  if (!initialised_) return false;
  const bool invokeHeld =
      GlobalCapture::key_invoke && (typedModifiers_ ? GlobalCapture::key_invoke->IsBeingPressed(typedKey_, *typedModifiers_)
                                                    : GlobalCapture::key_invoke->IsBeingPressed(typedKey_));
  switch (SelectionModel::Classify(key, invokeHeld)) {
    case SelectionModel::Key::Dismiss:
      close();
      return true;
    case SelectionModel::Key::Accept: {
      QPointer<SuperSelection> self(this);
      doubleClick();
      if (!self) return true;
      break;
    }
    case SelectionModel::Key::None:
      break;
  }
  if (!closing_ && selection.Nudge(macCode)) repaint();
  RunTools::DebugWrite(QStringLiteral("~SuperSelection.KeyDown(") + key + QStringLiteral(")"));
  return false;
}

// --- acceptance

bool SuperSelection::isSelectedPoint(int32_t x, int32_t y) const { return selection.isSelectedPoint(x, y); }

QImage SuperSelection::SelPicture() const {
  if (!selection.CanAccept()) return QImage();
  // Only what lies on the frozen picture: the arrows can push the selection past its edges.
  const Rect cut = selection.CutRect(base.width(), base.height());
  if (cut.isEmpty()) {
    RunTools::DebugWrite(QStringLiteral("The selection lies outside the screen."));
    return QImage();
  }
  QImage pic = base.copy(cut.left, cut.top, cut.width, cut.height);
  if (pic.isNull()) {
    RunTools::DebugWrite(QStringLiteral("Not enough memory to capture screenshot."));
    return QImage();
  }
  return pic.format() == QImage::Format_RGB32 || pic.format() == QImage::Format_ARGB32
             ? pic
             : pic.convertToFormat(QImage::Format_RGB32);
}

void SuperSelection::doubleClick() {
  if (closing_ || accepted_ || !initialised_ || !selection.CanAccept()) return;
  accepted_ = true;
  hide();
  // The other screens' overlays and the panel would cover what post-processing shows next. Each
  // overlay lets go of the keyboard as it hides: the keys typed into the print or save dialog are
  // its own, and held here they would accept the selection once more.
  for (SuperSelection* other : siblings()) other->hide();
  if (class selectionSample* panel = selectionSample::OpenPanel()) panel->hide();
  if (movieSelector) {
    if (movieRegionTarget)
      movieRegionTarget(selection.SelectionRect);
    else
      RunTools::DebugWrite(QStringLiteral("SuperSelection: no movie window takes the region"));
    close();
    return;
  }
  const Rect cut = selection.CutRect(base.width(), base.height());
  const QImage pic = SelPicture();
  const bool toClipboard = !pic.isNull() && Keyboard::Current().AsyncControlKey();
  const std::shared_ptr<FinalShot> shot = pic.isNull() || toClipboard ? nullptr : fs;
  // The shot holds the global mouse position; make it relative to the cut-out.
  if (shot) shot->OffsetCursorPos(-(screen_.left() + cut.left), -(screen_.top() + cut.top));
  // The selection is over before what follows may wait on the user (a message, the print or save
  // dialog): the hot keys act there as anywhere.
  close();
  if (pic.isNull()) {
    RunTools::DebugWrite(QStringLiteral("Not enough ram to capture region"));
    MessageBoxes::Show(GlobalCapture::CaptureErrorMessage());
  } else if (toClipboard) {
    GlobalCapture::SendToClipboard(pic);
  } else if (shot) {
    shot->SetImage(pic, true);
    GlobalCapture::ProcessImage(shot, false);
  }
}

// --- life

void SuperSelection::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A new selection takes the pointer from the gesture that accepted the last one.
  PressCatcher::EndAll();
  raise();
  activateWindow();
  takeKeyboard(kKeyboardGrabTries);
}

void SuperSelection::takeKeyboard(int triesLeft) {
  if (closing_ || !isVisible()) return;
  grabKeyboard();
  // The X server refuses a grab for a window that is not mapped yet: try again shortly.
  QWindow* window = windowHandle();
  if (window && !window->setKeyboardGrabEnabled(true) && triesLeft > 1) {
    QPointer<class SuperSelection> self(this);
    QTimer::singleShot(kKeyboardGrabRetryMs, this, [self, triesLeft] {
      if (self) self->takeKeyboard(triesLeft - 1);
    });
  }
}

void SuperSelection::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // X ends the grab of an unmapped window, but Qt would still hand this window every key: the
  // dialogs of post-processing would never see Escape or a typed name.
  releaseKeyboard();
}

void SuperSelection::closeEvent(QCloseEvent* event) {
  event->accept();
  if (closing_) return;
  closing_ = true;
  Close();
  // Often closed from its own key or mouse handler: deleted once that has returned.
  deleteLater();
}

void SuperSelection::Close() {
  RunTools::DebugWrite(QStringLiteral(" -- SuperSelection.Close()"));
  releaseKeyboard();
  if (sharedOverlay == this) sharedOverlay = nullptr;
  // The rest of the region shot goes too; closed first so that "lastselrect" keeps this
  // overlay's selection.
  for (SuperSelection* other : siblings()) other->close();
  PreferenceManager::SetPref(QStringLiteral("lastselrect"), selection.SelectionRect->Serialize());
  if (class selectionSample* panel = selectionSample::OpenPanel()) panel->close();
  RunTools::SetAppState(0);
  emit Closed();
}

class SuperSelection* SuperSelection() {
  if (!sharedOverlay) sharedOverlay = new class SuperSelection();
  return sharedOverlay;
}
