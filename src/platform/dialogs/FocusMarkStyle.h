#pragma once
#include <QProxyStyle>

// The desktop style with a focus mark a user can see: the control that holds the keyboard shows
// a dotted outline in the text colour, whether the focus came by Tab or by a click. The style's
// own mark shows only after a Tab, faintly, and on a push button it is the same outline as the
// default button's, so a user counting Tabs cannot tell which button Space would press.
class FocusMarkStyle : public QProxyStyle {
  Q_OBJECT
public:
  // Over the application's default style.
  FocusMarkStyle();

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget = nullptr) const override;
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget = nullptr) const override;
};
