#include "browser/ThumbViewer.h"

#include "capture/FinalShot.h"
#include "capture/GlobalCapture.h"
#include "capture/ImageCache.h"
#include "platform/EventKeys.h"
#include "platform/Keyboard.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QResizeEvent>
#include <QWheelEvent>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {
// The selection overlay: grey 100 at the opacity of a mask grey of 180, (255 - 180) / 255.
const QColor kOverlay(100, 100, 100, 255 - 180);
const QColor kFrame(128, 128, 128);
}  // namespace

ThumbViewer::ThumbViewer(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Thumbnails"));
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

int32_t ThumbViewer::itemCount() const {
  return GlobalCapture::GlobalCache ? GlobalCapture::GlobalCache->ItemCount() : 0;
}

void ThumbViewer::resizeFlags() { selected.resize(itemCount()); }

void ThumbViewer::clearFlags() {
  selected.clear();
  resizeFlags();
}

void ThumbViewer::Open() {
  margin = 10;
  opened_ = true;
  emit OpenEvent();
  redraw();
}

int32_t ThumbViewer::MaxOffset() const {
  return std::max<int32_t>(0, pitch() * itemCount() + 10 - height());
}

int32_t ThumbViewer::SelCount() const { return int32_t(std::count(selected.begin(), selected.end(), true)); }

int32_t ThumbViewer::SelIndex() const {
  const int found = selected.indexOf(true);
  return found < 0 ? -1 : found;
}

void ThumbViewer::drawBackdrop() {
  const int W = std::max(1, width());
  const int H = std::max(1, height());
  // Drawn at the screen's pixel density, so thumbnails stay sharp at a device-pixel ratio of 2.
  const qreal ratio = devicePixelRatioF();
  const QSize pixels(qCeil(W * ratio), qCeil(H * ratio));
  if (backdrop_.size() != pixels || backdrop_.devicePixelRatio() != ratio) {
    backdrop_ = QImage(pixels, QImage::Format_RGB32);
    backdrop_.setDevicePixelRatio(ratio);
  }
  const int32_t n = itemCount();
  const int32_t T = W - 20;
  const int32_t P = pitch();
  QPainter g(&backdrop_);
  g.fillRect(0, 0, W, H, QColor(255, 255, 255));
  g.setPen(kFrame);
  g.setBrush(Qt::NoBrush);
  // An outline of W - 1 by H - 1: the right-most column and the bottom row stay white.
  g.drawRect(0, 0, W - 2, H - 2);
  if (T <= 0 || n == 0) return;
  // Only the rows that meet the visible area.
  const int32_t first = int32_t(std::floor(double(Offset) / P));
  const int32_t last = std::min<int32_t>(first + int32_t(std::ceil(double(H) / P)), n - 1);
  g.setRenderHint(QPainter::SmoothPixmapTransform, true);
  std::vector<std::shared_ptr<FinalShot>> rows;
  for (int32_t i = std::max(0, first); i <= last; ++i) rows.push_back(GlobalCapture::GlobalCache->GetShot(i));
  // Thumbnails not made yet are made side by side rather than one after another.
  FinalShot::PrepareThumbnails(rows, T, ratio);
  for (int32_t i = std::max(0, first); i <= last; ++i) {
    const std::shared_ptr<FinalShot>& shot = rows[size_t(i - std::max(0, first))];
    const QImage thumb = shot ? shot->GetThumbnail(T, ratio) : QImage();
    if (thumb.isNull()) continue;
    const int y = P * i - Offset + 10;
    g.drawImage(QRect(10, y, T, T), thumb);
    // The frame is T + 1 square at (9, y - 1): its right and bottom lines lie on the picture's last
    // column and row.
    g.drawRect(9, y - 1, T, T);
    if (selected.value(i)) g.fillRect(QRect(10, y, T, T), kOverlay);
  }
}

void ThumbViewer::redraw() {
  if (drawing_) {
    // A handler of NewMaxOffset scrolled the strip: the running redraw draws again at the new
    // offset instead of a second redraw inside this one.
    drawAgain_ = true;
    return;
  }
  drawing_ = true;
  resizeFlags();
  do {
    drawAgain_ = false;
    drawBackdrop();
    emit NewMaxOffset(MaxOffset());
  } while (drawAgain_);
  drawing_ = false;
  update();
  if (itemCount() == 0) emit SelectImageEvent(nullptr);
  emit Relist();
}

void ThumbViewer::SelectImage(int32_t index) {
  resizeFlags();
  if (index >= 0 && index < selected.size()) {
    selected.fill(false);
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

void ThumbViewer::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (opened_ && event->size().height() != event->oldSize().height()) redraw();
}

void ThumbViewer::wheelEvent(QWheelEvent* event) {
  const int32_t P = pitch();
  if (P <= 0) return;
  // One notch (120) scrolls one row, up for a forward turn.
  wheelRemainder_ += event->angleDelta().y();
  const int rows = wheelRemainder_ / 120;
  wheelRemainder_ -= rows * 120;
  event->accept();
  if (rows == 0) return;
  const int32_t target = std::clamp<int32_t>(Offset - rows * P, 0, MaxOffset());
  if (target != Offset) emit ScrollRequest(target);
}

void ThumbViewer::paintEvent(QPaintEvent*) {
  QPainter g(this);
  g.fillRect(rect(), Qt::white);
  if (!backdrop_.isNull()) g.drawImage(0, 0, backdrop_);
  if (hasFocus()) {
    // Inside the strip's outline, so a keyboard user sees where the keys go.
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = rect().adjusted(2, 2, -3, -3);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &g, this);
  }
}

void ThumbViewer::mousePressEvent(QMouseEvent* event) {
  const int32_t P = pitch();
  if (P <= 0) return;
  const int32_t row = int32_t(std::floor((event->position().y() + Offset - 10) / P));
  // The flags' size is the shot count of the last redraw: a shot added since is not clickable yet.
  if (row < 0 || row >= selected.size()) return;
  if (EventKeys::ShiftHeld(event)) {
    clearFlags();
    // The anchor may lie past the last shot (shots deleted, or SelectImage out of range): the
    // range stops at the last shot that exists.
    const int32_t end = int32_t(selected.size()) - 1;
    if (end >= 0) {
      const int32_t anchor = std::clamp<int32_t>(lastindex, 0, end);
      for (int32_t i = std::min(row, anchor); i <= std::min(std::max(row, anchor), end); ++i) selected[i] = true;
    }
  } else if (EventKeys::ControlHeld(event)) {
    // Control is this desktop's toggle modifier, where the Mac uses Command.
    selected[row] = !selected[row];
  } else {
    clearFlags();
    if (row < selected.size()) selected[row] = true;
    lastindex = row;
  }
  emit SelectImageEvent(GlobalCapture::GlobalCache ? GlobalCapture::GlobalCache->GetShot(row) : nullptr);
  redraw();
  emit MarksClicked();
}
