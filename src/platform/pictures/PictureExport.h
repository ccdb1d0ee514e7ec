#pragma once
#include <QImage>
#include <QString>
#include <functional>

class QWidget;

// The picture-export save dialog: the user picks a file name and one of the formats Qt can write.
class PictureExport {
public:
  // Shows the dialog and writes the picture; false when cancelled or the write failed. The dialog
  // and its messages belong to over's window; without one they open on the main screen.
  static bool ExportPicture(const QImage& picture, QWidget* over = nullptr);
  // Tests answer the dialog with a file name (empty for Cancel) instead of showing it.
  using Handler = std::function<QString(const QString& suggestedName)>;
  static void SetHandler(Handler handler);
  // "PNG (*.png);;JPEG (*.jpg *.jpeg);;..." for the writable formats.
  static QString Filters();
};
