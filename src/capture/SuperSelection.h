#pragma once
#include "capture/SelectionModel.h"
#include "platform/Keyboard.h"
#include "shell/Rect.h"

#include <QImage>
#include <QRect>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class FinalShot;
class WindowGroup;

// The region-selection overlay: covers one screen with a frozen, dimmed picture of it, on which
// the user marks a rectangle. The rules of the selection live in SelectionModel.
// Region mode: the capture engine opens one per screen; the accepted rectangle is cut out of the
// frozen picture and becomes a shot (clipboard only with Control held). Movie mode: the shared
// instance picks the recording region and hands it to the movie set-up window.
class SuperSelection : public QWidget {
  Q_OBJECT
public:
  SuperSelection();
  ~SuperSelection() override;

  // Region mode: sizes the overlay to screen (desktop coordinates), freezes picture and makes the
  // overlay's shot. Without a picture the grab failed: the region shot ends (every overlay of it
  // closes, run state 0) with the capture-error message, and the result is false.
  bool InitCapture(const QImage& picture, const QRect& screen);
  // Movie mode: as above, but no shot is made and the selection starts empty. Without a picture
  // the overlay closes with the capture-error message and the result is false.
  bool InitMovieSelector(const QImage& picture, const QRect& screen);
  // Shows the overlay and runs a nested event loop until it has closed.
  void ShowModal();

  // Accepts the selection: nothing happens while it is empty.
  void doubleClick();
  bool isSelectedPoint(int32_t x, int32_t y) const;
  // The selected part of the frozen picture, clipped to it; null when nothing is selected inside it.
  QImage SelPicture() const;
  // The rectangle bounding both, on the raw fields.
  static Rect UnionRect(const Rect& r1, const Rect& r2);

  // Where movie mode hands the accepted selection (this very object, not a copy): the movie set-up
  // window installs a function that stores it as its region.
  using RegionTarget = std::function<void(const std::shared_ptr<Rect>&)>;
  static void SetMovieRegionTarget(RegionTarget target);

  // The undimmed frozen picture, and the picture shown around the selection.
  QImage base;
  QImage dark;
  bool movieSelector = false;
  // The shot being made (region mode).
  std::shared_ptr<FinalShot> fs;
  // The window group of the region shot; overlays sharing one belong to the same shot.
  std::shared_ptr<WindowGroup> myGroup;
  // The selection and the press state.
  SelectionModel selection;

signals:
  // Emitted once, when the overlay has closed.
  void Closed();

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

  // The window's events.
  void Paint(QPainter& g);
  // pressTicks: when the press was made, in ticks (now when negative). A loaded machine may
  // handle two presses far apart in time one right after the other: the press's own time
  // decides whether they make a double press.
  bool MouseDown(int32_t x, int32_t y, int64_t pressTicks = -1);
  // shiftHeld as the drag step's event reported it; the keyboard is asked when not given.
  void MouseDrag(int32_t x, int32_t y, std::optional<bool> shiftHeld = std::nullopt);
  void MouseUp(int32_t x, int32_t y);
  void MouseMove(int32_t x, int32_t y);
  bool KeyDown(const QString& key, int macCode);
  void Close();

private:
  // A mouse position in the widget's pixels as the screen pixel under it.
  QPoint screenPixel(const QPointF& position) const;
  bool InitSelection(const QImage& picture, const QRect& screen);
  void repaint(QPainter& g);
  // Repaints at once the area that the last painted selection and the current one cover.
  void repaint();
  // The other open overlays of the same region shot.
  QList<SuperSelection*> siblings() const;
  void failWithoutPicture();
  // Grabs the keyboard, retrying while the window system refuses.
  void takeKeyboard(int triesLeft);

  bool initialised_ = false;
  // The Mac code of the key whose event is being handled: it counts as held for the invoke key.
  int typedKey_ = -1;
  // The modifiers that event reports held: they count for the invoke key, not the keyboard's
  // state by the time the event is handled.
  std::optional<Keyboard::Modifiers> typedModifiers_;
  bool closing_ = false;
  // The selection was accepted: it is being post-processed and is never accepted again.
  bool accepted_ = false;
  bool pressTaken_ = false;
  // The last press taken moved the selection or a corner (a drag, not a click).
  bool pressDragged_ = false;
  ulong lastPressTime_ = 0;
  QRect screen_;
  std::unique_ptr<Rect> lastSelection;
  Rect LastCoordRect;
};

// The shared overlay that movie mode uses: the open one, or a new one.
SuperSelection* SuperSelection();
