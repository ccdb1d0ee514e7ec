#include "platform/Screens.h"

#include "platform/X11Screens.h"

namespace {
Screens* current = nullptr;
}

Screens& Screens::Current() {
  if (current) return *current;
  // Opened on first use, on the default display.
  static X11Screens real;
  return real;
}

void Screens::SetCurrent(Screens* screens) { current = screens; }
