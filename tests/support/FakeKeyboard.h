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
  std::vector<HotKey> GrabHotKeys(const std::vector<HotKey>& keys) override {
    grabbed.clear();
    std::vector<HotKey> failed;
    for (const HotKey& key : keys) (refused.count(key.macCode) ? failed : grabbed).push_back(key);
    ++grabCalls;
    return failed;
  }

  std::set<int> held;
  bool shift = false;
  bool control = false;
  bool option = false;
  bool command = false;
  int polls = 0;
  // The hot keys taken now; keys with these codes are refused as if another program held them.
  std::vector<HotKey> grabbed;
  std::set<int> refused;
  int grabCalls = 0;
};
