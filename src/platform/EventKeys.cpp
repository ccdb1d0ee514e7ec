#include "platform/EventKeys.h"

#include "platform/Keyboard.h"

#include <QInputEvent>

namespace EventKeys {
namespace {
bool reported(const QInputEvent* event) { return event && event->timestamp() != 0; }
}  // namespace

bool ShiftHeld(const QInputEvent* event) {
  return reported(event) ? event->modifiers().testFlag(Qt::ShiftModifier) : Keyboard::Current().AsyncShiftKey();
}

bool ControlHeld(const QInputEvent* event) {
  return reported(event) ? event->modifiers().testFlag(Qt::ControlModifier) : Keyboard::Current().AsyncControlKey();
}

Keyboard::Modifiers ModifiersHeld(const QInputEvent* event) {
  Keyboard::Modifiers held;
  if (reported(event)) {
    const Qt::KeyboardModifiers reported = event->modifiers();
    held.shift = reported.testFlag(Qt::ShiftModifier);
    held.control = reported.testFlag(Qt::ControlModifier);
    held.option = reported.testFlag(Qt::AltModifier);
    // The toolkit reports the Super key as Meta.
    held.command = reported.testFlag(Qt::MetaModifier);
  } else {
    Keyboard& keyboard = Keyboard::Current();
    held.shift = keyboard.AsyncShiftKey();
    held.control = keyboard.AsyncControlKey();
    held.option = keyboard.AsyncOptionKey();
    held.command = keyboard.AsyncCommandKey();
  }
  return held;
}
}  // namespace EventKeys
