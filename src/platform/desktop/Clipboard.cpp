/*
 * Wraps the system clipboard for pictures and text. Every call first checks that a GUI application
 * exists; without one, setting does nothing and reading gives a null picture or empty text.
 */
#include "platform/desktop/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {
// Without a GUI application there is no clipboard to talk to.
QClipboard* SystemClipboard() {
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}
}  // namespace

void Clipboard::SetImage(const QImage& picture) {
  if (picture.isNull()) return;
  if (QClipboard* clipboard = SystemClipboard()) clipboard->setImage(picture);
}

void Clipboard::SetText(const QString& text) {
  if (QClipboard* clipboard = SystemClipboard()) clipboard->setText(text);
}

QImage Clipboard::Image() {
  QClipboard* clipboard = SystemClipboard();
  if (!clipboard) return QImage();
  const QMimeData* data = clipboard->mimeData();
  // hasImage is checked first, so image() is only asked when the clipboard offers a picture.
  if (!data || !data->hasImage()) return QImage();
  const QImage picture = clipboard->image();
  // Whatever format the clipboard supplied is converted to RGB32, so callers always get the opaque
  // 32-bit form; a null result stays null.
  return picture.isNull() ? QImage() : picture.convertToFormat(QImage::Format_RGB32);
}

QString Clipboard::Text() {
  QClipboard* clipboard = SystemClipboard();
  return clipboard ? clipboard->text() : QString();
}
