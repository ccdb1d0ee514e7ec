#include "platform/Screens.h"

namespace {
Screens* current = nullptr;
}

Screens& Screens::Current() {
  // Until the X11 screen list is installed, one 1920 x 1080 screen.
  static FakeScreens none({QRect(0, 0, 1920, 1080)});
  return current ? *current : none;
}

void Screens::SetCurrent(Screens* screens) { current = screens; }
