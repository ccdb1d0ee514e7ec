#pragma once
#include "platform/WindowPicker.h"

#include <QByteArray>

// Picks a window of an X server: grabs the pointer with a crosshair cursor on a connection of
// its own and runs its own event loop until a click, Escape or a quit signal, so nothing else of
// the program runs meanwhile.
class X11WindowPicker : public WindowPicker {
public:
  // An empty name means $DISPLAY. A timeout in milliseconds cancels a pick nobody finishes;
  // below zero there is none.
  explicit X11WindowPicker(const QByteArray& displayName = {}, int timeoutMs = -1);

  Result PickWindow() override;

private:
  QByteArray displayName_;
  int timeoutMs_;
};
