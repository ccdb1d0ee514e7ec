#include "hotkeys/KeyCombo.h"

#include "support/FakeKeyboard.h"

#include <gtest/gtest.h>

namespace {
// Installs a fake keyboard for one test and restores the real one after it.
class KeyComboTest : public ::testing::Test {
protected:
  void SetUp() override { Keyboard::SetCurrent(&keyboard); }
  void TearDown() override { Keyboard::SetCurrent(nullptr); }

  // Holds keys by code; the four modifier codes also set the live modifier states.
  void hold(std::initializer_list<int> codes) {
    keyboard = FakeKeyboard();
    for (int code : codes) {
      keyboard.held.insert(code);
      // Left- and right-hand keys set the same state.
      keyboard.command |= code == 55 || code == 54;
      keyboard.shift |= code == 56 || code == 60;
      keyboard.option |= code == 58 || code == 61;
      keyboard.control |= code == 59 || code == 62;
    }
  }

  static KeyCombo combo(std::initializer_list<int32_t> codes) {
    KeyCombo k;
    for (int32_t c : codes) k.keys.push_back(c);
    return k;
  }

  FakeKeyboard keyboard;
};
}  // namespace

TEST_F(KeyComboTest, PressedOnlyWithExactlyItsModifiers) {
  struct Case {
    const char* name;
    std::initializer_list<int32_t> combo;
    std::initializer_list<int> held;
    bool pressed;
  };
  const Case cases[] = {
      {"Shift-F6 held", {97, 56}, {97, 56}, true},
      {"Shift-F6 with Option too", {97, 56}, {97, 56, 58}, false},
      {"Shift-F6 with F6 alone", {97, 56}, {97}, false},
      {"F6 while Shift is held", {97}, {97, 56}, false},
      {"F6 with another key held", {97}, {97, 0}, true},
      {"Super-F6", {55, 97}, {55, 97}, true},
      {"grave key needs no modifier", {50}, {50}, true},
      {"Caps Lock in the list is not required", {57, 97}, {97}, true},
      {"Caps Lock held does not matter", {97}, {97, 57}, true},
      {"Control-Alt-1-2", {59, 58, 18, 19}, {18, 19, 58, 59}, true},
      {"F6 while Control is held", {97}, {97, 59}, false},
      {"F7 while right Control is held", {98}, {98, 62}, false},
      {"Control-F8 without Control", {59, 100}, {100}, false},
      {"Control-F8 with Shift too", {59, 100}, {59, 100, 56}, false},
      {"Shift-F6 with the right Shift", {97, 56}, {97, 60}, true},
      {"Control-Alt-F8 with the right-hand keys", {59, 58, 100}, {62, 61, 100}, true},
      {"Super-F6 with the right Super", {55, 97}, {54, 97}, true},
      {"one key of two missing", {18, 19}, {18}, false},
      {"empty combination", {}, {97}, false},
      {"empty combination, nothing held", {}, {}, false},
  };
  for (const Case& c : cases) {
    hold(c.held);
    EXPECT_EQ(combo(c.combo).IsBeingPressed(), c.pressed) << c.name;
  }
}

TEST_F(KeyComboTest, CapturesHeldNamedKeysInCodeOrder) {
  struct Case {
    std::initializer_list<int> held;
    std::vector<int32_t> captured;
    const char* text;
  };
  const Case cases[] = {
      {{97, 56}, {56, 97}, "Shift-F6"},
      {{56, 97}, {56, 97}, "Shift-F6"},
      {{55, 97}, {55, 97}, "Super-F6"},
      {{60, 97}, {97}, "F6"},            // right-hand Shift has no name
      {{57, 100}, {100}, "F8"},          // Caps Lock is never added
      {{128, 127, 0}, {0}, "A"},
      {{56, 55, 59, 58, 97}, {55, 56, 58, 59, 97}, "Shift-Control-Alt-Super-F6"},
      {{105}, {105}, "Print Screen"},    // the PC keys above the arrows can be taken
      {{113, 58}, {58, 113}, "Alt-Pause"},
      {{}, {}, ""},
  };
  for (const Case& c : cases) {
    hold(c.held);
    KeyCombo k = combo({1, 2, 3});
    k.CopyCurrentKeyState();
    EXPECT_EQ(k.keys, c.captured) << c.text;
    EXPECT_EQ(k.GetString(), QString::fromLatin1(c.text));
  }
}

