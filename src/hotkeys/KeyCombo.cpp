/*
 * Keeps a hot key as a list of key codes and tests it against the keyboard as read through
 * Keyboard::Current at each call. Codes 55, 56, 58 and 59 are modifiers: they count by whether
 * they are in the list and must match the modifier state exactly, while every other listed code
 * must be down. nameOf gives the display names that GetString joins, and it decides which held
 * keys the Copy methods record. SaveString and LoadString store one byte per code.
 */
#include "hotkeys/KeyCombo.h"

#include "platform/Keyboard.h"
#include "shell/RunTools.h"

#include <algorithm>

namespace {
// CopyCurrentKeyState asks every code up to this one; the highest named key is 126.
constexpr int32_t kHighestScannedCode = 128;

// Codes missing from the switch, such as 10, 52 or 57, get the empty text; GetString then leaves
// them out, and the Copy methods never record them.
const char* nameOf(int32_t code) {
  switch (code) {
    // Letters.
    case 0: return "A";
    case 1: return "S";
    case 2: return "D";
    case 3: return "F";
    case 4: return "H";
    case 5: return "G";
    case 6: return "Z";
    case 7: return "X";
    case 8: return "C";
    case 9: return "V";
    case 11: return "B";
    case 12: return "Q";
    case 13: return "W";
    case 14: return "E";
    case 15: return "R";
    case 16: return "Y";
    case 17: return "T";
    case 31: return "O";
    case 32: return "U";
    case 34: return "I";
    case 35: return "P";
    case 37: return "L";
    case 38: return "J";
    case 40: return "K";
    case 45: return "N";
    case 46: return "M";
    // Digits of the main rows.
    case 18: return "1";
    case 19: return "2";
    case 20: return "3";
    case 21: return "4";
    case 22: return "6";
    case 23: return "5";
    case 25: return "9";
    case 26: return "7";
    case 28: return "8";
    case 29: return "0";
    // Punctuation.
    case 24: return "=";
    case 27: return "-";
    case 30: return "]";
    case 33: return "[";
    case 39: return "'";
    case 41: return ";";
    case 42: return "\\";
    case 43: return ",";
    case 44: return "/";
    case 47: return ".";
    case 50: return "~";
    // Named keys.
    case 36: return "Return";
    case 48: return "Tab";
    case 49: return "Space";
    case 51: return "Delete";
    case 53: return "Esc";
    // The PC keyboard's names for the keys whose codes they take (see MacKeyTable).
    case 105: return "Print Screen";
    case 107: return "Scroll Lock";
    case 110: return "Menu";
    case 113: return "Pause";
    case 114: return "Insert";
    case 115: return "Home";
    case 116: return "Page Up";
    case 117: return "Del";
    case 119: return "End";
    case 121: return "Page Down";
    case 123: return "Left Arrow";
    case 124: return "Right Arrow";
    case 125: return "Down Arrow";
    case 126: return "Up Arrow";
    // Function keys.
    case 96: return "F5";
    case 97: return "F6";
    case 98: return "F7";
    case 99: return "F3";
    case 100: return "F8";
    case 101: return "F9";
    case 103: return "F11";
    case 109: return "F10";
    case 111: return "F12";
    case 118: return "F4";
    case 120: return "F2";
    case 122: return "F1";
    // Keypad keys carry the names of their main-row counterparts.
    case 65: return ".";
    case 67: return "*";
    case 69: return "+";
    case 71: return "Clear";
    case 75: return "/";
    case 76: return "Enter";
    case 78: return "-";
    case 81: return "=";
    case 82: return "0";
    case 83: return "1";
    case 84: return "2";
    case 85: return "3";
    case 86: return "4";
    case 87: return "5";
    case 88: return "6";
    case 89: return "7";
    case 91: return "8";
    case 92: return "9";
    // Modifiers, by the keys they are read from here: Command is Super, Option is Alt.
    case 55: return "Super";
    case 56: return "Shift";
    case 58: return "Alt";
    case 59: return "Control";
    default: return "";
  }
}

// Caps Lock is not among these; the other methods test for it on its own.
bool isModifier(int32_t code) {
  return code == KeyCombo::kCommand || code == KeyCombo::kShift || code == KeyCombo::kOption ||
         code == KeyCombo::kControl;
}
}  // namespace

void KeyCombo::AddKey(int32_t code) {
  // Dropped here, so a held Caps Lock never becomes part of a recorded combination.
  if (code == kCapsLock) return;
  keys.push_back(code);
}

// Keys {0, 56, 97} skip 56 in the loop, build "A-F6", then gain the Shift prefix to give
// "Shift-A-F6". Order in the list matters only among the non-modifier names.
QString KeyCombo::GetString() const {
  QString text;
  for (int32_t code : keys) {
    if (isModifier(code)) continue;
    const QString name = EnglishEquiv(code);
    // A code without a name adds neither text nor a dash.
    if (name.trimmed().isEmpty()) continue;
    if (!text.isEmpty()) text += '-';
    text += name;
  }
  // Each prefix goes in front of what is there, so the last applied (Shift) ends up first.
  if (RequiresCommand()) text.prepend(EnglishEquiv(kCommand) + '-');
  if (RequiresOption()) text.prepend(EnglishEquiv(kOption) + '-');
  if (RequiresControl()) text.prepend(QStringLiteral("Control-"));
  if (RequiresShift()) text.prepend(QStringLiteral("Shift-"));
  return text;
}

bool KeyCombo::IsBeingPressed() const { return IsBeingPressed(-1); }

