/*
 * Starts a Qt copy drag from the source widget, carrying what MimeData builds. A handler set for
 * tests receives the item instead, and then nothing is dragged.
 */
#include "platform/desktop/DragItem.h"

#include <QDrag>
#include <QMimeData>
#include <QPixmap>
#include <QUrl>
#include <QWidget>

namespace {
std::function<void(const DragItem&)> handler;
constexpr int kDragIconSide = 128;
}  // namespace

DragItem::DragItem(QWidget* source, const QRect& rect) : source_(source), rect_(rect) {}

void DragItem::Drag() {
  // The handler is checked before the source, so tests may pass a null widget.
  if (handler) {
    handler(*this);
    return;
  }
  if (!source_) return;
  // The QDrag is parented to the source widget and takes ownership of the mime data given to it.
  auto* drag = new QDrag(source_);
  drag->setMimeData(MimeData());
  if (!Picture.isNull())
    drag->setPixmap(QPixmap::fromImage(Picture.scaled(kDragIconSide, kDragIconSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
  drag->exec(Qt::CopyAction);
}

QMimeData* DragItem::MimeData() const {
  auto* data = new QMimeData;
  if (!FolderItem.isEmpty()) data->setUrls({QUrl::fromLocalFile(FolderItem)});
  if (!Picture.isNull()) data->setImageData(Picture);
  return data;
}

void DragItem::SetHandler(std::function<void(const DragItem&)> h) { handler = std::move(h); }
