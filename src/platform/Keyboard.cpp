#include "platform/Keyboard.h"

#include "platform/ServiceSlot.h"
#include "platform/x11/X11Keyboard.h"

namespace {
using Slot = ServiceSlot<Keyboard, X11Keyboard>;
}  // namespace

// Returns the test-installed keyboard if one is set, otherwise one X11Keyboard made on first use.
Keyboard& Keyboard::Current() { return Slot::Get(); }

void Keyboard::SetCurrent(Keyboard* keyboard) { Slot::Set(keyboard); }
