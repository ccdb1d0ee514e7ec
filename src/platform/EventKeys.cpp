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
}  // namespace EventKeys
