#include "platform/Keyboard.h"

#include "platform/FakeKeyboard.h"

namespace {
Keyboard* current = nullptr;
}  // namespace

// Until the X11 keyboard lands, the process starts with no key held.
Keyboard& Keyboard::Current() {
  static FakeKeyboard none;
  return current ? *current : none;
}

void Keyboard::SetCurrent(Keyboard* keyboard) { current = keyboard; }
