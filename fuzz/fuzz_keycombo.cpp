// KeyCombo.LoadString takes the stored hot-key strings: one key code per byte.
#include "hotkeys/KeyCombo.h"

#include "support/FakeKeyboard.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
  KeyCombo combo;
  combo.LoadString(input);
  if (combo.SaveString() != input) abort();
  combo.GetString();

  // Every listed key held, modifiers as the combination requires: the combination is pressed.
  FakeKeyboard keyboard;
  for (int32_t code : combo.keys) keyboard.held.insert(code);
  keyboard.command = combo.RequiresCommand();
  keyboard.option = combo.RequiresOption();
  keyboard.shift = combo.RequiresShift();
  keyboard.control = combo.RequiresControl();
  Keyboard::SetCurrent(&keyboard);
  if (combo.IsBeingPressed() != !combo.IsEmpty()) abort();
  KeyCombo captured;
  captured.CopyCurrentKeyState();
  Keyboard::SetCurrent(nullptr);
  for (int32_t code : captured.keys)
    if (KeyCombo::EnglishEquiv(code).isEmpty()) abort();
  return 0;
}