// A key event's own key counts as held even when a short tap released it before the event was read.
TEST_F(KeyComboTest, CapturesTheTypedKeyWithTheHeldOnes) {
  struct Case {
    std::initializer_list<int> held;
    int32_t typed;
    std::vector<int32_t> captured;
  };
  const Case cases[] = {
      {{}, 101, {101}},      {{56}, 97, {56, 97}}, {{97}, 97, {97}},  // held and typed: listed once
      {{}, 57, {}},          {{}, 60, {}},         {{100}, -1, {100}},
  };
  for (const Case& c : cases) {
    hold(c.held);
    KeyCombo k = combo({1});
    k.CopyCurrentKeyState(c.typed);
    EXPECT_EQ(k.keys, c.captured) << "typed " << c.typed;
  }
}

// A key event's combination takes the modifiers the event reports held, whatever the keyboard
// shows by the time it is handled: typed together with the key they may be up already, and one
// pressed after the key is not part of it. Other keys are read as held now, the typed one always.
TEST_F(KeyComboTest, TheModifiersOfAKeyEventAreThoseItReports) {
  struct Case {
    const char* name;
    std::initializer_list<int> heldNow;
    int32_t typed;
    Keyboard::Modifiers reported;
    std::vector<int32_t> captured;
    const char* text;
  };
  const Case cases[] = {
      {"Control-S, Control let go", {}, 1, {false, true, false, false}, {1, 59}, "Control-S"},
      {"S, Control pressed since", {59}, 1, {}, {1}, "S"},
      {"right Control-S", {62}, 1, {false, true, false, false}, {1, 59}, "Control-S"},
      {"Shift-Alt-F5, both let go", {}, 96, {true, false, true, false}, {56, 58, 96}, "Shift-Alt-F5"},
      {"Super-Print Screen", {}, 105, {false, false, false, true}, {55, 105}, "Super-Print Screen"},
      {"Shift-F6 with F6 still held", {97}, 97, {true, false, false, false}, {56, 97}, "Shift-F6"},
      {"A held with S", {0}, 1, {}, {0, 1}, "A-S"},
      {"Caps Lock", {}, 57, {}, {}, ""},
  };
  for (const Case& c : cases) {
    hold(c.heldNow);
    KeyCombo k = combo({2});
    k.CopyKeyStateOfPress(c.typed, c.reported);
    EXPECT_EQ(k.keys, c.captured) << c.name;
    EXPECT_EQ(k.GetString(), QString::fromLatin1(c.text)) << c.name;
  }
}

// The same for a key event tested against a combination.
TEST_F(KeyComboTest, AKeyEventIsTheCombinationOfItsReportedModifiers) {
  struct Case {
    const char* name;
    std::initializer_list<int32_t> combo;
    std::initializer_list<int> heldNow;
    int32_t typed;
    Keyboard::Modifiers reported;
    bool pressed;
  };
  const Case cases[] = {
      {"Control-F8, Control let go", {59, 100}, {}, 100, {false, true, false, false}, true},
      {"F8, Control let go", {100}, {}, 100, {false, true, false, false}, false},
      {"F8, Control pressed since", {100}, {59}, 100, {}, true},
      {"Control-F8, Control pressed since", {59, 100}, {59}, 100, {}, false},
      {"Shift-Alt-F5", {56, 58, 96}, {}, 96, {true, false, true, false}, true},
      {"Shift-Alt-F5 without Alt", {56, 58, 96}, {58}, 96, {true, false, false, false}, false},
      {"another key typed", {100}, {}, 98, {}, false},
      {"empty combination", {}, {}, 100, {}, false},
  };
  for (const Case& c : cases) {
    hold(c.heldNow);
    EXPECT_EQ(combo(c.combo).IsBeingPressed(c.typed, c.reported), c.pressed) << c.name;
  }
}

