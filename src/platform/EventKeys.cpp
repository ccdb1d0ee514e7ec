#include "platform/EventKeys.h"

#include "platform/Keyboard.h"

#include <QInputEvent>
#include <QKeyEvent>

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
    // The window system reports the state before the event: a modifier's own press holds it, and
    // its release lets it go. Control pressed while F8 is held is Control-F8, not F8.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
      const bool pressed = event->type() == QEvent::KeyPress;
      switch (static_cast<const QKeyEvent*>(event)->key()) {
        case Qt::Key_Shift: held.shift = pressed; break;
        case Qt::Key_Control: held.control = pressed; break;
        case Qt::Key_Alt: held.option = pressed; break;
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R: held.command = pressed; break;
        default: break;
      }
    }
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