bool KeyCombo::IsBeingPressed(int32_t heldCode) const {
  // Without this, an empty list would pass every check whenever no modifier is held.
  if (keys.empty()) return false;
  Keyboard& keyboard = Keyboard::Current();
  // Held keys are checked before the modifiers. Keys {56, 97} need F6 down and Shift down, with
  // Command, Option and Control all up.
  if (!keysHeld(heldCode)) return false;
  // Modifiers must match exactly, so F6 and Shift-F6 stay apart.
  if (RequiresCommand() != keyboard.AsyncCommandKey()) return false;
  if (RequiresOption() != keyboard.AsyncOptionKey()) return false;
  if (RequiresShift() != keyboard.AsyncShiftKey()) return false;
  if (RequiresControl() != keyboard.AsyncControlKey()) return false;
  return true;
}

bool KeyCombo::IsBeingPressed(int32_t heldCode, const Keyboard::Modifiers& modifiers) const {
  // Only the non-modifier keys come from the keyboard here; the four flags come from the caller.
  if (keys.empty() || !keysHeld(heldCode)) return false;
  return RequiresCommand() == modifiers.command && RequiresOption() == modifiers.option &&
         RequiresShift() == modifiers.shift && RequiresControl() == modifiers.control;
}

bool KeyCombo::keysHeld(int32_t heldCode) const {
  Keyboard& keyboard = Keyboard::Current();
  // A modifier is read by its state, which either hand's key sets: the codes name the left-hand
  // keys only, and a right Shift must do for Shift-F6 as the left one does.
  for (int32_t code : keys)
    if (!isModifier(code) && code != kCapsLock && code != heldCode && !keyboard.AsyncKeyDown(code)) return false;
  return true;
}

// Unlike keysHeld, a list of modifiers only gives false here, because any stays false when the
// loop skips every code.
bool KeyCombo::KeysBeingPressed() const {
  Keyboard& keyboard = Keyboard::Current();
  bool any = false;
  for (int32_t code : keys) {
    if (isModifier(code) || code == kCapsLock) continue;
    if (!keyboard.AsyncKeyDown(code)) return false;
    any = true;
  }
  return any;
}

void KeyCombo::LoadString(const QByteArray& s) {
  keys.reserve(keys.size() + size_t(s.size()));
  // The uint8_t cast keeps bytes above 127 positive: byte 0xF5 gives 245, not -11.
  for (char byte : s) keys.push_back(int32_t(uint8_t(byte)));
}

QByteArray KeyCombo::SaveString() const {
  QByteArray out;
  out.reserve(qsizetype(keys.size()));
  for (int32_t code : keys) {
    // Codes 0..255 survive a round trip through SaveString and LoadString unchanged, and
    // LoadString can only give codes in that range.
    if (code < 0 || code > 255) {
      RunTools::DebugWrite(QStringLiteral("KeyCombo: key code %1 cannot be stored; left out").arg(code));
      continue;
    }
    out.append(char(uint8_t(code)));
  }
  return out;
}

QString KeyCombo::EnglishEquiv(int32_t code) { return QString::fromLatin1(nameOf(code)); }

void KeyCombo::CopyCurrentKeyState() { CopyCurrentKeyState(-1); }

void KeyCombo::CopyCurrentKeyState(int32_t heldCode) {
  Reset();
  Keyboard& keyboard = Keyboard::Current();
  // Scanned from 0 upward, so the list comes out sorted: F6 (97) held with A (0) is stored as {0,
  // 97} and shown as "A-F6". Caps Lock has no name, so it is never added here.
  for (int32_t code = 0; code <= kHighestScannedCode; ++code)
    if ((code == heldCode || keyboard.AsyncKeyDown(code)) && *nameOf(code) != '\0') AddKey(code);
}

void KeyCombo::CopyKeyStateOfPress(int32_t heldCode, const Keyboard::Modifiers& modifiers) {
  Reset();
  Keyboard& keyboard = Keyboard::Current();
  for (int32_t code = 0; code <= kHighestScannedCode; ++code) {
    bool held = false;
    // Shift, Control, Option and Command come only from the event's flags, so a modifier released
    // after the press still counts and one pressed after it does not. Every other code is read
    // from the keyboard.
    switch (code) {
      case kShift: held = modifiers.shift; break;
      case kControl: held = modifiers.control; break;
      case kOption: held = modifiers.option; break;
      case kCommand: held = modifiers.command; break;
      default: held = code == heldCode || keyboard.AsyncKeyDown(code); break;
    }
    if (held && *nameOf(code) != '\0') AddKey(code);
  }
}

// A linear search, so a modifier counts as required wherever it stands in the list.
bool KeyCombo::contains(int32_t code) const { return std::find(keys.begin(), keys.end(), code) != keys.end(); }

int32_t KeyCombo::SingleKey() const {
  int32_t single = -1;
  for (int32_t code : keys) {
    // Repeats of the same code count once: {97, 97} gives 97, {0, 97} returns -1 at 97, and a list
    // of modifiers only gives -1.
    if (isModifier(code) || code == kCapsLock || code == single) continue;
    if (single >= 0) return -1;
    single = code;
  }
  return single;
}

bool KeyCombo::RequiresShift() const { return contains(kShift); }
bool KeyCombo::RequiresControl() const { return contains(kControl); }
bool KeyCombo::RequiresOption() const { return contains(kOption); }
bool KeyCombo::RequiresCommand() const { return contains(kCommand); }
