#pragma once
#include <QImage>
#include <QVector>
#include <QWidget>

#include <cstdint>
#include <memory>

class FinalShot;

// The thumbnail strip: every shot of the image cache as a column of square thumbnails, oldest at
// the top, one selection flag per cache index, scrolled by a pixel offset its host sets.
// It holds no shots: it reads them from GlobalCapture::GlobalCache each time.
class ThumbViewer : public QWidget {
  Q_OBJECT
public:
  explicit ThumbViewer(QWidget* parent = nullptr);

  // Redraws the backdrop, then reports NewMaxOffset, SelectImageEvent(nullptr) on an empty cache,
  // and Relist.
  void redraw();
  int32_t MaxOffset() const;
  int32_t SelCount() const;
  // The lowest selected index, or -1.
  int32_t SelIndex() const;
  // Selects only the shot at index and reports it; out of range changes no flag. Always records
  // index as the last clicked position and redraws.
  void SelectImage(int32_t index);
  void SetOffset(int32_t value);

  int32_t margin = 10;
  int32_t Offset = 0;
  QVector<bool> selected;
  int32_t lastindex = 0;

signals:
  void SelectImageEvent(std::shared_ptr<FinalShot> shot);
  void NewMaxOffset(int32_t offset);
  void Relist();

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

private:
  int32_t itemCount() const;
  void resizeFlags();
  int32_t pitch() const { return width() - 10; }

  QImage backdrop_;
};
