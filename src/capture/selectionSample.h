#pragma once
#include <QImage>
#include <QWidget>
#include <cstdint>
#include <memory>

class Canvas;
class QFrame;
class QLabel;
class QPainter;
class Rect;
class WindowGroup;

// The magnifier panel that floats above the region overlays: the 15 x 15 pixels around the mouse
// enlarged ten times, the selection's position and size, and the colour under the mouse.
// It never takes the focus, so the overlay under it keeps the keyboard.
class selectionSample : public QWidget {
  Q_OBJECT
public:
  selectionSample();
  ~selectionSample() override;

  // Shows the panel above the windows shown so far. The level itself has no effect on X11.
  void initAtLevel(int32_t level);
  // Shows what lies around (x, y) of picture; a point outside the picture changes nothing.
  void Update(const QImage& picture, const Rect& selection, int32_t x, int32_t y);

  // Two upper-case hexadecimal digits of v (0..255), and one of d (0..15).
  static QString hex(int32_t v);
  static QString hexchar(int32_t d);

  // The open panel, or nullptr; unlike the accessor it never makes one.
  static selectionSample* OpenPanel();
  // The enlarged view as last drawn.
  const QImage& View() const { return view_; }

  // The panel's window group; made by initAtLevel, it changes nothing.
  std::unique_ptr<WindowGroup> wgroup;

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  void posIcon_Paint(QPainter& g);
  void Canvas2_Paint(QPainter& g);
  void Canvas1_Paint(QPainter& g);

  Canvas* Canvas1;
  QLabel* StaticText1;
  QLabel* StaticText2;
  Canvas* posIcon;
  Canvas* Canvas2;
  QLabel* StaticText3;
  QFrame* Line1;
  QFrame* Line2;
  QImage view_;
  bool closed_ = false;

};

// The accessor: the open panel, or a new one, shown, at the default place and with the first texts.
selectionSample* selectionSample();
