#pragma once
#include <QAbstractButton>
#include <QCheckBox>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

// Whether the text fits the box at this device-pixel ratio, measured with the font's metrics at
// that many device pixels: the font r times as large in a box r times as large.
inline bool FitsAt(const QString& text, QFont font, QSizeF box, bool wrap, qreal ratio) {
  font.setPixelSize(qRound(QFontInfo(font).pixelSize() * ratio));
  const QFontMetricsF metrics(font);
  box *= ratio;
  if (!wrap) return metrics.horizontalAdvance(text) <= box.width() && metrics.height() <= box.height();
  const QRectF used =
      metrics.boundingRect(QRectF(QPointF(), QSizeF(box.width(), 1e6)), Qt::AlignLeft | Qt::TextWordWrap, text);
  return used.width() <= box.width() && used.height() <= box.height();
}

// The part of a button of this laid-out size that its caption is drawn in.
inline QSizeF CaptionBox(QAbstractButton* button, const QSize& laidOut) {
  QStyleOptionButton option;
  option.initFrom(button);
  option.rect = QRect(QPoint(), laidOut);
  option.text = button->text();
  QStyle::SubElement contents = QStyle::SE_PushButtonContents;
  if (qobject_cast<QCheckBox*>(button)) contents = QStyle::SE_CheckBoxContents;
  else if (static_cast<QPushButton*>(button)->autoDefault()) option.features |= QStyleOptionButton::AutoDefaultButton;
  return button->style()->subElementRect(contents, &option, button).size();
}
