#include "platform/EventKeys.h"

#include "support/FakeKeyboard.h"

#include <QMouseEvent>

#include <gtest/gtest.h>

// A click's modifiers are the ones held when it was made: the window system's report wins over
// the keyboard as it is when the click is handled; a click the program made itself has no report.
namespace {
struct ModifierCase {
  const char* name;
  quint64 timestamp;
  Qt::KeyboardModifiers reported;
  bool shiftNow;
  bool controlNow;
  bool shift;
  bool control;
};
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
  click.setTimestamp(c.timestamp);
  EXPECT_EQ(EventKeys::ShiftHeld(&click), c.shift);
  EXPECT_EQ(EventKeys::ControlHeld(&click), c.control);
  Keyboard::SetCurrent(nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Clicks, EventKeysTable,
    ::testing::Values(
        ModifierCase{"ShiftLetGoBeforeTheClickWasHandled", 5000, Qt::ShiftModifier, false, false, true, false},
        ModifierCase{"ShiftPressedAfterThePlainClick", 5000, Qt::NoModifier, true, true, false, false},
        ModifierCase{"ControlReported", 5000, Qt::ControlModifier, false, false, false, true},
        ModifierCase{"MadeByTheProgramAsksTheKeyboard", 0, Qt::NoModifier, true, true, true, true}),
    [](const auto& info) { return std::string(info.param.name); });
}  // namespace
