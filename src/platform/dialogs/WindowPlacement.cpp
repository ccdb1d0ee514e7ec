#include "platform/dialogs/WindowPlacement.h"

#include "platform/Screens.h"
#include "platform/x11/X11WindowState.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWindow>
#include <QWidget>

#include <algorithm>
#include <optional>

namespace WindowPlacement {
namespace {
QScreen* screenHolding(const QPoint& point) {
  if (QScreen* screen = QGuiApplication::screenAt(point)) return screen;
  return QGuiApplication::primaryScreen();
}

// The window's outer rectangle: the frame once it has one, the widget alone before.
QRect outerRect(const QWidget* window) {
  const QRect frame = window->frameGeometry();
  return frame.isValid() ? frame : window->geometry();
}

// The frame the window manager last put around one of our windows. A window centred when the
// window manager would not say its frame beforehand is placed with this one, so it does not jump
// once framed; the first one is corrected then.
QMargins lastFrame;

QMargins frameOf(const QWidget* window) {
  const QRect outer = window->frameGeometry();
  const QRect inner = window->geometry();
  return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
          outer.bottom() - inner.bottom()};
}

// The point a window is centred on and the usable area of the screen it must keep to: the middle
// of over (a shown window of ours) on over's screen, or the middle of the main screen; the
// middle of over's screen when onScreenOnly. An empty area when there is no screen.
QPoint centreOf(const QWidget* over, bool onScreenOnly, QRect* area) {
  const QWidget* owner = OwnerWindow(const_cast<QWidget*>(over));
  if (owner) {
    const QRect outer = outerRect(owner);
    if (QScreen* screen = screenHolding(outer.center())) {
      *area = screen->availableGeometry();
      return onScreenOnly ? area->center() : outer.center();
    }
  }
  QScreen* screen = QGuiApplication::primaryScreen();
  *area = screen ? screen->availableGeometry() : QRect();
  return area->center();
}

// Keeps a window just shown on the screen once more when the window manager has framed it: the
// frame (a title bar, borders) makes the window larger than it was when it was placed. It acts on
// the first frame seen after being armed, not when the user moves the window later.
class FrameWatch : public QObject {
public:
  static constexpr const char* kName = "FrameWatch";
  explicit FrameWatch(QWidget* window) : QObject(window), window_(window) {
    setObjectName(QLatin1String(kName));
    window->installEventFilter(this);
  }
  // centre: the window, its frame included, is centred once the frame is known (it was centred
  // without it): over `over` (or on its screen) while that is shown, else on the main screen's
  // usable part. Arming again before the frame came keeps a centring asked for.
  void Arm(bool centre, QWidget* over, bool onScreenOnly) {
    if (centre) {
      over_ = over;
      onScreenOnly_ = onScreenOnly;
    }
    centre_ = centre || (armed_ && centre_);
    armed_ = true;
  }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!armed_) return false;
    const QEvent::Type type = event->type();
    if (watched == window_) {
      if (type == QEvent::Show && window_->windowHandle()) window_->windowHandle()->installEventFilter(this);
      if (type == QEvent::Hide) {
        armed_ = false;
      } else if ((type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show) &&
                 window_->frameGeometry() != window_->geometry()) {
        framed();
      }
    } else if (type == QEvent::Expose && watched == window_->windowHandle() && window_->windowHandle()->isExposed()) {
      // Shown on the screen: the window manager has framed and placed it by now, whether or not
      // that moved it (a frame put around the window where it stands sends no move). Whatever
      // moves it from now on is the user's, and stays. Where the toolkit has yet to hear of the
      // placing, the move on its way is the window manager's, and the watch waits for that.
      // (A pixel or two apart is the rounding of a scaled screen.)
      const std::optional<QPoint> standing = X11WindowState::RootPosition(window_);
      if (standing && (*standing - window_->geometry().topLeft()).manhattanLength() > 2) return false;
      if (window_->frameGeometry() != window_->geometry()) framed();
      armed_ = false;
    }
    return false;
  }

private:
  void framed() {
    armed_ = false;
    lastFrame = frameOf(window_);
    if (centre_) centreFrame();
    KeepOnScreen(window_);
  }

  void centreFrame() {
    QRect outer = window_->frameGeometry();
    QRect area;
    const QPoint centre = centreOf(over_, onScreenOnly_, &area);
    if (area.isNull()) return;
    outer.moveCenter(centre);
    const QPoint to = Inside(outer, area);
    if (to != window_->pos()) window_->move(to);
  }

  QWidget* window_;
  QPointer<QWidget> over_;
  bool onScreenOnly_ = false;
  bool armed_ = false;
  bool centre_ = false;
};
}  // namespace

