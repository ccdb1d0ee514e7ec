#include "browser/ThumbViewer.h"

#include "capture/FinalShot.h"
#include "capture/GlobalCapture.h"
#include "capture/ImageCache.h"
#include "platform/Keyboard.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

ThumbViewer::ThumbViewer(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Thumbnails"));
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

int32_t ThumbViewer::itemCount() const {
  return GlobalCapture::GlobalCache ? GlobalCapture::GlobalCache->ItemCount() : 0;
}

void ThumbViewer::resizeFlags() { selected.resize(itemCount()); }

int32_t ThumbViewer::MaxOffset() const {
  return std::max<int32_t>(0, pitch() * itemCount() + 10 - height());
}

int32_t ThumbViewer::SelCount() const { return int32_t(std::count(selected.begin(), selected.end(), true)); }

int32_t ThumbViewer::SelIndex() const {
  for (int32_t i = 0; i < selected.size(); ++i)
    if (selected[i]) return i;
  return -1;
}

void ThumbViewer::redraw() {
  const int w = std::max(1, width());
  const int h = std::max(1, height());
  if (backdrop_.isNull() || backdrop_.height() != h || backdrop_.width() != w)
    backdrop_ = QImage(w, h, QImage::Format_RGB32);
  resizeFlags();
  const int32_t n = itemCount();
  const int32_t side = w - 20;
  const int32_t P = pitch();
  {
    QPainter g(&backdrop_);
    g.fillRect(0, 0, w, h, QColor(255, 255, 255));
    g.setPen(QColor(128, 128, 128));
    g.drawRect(0, 0, w - 2, h - 2);
    if (side > 0 && P > 0) {
      const int32_t first = int32_t(std::floor(double(Offset) / P));
      const int32_t last = std::min<int32_t>(first + int32_t(std::ceil(double(h) / P)), n - 1);
      for (int32_t i = std::max(0, first); i <= last; ++i) {
        const std::shared_ptr<FinalShot> shot = GlobalCapture::GlobalCache->GetShot(i);
        const QImage thumb = shot ? shot->GetThumbnail(side) : QImage();
        if (thumb.isNull()) continue;
        const int y = P * i - Offset + 10;
        g.drawImage(QRect(10, y, side, side), thumb);
        g.setBrush(Qt::NoBrush);
        g.drawRect(9, y - 1, side, side);
        // The selection overlay darkens with about 29 % opacity.
        if (selected.value(i)) g.fillRect(QRect(10, y, side, side), QColor(100, 100, 100, 75));
      }
    }
  }
  emit NewMaxOffset(MaxOffset());
  update();
  if (n == 0) emit SelectImageEvent(nullptr);
  emit Relist();
}

void ThumbViewer::SelectImage(int32_t index) {
  resizeFlags();
  if (index >= 0 && index < selected.size()) {
    std::fill(selected.begin(), selected.end(), false);
    selected[index] = true;
    emit SelectImageEvent(GlobalCapture::GlobalCache->GetShot(index));
  }
  lastindex = index;
  redraw();
}

void ThumbViewer::SetOffset(int32_t value) {
  Offset = value;
  redraw();
}

void ThumbViewer::paintEvent(QPaintEvent*) {
  QPainter g(this);
  g.fillRect(rect(), Qt::white);
  if (!backdrop_.isNull()) g.drawImage(0, 0, backdrop_);
}

void ThumbViewer::mousePressEvent(QMouseEvent* event) {
  const int32_t P = pitch();
  if (P <= 0) return;
  const int32_t row = int32_t(std::floor((event->position().y() + Offset - 10) / P));
  if (row < 0 || row >= selected.size()) return;
  Keyboard& keys = Keyboard::Current();
  if (keys.AsyncShiftKey()) {
    std::fill(selected.begin(), selected.end(), false);
    // An anchor past the last shot is clipped to it.
    const int32_t anchor = std::clamp<int32_t>(lastindex, 0, int32_t(selected.size()) - 1);
    for (int32_t i = std::min(row, anchor); i <= std::max(row, anchor); ++i) selected[i] = true;
  } else if (keys.AsyncCommandKey()) {
    selected[row] = !selected[row];
  } else {
    std::fill(selected.begin(), selected.end(), false);
    selected[row] = true;
    lastindex = row;
  }
  emit SelectImageEvent(GlobalCapture::GlobalCache ? GlobalCapture::GlobalCache->GetShot(row) : nullptr);
  redraw();
}
