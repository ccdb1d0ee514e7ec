#pragma once
#include <QImage>
#include <QRect>

// Lets the user click a window and takes its picture, in place of a system window-capture tool.
// It runs modally: it returns only when a window was clicked or the pick was cancelled.
class WindowPicker {
public:
  struct Result {
    bool picked = false;  // false when the user cancelled or the grab failed
    QRect rect;           // the window's rectangle in desktop coordinates
    QImage picture;       // the window's picture, opaque 32-bit
  };

  virtual ~WindowPicker() = default;
  // Shows a crosshair until the user clicks a window (Escape cancels), then returns the window's
  // picture with its place. The clipboard is left alone.
  virtual Result PickWindow() = 0;

  static WindowPicker& Current();
  // Installs a picker for the process; nullptr restores the real one. The caller keeps ownership.
  static void SetCurrent(WindowPicker* picker);
};
