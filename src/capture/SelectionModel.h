#pragma once
#include <optional>
#include "shell/Rect.h"

#include <QString>
#include <cstdint>
#include <memory>

// The selection rules of the region overlay, free of any window: a press starts, moves or
// resizes the selection, drags change it, Shift squares it, the arrow keys nudge it and a second
// press within half a second accepts it. Reads the tick count and the live keyboard through
// Clock::Current() and Keyboard::Current().
class SelectionModel {
public:
  enum class Press { Taken, Accept };
  enum class Key { None, Dismiss, Accept };

  // Mac virtual key codes of the arrows, in the order they are tested.
  static constexpr int kLeftArrow = 123;
  static constexpr int kRightArrow = 124;
  static constexpr int kDownArrow = 125;
  static constexpr int kUpArrow = 126;
  // Two presses closer than this many ticks (half a second) are a double press.
  static constexpr int64_t kDoublePressTicks = 30;

  SelectionModel();

  // A new, empty selection at (0, 0) on a window of that size; no press under way.
  void Init(int32_t windowWidth, int32_t windowHeight);

  // A mouse press at (x, y), made at pressTicks (the clock's ticks now when negative). Accept
  // means a double press: no drag or release follows.
  Press MouseDown(int32_t x, int32_t y, int64_t pressTicks = -1);
  // One drag step to (x, y); the selection stays inside the window by moving, never shrinking.
  // shiftHeld: whether Shift was held at the drag step (asks the keyboard when not given).
  void MouseDrag(int32_t x, int32_t y, std::optional<bool> shiftHeld = std::nullopt);
  void MouseUp();

  // What a typed key asks for: Escape dismisses; Return, Enter or the held invoke key accept.
  static Key Classify(const QString& key, bool invokeKeyHeld);
  // Moves the selection one pixel for each arrow held now (and for the arrow that raised the
  // event, if any, so a short tap is not lost). Not kept inside the window. True when it moved.
  bool Nudge(int macCodeOfEvent = -1);

  // Whether the point lies strictly inside the selection.
  bool isSelectedPoint(int32_t x, int32_t y) const;
  // Only a selection with an area: a line (no width or no height) holds no pixel to shoot.
  bool CanAccept() const { return SelectionRect->width != 0 && SelectionRect->height != 0; }
  // The normalised selection clipped to a picture of that size; empty when nothing of it is inside.
  Rect CutRect(int32_t pictureWidth, int32_t pictureHeight) const;

  // Shared so that movie mode can hand over this very object.
  std::shared_ptr<Rect> SelectionRect;
  int32_t LastX = 0;
  int32_t LastY = 0;
  // -1 none, else the corner being dragged as Rect::GetSelPointIndex numbers them.
  int32_t ResizingPoint = -1;
  bool dragging = false;
  // Tick count of the last press that was not a double press.
  double lastClick = 0;
  int32_t windowWidth = 0;
  int32_t windowHeight = 0;
};
