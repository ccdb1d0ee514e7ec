#pragma once
#include "platform/Keyboard.h"

#include <set>

// A keyboard whose held keys the test sets. A modifier reads as held when its flag is set or
// either hand's key is in held, as on a real keyboard.
class FakeKeyboard : public Keyboard {
public:
  bool AsyncKeyDown(int macCode) override { return held.count(macCode) > 0; }
  bool AsyncShiftKey() override { return shift || held.count(56) || held.count(60); }
  bool AsyncControlKey() override { return control || held.count(59) || held.count(62); }
  bool AsyncOptionKey() override { return option || held.count(58) || held.count(61); }
  bool AsyncCommandKey() override { return command || held.count(55) || held.count(54); }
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
