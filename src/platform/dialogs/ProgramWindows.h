#pragma once
#include <QPointer>
#include <QWidget>

#include "platform/desktop/FrontProcess.h"
#include "platform/dialogs/WindowPlacement.h"

// The program's one window of type W: made at first use, and made again once the last one was
// closed and deleted.
template <typename W>
W* OneWindow() {
  static QPointer<W> window;
  if (!window) window = new W();
  return window;
}

// Shows a window of ours in front of the others, ready for the keyboard, restored when the user
// had minimised it.
inline void ShowInFront(QWidget* window) {
  // Opened wholly on its screen, wherever it was put; an open window stays where the user left it.
  if (!window->isVisible()) WindowPlacement::KeepOnScreenWhenShown(window);
  FrontProcess::ShowWindow(window);
}
