#pragma once
#include "platform/Keyboard.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

// One hot-key combination: the Mac virtual key codes that must be held together, modifiers
// included as codes (55 Command, 56 Shift, 58 Option, 59 Control). The keyboard is read
// through Keyboard::Current() at the moment of each test.
class KeyCombo {
public:
  static constexpr int32_t kCommand = 55;
  static constexpr int32_t kShift = 56;
  static constexpr int32_t kCapsLock = 57;
  static constexpr int32_t kOption = 58;
  static constexpr int32_t kControl = 59;

  // Appends code; Caps Lock (57) is ignored. Duplicates are not prevented.
  void AddKey(int32_t code);
  // The display text, e.g. "Shift-F6": modifier words first (Shift, Control, then Alt for Option
  // and Super for Command, the keys they are read from), then the other keys' names joined by "-".
  QString GetString() const;
  // Whether every listed key is held now and the four modifiers match exactly. Never true when empty.
  bool IsBeingPressed() const;
  // The same, counting the key with this code as held: a key event's own key is down when it was
  // typed, even when the event is handled after a short tap has already released it.
  bool IsBeingPressed(int32_t heldCode) const;
  // The test for a key event: heldCode counts as held and the modifiers are those the event
  // reports, not the keyboard's by the time the event is handled.
  bool IsBeingPressed(int32_t heldCode, const Keyboard::Modifiers& modifiers) const;
  // True while its keys other than the modifiers are held, whatever modifiers are.
  bool KeysBeingPressed() const;
  void Reset() { keys.clear(); }
  // Appends one code per byte of s (0..255); the list is not emptied first.
  void LoadString(const QByteArray& s);
  // One byte per code, in list order. A code outside 0..255 has no stored form and is left out
  // with a log line.
  QByteArray SaveString() const;
  // The key's English name, or the empty text for a code without one.
  static QString EnglishEquiv(int32_t code);
  // Replaces the list with the held keys that have a name, in ascending code order.
  void CopyCurrentKeyState();
  // The same, counting the key with this code as held: a key event's own key was down when typed,
  // even when a short tap has released it before the event is handled.
  void CopyCurrentKeyState(int32_t heldCode);
  // The combination of a key event: its key (heldCode), the other named keys held now, and the
  // modifiers the event reports. A modifier typed together with the key may be let go before the
  // event is handled; the event still tells it was held.
  void CopyKeyStateOfPress(int32_t heldCode, const Keyboard::Modifiers& modifiers);
  bool IsEmpty() const { return keys.empty(); }
  // The one key besides the modifiers, or -1 when there are none or several.
  int32_t SingleKey() const;
  bool RequiresShift() const;
  bool RequiresControl() const;
  bool RequiresOption() const;
  bool RequiresCommand() const;

  std::vector<int32_t> keys;

private:
  bool contains(int32_t code) const;
  bool keysHeld(int32_t heldCode) const;
};
