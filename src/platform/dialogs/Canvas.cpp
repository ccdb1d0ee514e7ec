#include "platform/dialogs/Canvas.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

Canvas::Canvas(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::NoFocus); }

void Canvas::paintEvent(QPaintEvent*) {
  QPainter g(this);
  if (eraseColor.isValid()) g.fillRect(rect(), eraseColor);
  if (Paint) Paint(g);
  if (hasFocus()) {
    // A canvas that takes the keyboard shows that it holds it, as the style's controls do.
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = rect().adjusted(1, 1, -1, -1);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &g, this);
  }
}
