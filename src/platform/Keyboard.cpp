#include "platform/Keyboard.h"

#include "platform/X11Keyboard.h"

namespace {
Keyboard* current = nullptr;
}  // namespace

Keyboard& Keyboard::Current() {
  if (current) return *current;
  // Opened on first use, on the default display; a fake installed by a test never opens it.
  static X11Keyboard real;
  return real;
}

void Keyboard::SetCurrent(Keyboard* keyboard) { current = keyboard; }
