/*
 * Checks that EventKeys reports the modifiers held when a click or key event happened, not the
 * keyboard's state when the event is handled. Each table row installs a FakeKeyboard as the
 * current Keyboard, builds a Qt event with a reported modifier set and a timestamp, and compares
 * EventKeys' answer with the row's expectation. A zero timestamp marks an event the program made
 * itself, and there the fake keyboard's state is the expected answer. The fake is uninstalled at
 * the end of each test, so no later test sees a pointer to a destroyed local.
 */
#include "platform/EventKeys.h"

#include "support/FakeKeyboard.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

// A click's modifiers are the ones held when it was made: the window system's report wins over
// the keyboard as it is when the click is handled; a click the program made itself has no report.
namespace {
// One row: the click's report, Shift and Control on the keyboard as the handler would find them,
// and the Shift and Control expected.
struct ModifierCase {
  const char* name;
  quint64 timestamp;
  Qt::KeyboardModifiers reported;
  bool shiftNow;
  bool controlNow;
  bool shift;
  bool control;
};
// Lets gtest print a failing row by its name instead of its raw bytes.
void PrintTo(const ModifierCase& c, std::ostream* out) { *out << c.name; }

class EventKeysTable : public ::testing::TestWithParam<ModifierCase> {};

TEST_P(EventKeysTable, ModifiersHeldAtTheEvent) {
  const ModifierCase& c = GetParam();
  FakeKeyboard keys;
  keys.shift = c.shiftNow;
  keys.control = c.controlNow;
  Keyboard::SetCurrent(&keys);
  QMouseEvent click(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                    c.reported);
  // Any nonzero timestamp marks a click from the window system; the table uses zero for one the
  // program made.
  click.setTimestamp(c.timestamp);
  EXPECT_EQ(EventKeys::ShiftHeld(&click), c.shift);
  EXPECT_EQ(EventKeys::ControlHeld(&click), c.control);
  Keyboard::SetCurrent(nullptr);
}

// In the second row both keys are down now, yet the plain click's empty report wins and both
// answers are false; in the last row the zero timestamp makes the keyboard's true, true the
// answer.
INSTANTIATE_TEST_SUITE_P(
    Clicks, EventKeysTable,
    ::testing::Values(
        ModifierCase{"ShiftLetGoBeforeTheClickWasHandled", 5000, Qt::ShiftModifier, false, false, true, false},
        ModifierCase{"ShiftPressedAfterThePlainClick", 5000, Qt::NoModifier, true, true, false, false},
        ModifierCase{"ControlReported", 5000, Qt::ControlModifier, false, false, false, true},
        ModifierCase{"MadeByTheProgramAsksTheKeyboard", 0, Qt::NoModifier, true, true, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A key's four modifiers, Alt standing for Option and Super (the toolkit's Meta) for Command.
struct KeyModifierCase {
  const char* name;
  QEvent::Type type;
  Qt::Key key;
  quint64 timestamp;
  Qt::KeyboardModifiers reported;
  // The keyboard now: Shift, Control, Option, Command.
  Keyboard::Modifiers now;
  // The four values EventKeys::ModifiersHeld must give; {} means all four false.
  Keyboard::Modifiers held;
};
void PrintTo(const KeyModifierCase& c, std::ostream* out) { *out << c.name; }

class KeyEventModifiers : public ::testing::TestWithParam<KeyModifierCase> {};

TEST_P(KeyEventModifiers, HeldAtThePress) {
  const KeyModifierCase& c = GetParam();
  FakeKeyboard keys;
  keys.shift = c.now.shift;
  keys.control = c.now.control;
  keys.option = c.now.option;
  keys.command = c.now.command;
  Keyboard::SetCurrent(&keys);
  // The native scan code and virtual key are fixed; only the type, the Qt key and the reported
  // modifiers vary by row.
  QKeyEvent key(c.type, c.key, c.reported, 39, 39, 0);
  key.setTimestamp(c.timestamp);
  const Keyboard::Modifiers held = EventKeys::ModifiersHeld(&key);
  EXPECT_EQ(held.shift, c.held.shift);
  EXPECT_EQ(held.control, c.held.control);
  EXPECT_EQ(held.option, c.held.option);
  EXPECT_EQ(held.command, c.held.command);
  Keyboard::SetCurrent(nullptr);
}

// SupersOwnPressWithShiftHeld reports only Shift, but the key pressed is Super itself, so Shift
// and Command are held; ShiftsOwnRelease reports Shift, but its own release lets it go, so none is
// held.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyEventModifiers,
    ::testing::Values(
        KeyModifierCase{"ControlLetGoBeforeThePressWasHandled", QEvent::KeyPress, Qt::Key_S, 5000,
                        Qt::ControlModifier, {}, {false, true, false, false}},
        KeyModifierCase{"ControlPressedAfterThePlainKey", QEvent::KeyPress, Qt::Key_S, 5000, Qt::NoModifier,
                        {true, true, true, true}, {}},
        KeyModifierCase{"ShiftAndAlt", QEvent::KeyPress, Qt::Key_S, 5000, Qt::ShiftModifier | Qt::AltModifier, {},
                        {true, false, true, false}},
        KeyModifierCase{"SuperIsMeta", QEvent::KeyPress, Qt::Key_S, 5000, Qt::MetaModifier, {},
                        {false, false, false, true}},
        KeyModifierCase{"KeypadIsNoModifier", QEvent::KeyPress, Qt::Key_5, 5000, Qt::KeypadModifier, {}, {}},
        // A modifier's own press holds it; its release lets it go.
        KeyModifierCase{"ControlsOwnPress", QEvent::KeyPress, Qt::Key_Control, 5000, Qt::NoModifier, {},
                        {false, true, false, false}},
        KeyModifierCase{"SupersOwnPressWithShiftHeld", QEvent::KeyPress, Qt::Key_Super_L, 5000, Qt::ShiftModifier,
                        {}, {true, false, false, true}},
        KeyModifierCase{"AltsOwnPress", QEvent::KeyPress, Qt::Key_Alt, 5000, Qt::NoModifier, {},
                        {false, false, true, false}},
        KeyModifierCase{"ShiftsOwnRelease", QEvent::KeyRelease, Qt::Key_Shift, 5000, Qt::ShiftModifier, {}, {}},
        KeyModifierCase{"MadeByTheProgramAsksTheKeyboard", QEvent::KeyPress, Qt::Key_S, 0, Qt::NoModifier,
                        {false, true, true, false}, {false, true, true, false}}),
    [](const auto& info) { return std::string(info.param.name); });
}  // namespace
