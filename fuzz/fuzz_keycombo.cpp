// KeyCombo.LoadString takes the stored hot-key strings: one key code per byte.
#include "hotkeys/KeyCombo.h"

#include "support/FakeKeyboard.h"

#include <cstdlib>

namespace {
// Modifiers read from their flags alone: a loaded combination may hold any code, a right-hand
// modifier's among them, which a real keyboard would also read as that modifier.
class FlagKeyboard : public FakeKeyboard {
public:
  bool AsyncShiftKey() override { return shift; }
  bool AsyncControlKey() override { return control; }
  bool AsyncOptionKey() override { return option; }
  bool AsyncCommandKey() override { return command; }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
  KeyCombo combo;
  combo.LoadString(input);
  if (combo.SaveString() != input) abort();
  combo.GetString();

  // Every listed key held, modifiers as the combination requires: the combination is pressed.
  FlagKeyboard keyboard;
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
