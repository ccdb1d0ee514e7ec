#include "platform/dialogs/Canvas.h"

#include <QPainter>

Canvas::Canvas(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::NoFocus); }

void Canvas::paintEvent(QPaintEvent*) {
  QPainter g(this);
  if (eraseColor.isValid()) g.fillRect(rect(), eraseColor);
  if (Paint) Paint(g);
}
