/*
 * Shrinks a label's or button's font one pixel at a time, from its starting size, until its text
 * fits the control's text box at ratios 1 and 2. Fits scales both the font and the box by the
 * ratio, then compares the one-line advance or the word-wrapped bounds. TextBox gets the box from
 * the label or the style, and Fit joins them through one loop.
 */
#include "platform/dialogs/FittedText.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>
#include <cmath>
#include <functional>

namespace FittedText {
namespace {
// Below this a text is no longer read comfortably; a longer one is cut rather than shrunk further.
constexpr int kSmallestPixelSize = 8;
// A size is taken only when it fits at every ratio listed here.
constexpr qreal kRatios[] = {1.0, 2.0};

// A font given in points has pixelSize -1, so the size is read from the resolved font.
int pixelSizeOf(const QFont& font) { return font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize(); }

template <typename W>
void fit(W* control, int pixelSize, const std::function<bool(const QFont&)>& fits) {
  QFont font = control->font();
  int size = pixelSize > 0 ? pixelSize : pixelSizeOf(font);
  // Stops at the first size that fits, e.g. from 13 with 11 fitting first: 11. Size 8 itself is
  // never tested, and a start below 8 is raised to 8.
  for (; size > kSmallestPixelSize; --size) {
    font.setPixelSize(size);
    if (fits(font)) break;
  }
  font.setPixelSize(std::max(size, kSmallestPixelSize));
  control->setFont(font);
}
}  // namespace

bool Fits(const QString& text, const QFont& font, const QSize& box, bool wrap, qreal ratio) {
  // At ratio r the text is set in a font r times the size and drawn into r times the pixels.
  QFont scaled = font;
  // Rounded to whole pixels: an 11-pixel font is measured at 22 when the ratio is 2.
  scaled.setPixelSize(int(std::lround(pixelSizeOf(font) * ratio)));
  const QFontMetricsF metrics(scaled);
  const qreal width = box.width() * ratio;
  const qreal height = box.height() * ratio;
  if (!wrap) return metrics.horizontalAdvance(text) <= width && metrics.height() <= height;
  // The huge height lets only the width break lines; both sides are then checked.
  const QRectF used = metrics.boundingRect(QRectF(0, 0, width, 1e6), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
  return used.width() <= width && used.height() <= height;
}

QSize TextBox(const QLabel* label) {
  const int margin = label->margin();
  return label->contentsRect().size() - QSize(2 * margin, 2 * margin);
}

QSize TextBox(const QAbstractButton* button) {
  QStyleOptionButton option;
  option.initFrom(button);
  option.text = button->text();
  QStyle::SubElement contents = QStyle::SE_PushButtonContents;
  if (qobject_cast<const QCheckBox*>(button)) contents = QStyle::SE_CheckBoxContents;
  else if (qobject_cast<const QRadioButton*>(button)) contents = QStyle::SE_RadioButtonContents;
  else if (const auto* push = qobject_cast<const QPushButton*>(button)) {
    // Sets these features so the style measures the face as it is drawn for this button.
    if (push->autoDefault()) option.features |= QStyleOptionButton::AutoDefaultButton;
    if (push->isDefault()) option.features |= QStyleOptionButton::DefaultButton;
  }
  return button->style()->subElementRect(contents, &option, button).size();
}

void Fit(QLabel* label, int pixelSize) {
  const QString text = label->text();
  const bool wrap = label->wordWrap();
  fit(label, pixelSize, [&](const QFont& font) {
    for (qreal ratio : kRatios)
      if (!Fits(text, font, TextBox(label), wrap, ratio)) return false;
    return true;
  });
}

void Fit(QAbstractButton* button, int pixelSize) {
  // A mnemonic's ampersand is not drawn.
  const QString text = QString(button->text()).remove(QLatin1Char('&'));
  // Button text is always measured on one line.
  fit(button, pixelSize, [&](const QFont& font) {
    for (qreal ratio : kRatios)
      if (!Fits(text, font, TextBox(button), false, ratio)) return false;
    return true;
  });
}
}  // namespace FittedText
