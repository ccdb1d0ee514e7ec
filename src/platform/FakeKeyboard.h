/*
 * Test keyboard: each read returns what the test put in held or the four modifier flags, and polls
 * counts BeginPoll calls, while EndPoll keeps the base default.
 */
#pragma once
#include "platform/Keyboard.h"

#include <set>

// A keyboard whose held keys the test sets.
class FakeKeyboard : public Keyboard {
public:
  bool AsyncKeyDown(int macCode) override { return held.count(macCode) > 0; }
  bool AsyncShiftKey() override { return shift; }
  bool AsyncControlKey() override { return control; }
  bool AsyncOptionKey() override { return option; }
  bool AsyncCommandKey() override { return command; }
  void BeginPoll() override { ++polls; }

  std::set<int> held;
  bool shift = false;
  bool control = false;
  bool option = false;
  bool command = false;
  int polls = 0;
};
