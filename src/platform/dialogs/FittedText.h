#pragma once
#include <QFont>
#include <QSize>
#include <QString>

class QAbstractButton;
class QLabel;

// Texts in windows laid out at fixed places: each control's font is made just small enough that
// its text fits the control's frame, measured with the font's metrics at device-pixel ratio 1 and
// at ratio 2, where glyphs are hinted to other widths.
namespace FittedText {
// Whether text in this font fits a box of this size (Qt's pixels) drawn at this ratio: on one line,
// or broken at word boundaries when wrap is set.
bool Fits(const QString& text, const QFont& font, const QSize& box, bool wrap, qreal ratio);
// The box a control's text is drawn in: a label's contents, a button's face without its margins
// and indicator.
QSize TextBox(const QLabel* label);
QSize TextBox(const QAbstractButton* button);
// Gives the control a font of at most pixelSize pixels (its own size when 0) in which its text
// fits its text box at ratios 1 and 2; a text that fits at no size gets the smallest.
void Fit(QLabel* label, int pixelSize = 0);
void Fit(QAbstractButton* button, int pixelSize = 0);
// The font at this many pixels (the layouts are in pixels, so their text sizes are too).
inline QFont Sized(QFont font, int pixels, bool bold = false) {
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}
// The same font, only its weight changed: its size may be given in points or in pixels.
inline QFont Weighted(QFont font, bool bold) {
  font.setBold(bold);
  return font;
}
}  // namespace FittedText
