#pragma once
#include "platform/Timer.h"

#include <QSet>
#include <QString>
#include <array>
#include <cstdint>

class KeyCombo;
class QSocketNotifier;
class QTimer;

// The hot-key monitor: a repeating 50 ms timer that tests the four hot keys and starts the
// matching command once per press, gated by the run state. While the timer runs, a key event
// arriving for the keyboard also runs the test at once, so a press need not wait for the tick.
class keymonitor : public Timer {
  Q_OBJECT
public:
  // Opens the keyboard at once, so that presses count from start-up on.
  explicit keymonitor(QObject* parent = nullptr);
  // Gives the grabbed hot keys back.
  ~keymonitor() override;
  // Takes the hot keys that are one key plus modifiers from other programs, so they are not
  // also typed into the focused window; again whenever the combinations change.
  void GrabHotKeys();
  // Gives them back, while the preferences window reads keys.
  void ReleaseHotKeys();
  void TestKeys();
  void HandleKeyPress(int32_t action);

  // The latch: set from the moment a hot-key action starts until a poll finds no hot key held.
  bool KeyWasDown = false;

protected:
  void Action() override;
  // Runs action 1 (invoke), 2 (full screen), 3 (region) or 5 (object).
  virtual void PerformAction(int32_t action);

private:
  // Whether combo is pressed now as a press of its own. heldOtherwise remembers that its keys
  // went down with other modifiers: they stay another combination's until let go.
  static bool pressedAlone(KeyCombo* combo, bool& heldOtherwise);

  // For the invoke, full-screen, region and object keys, in that order.
  std::array<bool, 4> heldOtherwise_{};
  // Combinations whose refused grab was logged already.
  QSet<QString> refusalsLogged_;
  // Watches the keyboard's socket; off while the timer is, until its next tick.
  QSocketNotifier* keyEvents_ = nullptr;
  QTimer* soon_ = nullptr;
};
