#pragma once
#include <QWidget>
#include <functional>

class QPainter;

// A plain drawing area: the owning window gives it a Paint handler. It takes no focus unless its
// window gives it a focus policy; then it shows the focus mark while it holds the keyboard.
class Canvas : public QWidget {
  Q_OBJECT
public:
  explicit Canvas(QWidget* parent = nullptr);

  // Called with a painter on the canvas each time it is painted; the background is already erased.
  std::function<void(QPainter&)> Paint;
  // The colour the background is erased with before Paint runs; invalid leaves it unerased.
  QColor eraseColor;

protected:
  void paintEvent(QPaintEvent* event) override;
};
