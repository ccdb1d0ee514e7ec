#pragma once
#include <QImage>
#include <QString>

// The system clipboard. On X11 the program owns the selection after a Set call and serves it
// from Qt's event loop, so other programs can paste once the event loop runs again.
class Clipboard {
public:
  // Replaces the clipboard with the picture, offered as PNG among other image types. A null
  // picture leaves the clipboard alone.
  static void SetImage(const QImage& picture);
  // Replaces the clipboard with the text.
  static void SetText(const QString& text);
  // The clipboard's picture, opaque 32-bit; null when it holds none.
  static QImage Image();
  static QString Text();
};
