#include "platform/dialogs/FocusMarkStyle.h"

#include <QApplication>
#include <QAbstractScrollArea>
#include <QPainter>
#include <QPen>
#include <QStyleOption>

// The style the application had (the desktop's, or one named on the command line).
FocusMarkStyle::FocusMarkStyle() : QProxyStyle(QApplication::style() ? QApplication::style()->name() : QString()) {}

void FocusMarkStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                   const QWidget* widget) const {
  if (element == PE_Frame && (option->state & State_HasFocus) && qobject_cast<const QAbstractScrollArea*>(widget)) {
    // A list or a text area outlined as a focused one-line field is.
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(option->palette.color(QPalette::Highlight), 1));
    painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
    painter->restore();
    return;
  }
  if (element != PE_FrameFocusRect) {
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    return;
  }
  // Asked for only while the control (or the item) holds the keyboard. Dots in the text colour
  // show on the window's colour, on a field and on a selected row's highlight alike.
  const QRect r = option->rect.adjusted(0, 0, -1, -1);
  if (r.width() < 2 || r.height() < 2) return;
  const bool onHighlight = option->state & State_Selected;
  const QColor ink = option->palette.color(onHighlight ? QPalette::HighlightedText : QPalette::WindowText);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, false);
  painter->setBrush(Qt::NoBrush);
  painter->setPen(QPen(ink, 1, Qt::DotLine));
  painter->drawRect(r);
  painter->restore();
}

void FocusMarkStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const {
  QProxyStyle::drawControl(element, option, painter, widget);
  // The style marks a focused push button with the outline it gives the default button; the
  // dotted mark inside tells them apart.
  if (element == CE_PushButton && (option->state & State_HasFocus)) {
    QStyleOptionFocusRect focus;
    focus.QStyleOption::operator=(*option);
    focus.rect = subElementRect(SE_PushButtonFocusRect, option, widget).adjusted(1, 1, -1, -1);
    drawPrimitive(PE_FrameFocusRect, &focus, painter, widget);
  }
}

void FocusMarkStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                        QPainter* painter, const QWidget* widget) const {
  // These draw their focus outline only after a Tab: a click gives the keyboard too.
  if (option->state & State_HasFocus) {
    if (const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option)) {
      QStyleOptionComboBox marked(*combo);
      marked.state |= State_KeyboardFocusChange;
      QProxyStyle::drawComplexControl(control, &marked, painter, widget);
      return;
    }
    if (const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option)) {
      QStyleOptionSlider marked(*slider);
      marked.state |= State_KeyboardFocusChange;
      QProxyStyle::drawComplexControl(control, &marked, painter, widget);
      if (control == CC_Slider) {
        // The slider's own mark is its handle's colour; the dotted outline goes round it all.
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(*option);
        focus.rect = option->rect;
        drawPrimitive(PE_FrameFocusRect, &focus, painter, widget);
      }
      return;
    }
  }
  QProxyStyle::drawComplexControl(control, option, painter, widget);
}
