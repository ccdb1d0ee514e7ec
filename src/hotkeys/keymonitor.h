#pragma once
#include "platform/Timer.h"

#include <cstdint>

// The hot-key monitor: a repeating 50 ms timer that tests the four hot keys and starts the
// matching command once per press, gated by the run state.
class keymonitor : public Timer {
  Q_OBJECT
public:
  // Opens the keyboard at once, so that presses count from start-up on.
  explicit keymonitor(QObject* parent = nullptr);
  void TestKeys();
  void HandleKeyPress(int32_t action);

  // The latch: set from the moment a hot-key action starts until a poll finds no hot key held.
  bool KeyWasDown = false;

protected:
  void Action() override { TestKeys(); }
  // Runs action 1 (invoke), 2 (full screen), 3 (region) or 5 (object).
  virtual void PerformAction(int32_t action);

private:
  // True while an action started here still runs (a modal dialog inside it runs timers too).
  bool busy_ = false;
};
