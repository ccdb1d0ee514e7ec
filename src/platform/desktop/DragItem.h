#pragma once
#include <QImage>
#include <QRect>
#include <QString>
#include <functional>

class QMimeData;
class QWidget;

// A drag out of a widget, carrying a file, a picture or both.
class DragItem {
public:
  DragItem(QWidget* source, const QRect& rect);
  // The file dragged (a file URL); empty for none.
  QString FolderItem;
  QImage Picture;
  // Runs the drag until it is dropped or abandoned.
  void Drag();
  // What a drop receives: the file as a URL (for file managers) and the picture (for editors).
  QMimeData* MimeData() const;

  QWidget* Source() const { return source_; }
  QRect Rect() const { return rect_; }
  // Tests receive the drag instead of it running.
  static void SetHandler(std::function<void(const DragItem&)> handler);

private:
  QWidget* source_;
  QRect rect_;
};