TEST_F(KeyComboTest, DisplayText) {
  struct Case {
    std::initializer_list<int32_t> codes;
    const char* text;
  };
  const Case cases[] = {
      {{97}, "F6"},          {{97, 56}, "Shift-F6"},   {{56, 55, 97}, "Shift-Super-F6"},
      {{18, 19}, "1-2"},     {{56}, "Shift-"},          {{}, ""},
      {{10, 97, 60}, "F6"},  {{27, 78}, "---"},         {{42, 116}, "\\-Page Up"},
      {{59, 100}, "Control-F8"}, {{58, 0}, "Alt-A"},
      // The keys of a PC keyboard under their own names.
      {{105}, "Print Screen"}, {{107}, "Scroll Lock"}, {{113}, "Pause"}, {{114}, "Insert"}, {{110}, "Menu"},
      {{58, 55, 105}, "Alt-Super-Print Screen"},
  };
  for (const Case& c : cases) EXPECT_EQ(combo(c.codes).GetString(), QString::fromLatin1(c.text));
}

TEST(KeyCombo, PreferenceStringIsOneBytePerCode) {
  struct Case {
    QByteArray bytes;
    std::vector<int32_t> codes;
  };
  const Case cases[] = {
      {QByteArray("\x61\x38"), {97, 56}},
      {QByteArray("\x64"), {100}},
      {QByteArray(), {}},
      {QByteArray("\x00", 1), {0}},  // the A key is a NUL byte
      {QByteArray("\x39\x61"), {57, 97}},
      {QByteArray("\xff\x80"), {255, 128}},
  };
  for (const Case& c : cases) {
    KeyCombo k;
    k.LoadString(c.bytes);
    EXPECT_EQ(k.keys, c.codes) << c.bytes.toHex().constData();
    EXPECT_EQ(k.SaveString(), c.bytes);
  }
  KeyCombo appended;
  appended.AddKey(1);
  appended.LoadString("\x02");
  EXPECT_EQ(appended.keys, (std::vector<int32_t>{1, 2}));

  KeyCombo outOfRange;
  outOfRange.keys = {-1, 97, 256};
  EXPECT_EQ(outOfRange.SaveString(), QByteArray("\x61"));
}

TEST(KeyCombo, KeyNamesAndListOperations) {
  EXPECT_EQ(KeyCombo::EnglishEquiv(27), "-");
  EXPECT_EQ(KeyCombo::EnglishEquiv(40), "K");
  EXPECT_EQ(KeyCombo::EnglishEquiv(78), "-");
  EXPECT_EQ(KeyCombo::EnglishEquiv(10), "");
  EXPECT_EQ(KeyCombo::EnglishEquiv(57), "");
  EXPECT_EQ(KeyCombo::EnglishEquiv(42), "\\");
  EXPECT_EQ(KeyCombo::EnglishEquiv(-1), "");
  int named = 0;
  for (int code = -10; code < 300; ++code) named += KeyCombo::EnglishEquiv(code).isEmpty() ? 0 : 1;
  EXPECT_EQ(named, 100);  // Print Screen, Scroll Lock, Pause and Menu joined the 96

  KeyCombo k;
  EXPECT_TRUE(k.IsEmpty());
  k.AddKey(57);
  EXPECT_TRUE(k.IsEmpty());
  k.AddKey(97);
  k.AddKey(97);
  k.AddKey(59);
  EXPECT_EQ(k.keys, (std::vector<int32_t>{97, 97, 59}));
  EXPECT_TRUE(k.RequiresControl());
  EXPECT_FALSE(k.RequiresShift() || k.RequiresOption() || k.RequiresCommand());
  k.Reset();
  EXPECT_TRUE(k.IsEmpty());
}