QPoint Inside(const QRect& rect, const QRect& area) {
  const int left = std::max(area.left(), std::min(rect.left(), area.left() + area.width() - rect.width()));
  const int top = std::max(area.top(), std::min(rect.top(), area.top() + area.height() - rect.height()));
  return {left, top};
}

void KeepOnScreen(QWidget* window) {
  QRect outer = outerRect(window);
  QScreen* screen = screenHolding(outer.center());
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  // A window larger than the area (a small or scaled screen) is made to fit where it can be
  // resized; one of a fixed size keeps its top-left corner on the screen.
  const QSize frame = outer.size() - window->size();
  const QSize fitted = window->size().boundedTo(area.size() - frame).expandedTo(window->minimumSize());
  if (fitted != window->size()) {
    window->resize(fitted);
    outer = outerRect(window);
  }
  const QPoint to = Inside(outer, area);
  // move() places the frame's top-left, as outer's is.
  if (to != outer.topLeft()) window->move(window->pos() + (to - outer.topLeft()));
}

QWidget* OwnerWindow(QWidget* over) {
  QWidget* window = over ? over->window() : nullptr;
  return window && window->isVisible() ? window : nullptr;
}

void TransientFor(QWidget* window, QWidget* over) {
  QWidget* owner = OwnerWindow(over);
  if (!owner || owner == window) return;
  window->winId();
  owner->winId();
  if (window->windowHandle() && owner->windowHandle())
    window->windowHandle()->setTransientParent(owner->windowHandle());
}

void GiveBackKeyboard(QWidget* over) {
  QWidget* owner = OwnerWindow(over);
  if (owner && !owner->isActiveWindow()) owner->activateWindow();
}

namespace {
void watchFrame(QWidget* window, bool centre, QWidget* over = nullptr, bool onScreenOnly = false) {
  KeepOnScreen(window);
  // A window on show already has its frame, and stays where the user moves it.
  if (window->isVisible()) return;
  // One watch per window, found by name (it has no type information of its own).
  auto* watch = static_cast<FrameWatch*>(
      window->findChild<QObject*>(QLatin1String(FrameWatch::kName), Qt::FindDirectChildrenOnly));
  (watch ? watch : new FrameWatch(window))->Arm(centre, over, onScreenOnly);
}
}  // namespace

void KeepOnScreenWhenShown(QWidget* window) { watchFrame(window, false); }

void CentreOnFirstScreen(QWidget* window) {
  const QList<QRect> screens = Screens::Current().List();
  if (screens.isEmpty()) return CentreOnMainScreen(window);
  // The screen list counts screen pixels; a scaled screen holds fewer of Qt's.
  const QRect first = Screens::Current().WidgetGeometry(screens.first());
  const QSize size = window->size();
  window->move(first.topLeft() + QPoint((first.width() - size.width()) / 2, (first.height() - size.height()) / 2));
  KeepOnScreenWhenShown(window);
}

namespace {
void centre(QWidget* window, QWidget* over, bool onScreenOnly);
}  // namespace

void CentreOnMainScreen(QWidget* window) { CentreOver(window, nullptr); }

void CentreOver(QWidget* window, QWidget* over) { centre(window, over, false); }

void CentreOnScreenOf(QWidget* window, QWidget* over) { centre(window, over, true); }

namespace {
void centre(QWidget* window, QWidget* over, bool onScreenOnly) {
  QRect area;
  const QPoint middle = centreOf(over, onScreenOnly, &area);
  if (!area.isNull()) {
    // move() places where the frame's top-left will stand, once the window has had a frame or
    // while it has no X window yet.
    QMargins frame = window->isVisible() ? frameOf(window) : lastFrame;
    QPoint offset;
    if (!window->isVisible() && frameOf(window).isNull()) {
      // Never framed: the window manager tells the frame it will add when asked. Asking gives the
      // window its X window, and a window that has one places itself by move() until framed.
      const QMargins told = X11WindowState::FrameExtents(window);
      if (!told.isNull()) frame = told;
      if (window->testAttribute(Qt::WA_WState_Created)) offset = QPoint(frame.left(), frame.top());
    }
    QRect outer(QPoint(0, 0), window->size().grownBy(frame));
    outer.moveCenter(middle);
    window->move(Inside(outer, area) + offset);
  }
  // The frame the window manager adds (a title bar) is part of what is centred.
  watchFrame(window, true, over, onScreenOnly);
}
}  // namespace
}  // namespace WindowPlacement
