#include "platform/dialogs/WindowPlacement.h"

#include "platform/Screens.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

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
}  // namespace

QPoint Inside(const QRect& rect, const QRect& area) {
  const int left = std::max(area.left(), std::min(rect.left(), area.left() + area.width() - rect.width()));
  const int top = std::max(area.top(), std::min(rect.top(), area.top() + area.height() - rect.height()));
  return {left, top};
}

void KeepOnScreen(QWidget* window) {
  const QRect outer = outerRect(window);
  QScreen* screen = screenHolding(outer.center());
  if (!screen) return;
  const QPoint to = Inside(outer, screen->availableGeometry());
  // move() places the frame's top-left, as outer's is.
  if (to != outer.topLeft()) window->move(window->pos() + (to - outer.topLeft()));
}

void CentreOnFirstScreen(QWidget* window) {
  const QList<QRect> screens = Screens::Current().List();
  if (screens.isEmpty()) return CentreOnMainScreen(window);
  // The screen list counts screen pixels; a scaled screen holds fewer of Qt's.
  const QRect first = Screens::Current().WidgetGeometry(screens.first());
  const QSize size = window->size();
  window->move(first.topLeft() + QPoint((first.width() - size.width()) / 2, (first.height() - size.height()) / 2));
  KeepOnScreen(window);
}

void CentreOnMainScreen(QWidget* window) {
  if (QScreen* screen = QGuiApplication::primaryScreen())
    window->move(screen->availableGeometry().center() - window->rect().center());
  KeepOnScreen(window);
}
}  // namespace WindowPlacement
