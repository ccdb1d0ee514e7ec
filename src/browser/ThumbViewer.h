#pragma once
#include <QImage>
#include <QVector>
#include <QWidget>

#include <cstdint>
#include <memory>

class FinalShot;

// The thumbnail strip: every shot of the image cache as a column of square thumbnails, oldest at
// the top, one selection flag per cache index, scrolled by a pixel offset its host sets.
// It holds no shots: it reads them from GlobalCapture::GlobalCache each time. All drawing goes
// into the backdrop in redraw; painting only shows the backdrop.
//
// Geometry for a strip W pixels wide: thumbnails of side T = W - 20 at x = 10, one row every
// P = W - 10 pixels, shot i at y = P * i - Offset + 10.
class ThumbViewer : public QWidget {
  Q_OBJECT
public:
  explicit ThumbViewer(QWidget* parent = nullptr);

  // Raises Open, then draws: what the framework's opening of the control does. The host calls it
  // once, after connecting to the events.
  void Open();
  // Redraws the rows in view into the backdrop, then raises NewMaxOffset, SelectImageEvent(nullptr)
  // on an empty cache, and Relist. Called while a redraw is under way (a handler of NewMaxOffset
  // scrolling the strip), it only asks the running one to draw once more at the new offset.
  void redraw();
  // The largest useful Offset: the last thumbnail then ends 10 pixels above the bottom.
  int32_t MaxOffset() const;
  // The distance from one row to the next.
  int32_t pitch() const { return width() - 10; }
  int32_t SelCount() const;
  // The lowest selected index, or -1.
  int32_t SelIndex() const;
  // Selects only the shot at index and reports it; out of range changes no flag. Always records
  // index as the anchor of Shift-click ranges and redraws.
  void SelectImage(int32_t index);
  // Offset = value (not clamped), then redraw.
  void SetOffset(int32_t value);
  // The picture on show: W x H logical pixels, at the screen's device-pixel ratio.
  const QImage& Backdrop() const { return backdrop_; }

  int32_t margin = 10;
  int32_t Offset = 0;
  QVector<bool> selected;
  int32_t lastindex = 0;

signals:
  void OpenEvent();
  void SelectImageEvent(std::shared_ptr<FinalShot> shot);
  void NewMaxOffset(int32_t offset);
  void Relist();
  // The mouse wheel asks the host to scroll to this offset (whole rows, within 0 to MaxOffset).
  void ScrollRequest(int32_t offset);
  // The user changed the marks with a click; choices made in code (a new shot's) do not raise it.
  void MarksClicked();

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  // A new height redraws at once, so the rows and the host's scroll range fit the new size.
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

private:
  int32_t itemCount() const;
  // Resizes the flags to the shot count, keeping them by index.
  void resizeFlags();
  void clearFlags();
  void drawBackdrop();

  QImage backdrop_;
  bool drawing_ = false;
  bool drawAgain_ = false;
  bool opened_ = false;
  // Wheel steps smaller than one notch (touchpads) add up until they make a row.
  int wheelRemainder_ = 0;
};
