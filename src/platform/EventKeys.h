#pragma once
#include "platform/Keyboard.h"

class QInputEvent;

// The modifier keys held when an input event was made. The window system reports them with each
// event; a busy program may handle a click after Shift was already let go, so the event's report
// counts, not the keyboard as it is when the event is handled. Events without a window-system
// time (made by the program itself) fall back on the keyboard's state now.
namespace EventKeys {
bool ShiftHeld(const QInputEvent* event);
bool ControlHeld(const QInputEvent* event);
// All four: a key typed together with its modifiers is often handled after they were let go. A
// modifier's own key event counts it as held at its press and let go at its release.
Keyboard::Modifiers ModifiersHeld(const QInputEvent* event);
}  // namespace EventKeys
