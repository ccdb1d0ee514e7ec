/*
 * Drives keymonitor's polling through a fake keyboard and records which actions fire, so no
 * capture runs. The fixture installs four global hot key combos and a non-null cache pointer
 * before each test, and deletes or restores them afterwards. Each test sets the held keys with
 * hold() and then calls TestKeys() once per poll. The latch KeyWasDown is what stops a held key
 * from repeating, and the tests trace how run states set through RunTools gate the actions and
 * whether a poll may clear that latch. The grabbing tests check which combos the fake keyboard
 * takes as exclusive hot keys, and that a refused grab still fires by polling.
 */
#include "../shell/LogCapture.h"
#include "capture/GlobalCapture.h"
#include "capture/ImageCache.h"
#include "hotkeys/KeyCombo.h"
#include "hotkeys/keymonitor.h"
#include "support/FakeKeyboard.h"
#include "platform/dialogs/MessageBoxes.h"
#include "shell/RunTools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {
// Key codes that the combos below are built from and that the fake keyboard reports as held. The
// tests expect F8 to give action 1, F7 action 2, F6 action 3 and Shift-F6 action 5.
constexpr int kF6 = 97, kF7 = 98, kF8 = 100;

// Records the actions instead of running the capture commands.
class RecordingMonitor : public keymonitor {
public:
  // Actions in the order PerformAction received them; tests clear this between cases.
  std::vector<int> fired;
  // Runs inside PerformAction, so a test can poll again while an action is still running, as a
  // waiting dialog would.
  std::function<void(int)> during;

protected:
  void PerformAction(int32_t action) override {
    fired.push_back(action);
    if (during) during(action);
  }
};

// Returns a new combo on the heap. The globals that take it are deleted and nulled in TearDown,
// and a test that replaces one deletes the old combo first.
KeyCombo* combo(std::initializer_list<int> codes) {
  auto* c = new KeyCombo();
  for (int code : codes) c->AddKey(code);
  return c;
}

class KeyMonitorTest : public ::testing::Test {
protected:
  void SetUp() override {
    Keyboard::SetCurrent(&keys);
    GlobalCapture::key_invoke = combo({kF8});
    GlobalCapture::key_screenshot = combo({kF7});
    GlobalCapture::key_captureRegion = combo({kF6});
    GlobalCapture::key_objects = combo({KeyCombo::kShift, kF6});
    // The monitor stays quiet until the image cache exists.
    cacheWas = GlobalCapture::GlobalCache;
    // The tests only need this pointer to be non-null; the earlier value is put back in TearDown.
    if (!GlobalCapture::GlobalCache) GlobalCapture::GlobalCache = reinterpret_cast<ImageCache*>(&dummyCache);
    // Every key acts in run state 0. TearDown resets the state so that a test ending in another
    // state does not carry it over.
    RunTools::SetAppState(0);
  }
  void TearDown() override {
    Keyboard::SetCurrent(nullptr);
    // Deletes the combos SetUp made, or the ones a test swapped in, and nulls the globals so
    // nothing later finds a freed combo.
    for (KeyCombo** k : {&GlobalCapture::key_invoke, &GlobalCapture::key_screenshot, &GlobalCapture::key_captureRegion,
                         &GlobalCapture::key_objects}) {
      delete *k;
      *k = nullptr;
    }
    GlobalCapture::GlobalCache = cacheWas;
    RunTools::SetAppState(0);
  }

  // Replaces the whole held set. The shift flag is kept apart from the codes, so a Shift combo
  // needs both KeyCombo::kShift in the list and shift set.
  void hold(std::initializer_list<int> codes, bool shift = false) {
    keys.held = codes;
    keys.shift = shift;
  }
  void release() { hold({}); }

  FakeKeyboard keys;
  RecordingMonitor monitor;
  ImageCache* cacheWas = nullptr;
  char dummyCache = 0;
};
}  // namespace

// Five polls with F7 held fire action 2 once, because the first poll sets the latch. The poll with
// nothing held clears it, so the next press fires again.
TEST_F(KeyMonitorTest, HeldKeyFiresOnceUntilReleased) {
  hold({kF7});
  for (int poll = 0; poll < 5; ++poll) monitor.TestKeys();
  EXPECT_EQ(monitor.fired, std::vector<int>{2});
  release();
  monitor.TestKeys();
  hold({kF7});
  monitor.TestKeys();
  EXPECT_EQ(monitor.fired, (std::vector<int>{2, 2}));
}

// The keys are listed as F6, F7, F8 but fire as 1, 2, 3, so the order comes from the monitor and
// not from the held list.
TEST_F(KeyMonitorTest, KeysSeenTogetherFireInFixedOrder) {
  hold({kF6, kF7, kF8});
  monitor.TestKeys();
  EXPECT_EQ(monitor.fired, (std::vector<int>{1, 2, 3}));
}

// Only 5 fires: with Shift held, the plain F6 combo does not also produce action 3.
TEST_F(KeyMonitorTest, ShiftSelectsTheObjectKeyOnly) {
  hold({KeyCombo::kShift, kF6}, true);
  monitor.TestKeys();
  EXPECT_EQ(monitor.fired, std::vector<int>{5});
}

TEST_F(KeyMonitorTest, RunStatesGateTheKeys) {
  // Each case pairs a run state with keys held together and the actions expected. In state 4 only
  // F8's action 1 passes, even with F7 held as well.
  struct Case {
    int state;
    std::initializer_list<int> held;
    std::vector<int> fired;
  } cases[] = {
      {2, {kF8, kF7}, {}}, {3, {kF8, kF6}, {}}, {4, {kF7, kF6}, {}}, {4, {kF8, kF7}, {1}}, {1, {kF7}, {2}},
  };
  for (const Case& c : cases) {
    monitor.fired.clear();
    // A case that fires nothing would otherwise inherit the previous case's latch.
    monitor.KeyWasDown = false;
    RunTools::SetAppState(c.state);
    hold(c.held);
    monitor.TestKeys();
    EXPECT_EQ(monitor.fired, c.fired) << "state " << c.state;
  }
}

// Each hot key alone in each run state: idle (0) and with the tools window open (1) every key acts;
// with the preferences window open (2) and during a region selection (3) none does; during a
// recording (4) only the invoke key, which ends it.
TEST_F(KeyMonitorTest, EachKeyInEachRunState) {
  struct Key {
    const char* name;
    std::initializer_list<int> held;
    bool shift;
    int action;
  };
  const Key keys[] = {{"F8", {kF8}, false, 1},
                      {"F7", {kF7}, false, 2},
                      {"F6", {kF6}, false, 3},
                      {"Shift-F6", {KeyCombo::kShift, kF6}, true, 5}};
  const struct {
    int state;
    std::vector<int> acting;  // the actions of the keys that act
  } states[] = {{0, {1, 2, 3, 5}}, {1, {1, 2, 3, 5}}, {2, {}}, {3, {}}, {4, {1}}};
  for (const auto& st : states) {
    for (const Key& key : keys) {
      SCOPED_TRACE(testing::Message() << key.name << " in state " << st.state);
      // A poll in state 0 with nothing held clears the latch left by the previous key, which a
      // poll in state 2 or 3 would not.
      release();
      RunTools::SetAppState(0);
      monitor.TestKeys();
      ASSERT_FALSE(monitor.KeyWasDown);
      monitor.fired.clear();
      RunTools::SetAppState(st.state);
      hold(key.held, key.shift);
      monitor.TestKeys();
      const bool acts = std::find(st.acting.begin(), st.acting.end(), key.action) != st.acting.end();
      EXPECT_EQ(monitor.fired, acts ? std::vector<int>{key.action} : std::vector<int>{});
    }
  }
}

// F6 in state 0 fires and sets the latch. A poll in state 3 with nothing held leaves the latch
// set, and only back in state 0 does the release clear it.
TEST_F(KeyMonitorTest, LatchKeepsItsValueInStatesTwoAndThree) {
  hold({kF6});
  monitor.TestKeys();  // starts a region shot
  RunTools::SetAppState(3);
  release();
  monitor.TestKeys();
  EXPECT_TRUE(monitor.KeyWasDown);
  RunTools::SetAppState(0);
  monitor.TestKeys();
  EXPECT_FALSE(monitor.KeyWasDown);
}

TEST_F(KeyMonitorTest, PollsInsideARunningActionFireOnlyForANewPress) {
  // A dialog that an action waits on runs timers: its polls do not fire the press that started
  // the action again, but a new press (the key seen released first) acts as anywhere else.
  hold({kF7});
  // Trace: the outer poll fires 2 and sets the latch. Inside the action, the nested polls see down
  // (latched, no fire), up (clears), down (fires 2 again), down (still latched) and up (clears),
  // which gives the two fires and the latch values checked below.
  int nested = 0;
  std::vector<bool> latchAfter;
  monitor.during = [&](int) {
    // Only the first call runs the nested polls; the second fire, from inside them, returns at
    // once instead of recursing.
    if (nested++ > 0) return;
    for (bool down : {true, false, true, true, false}) {
      if (down)
        hold({kF7});
      else
        release();
      monitor.TestKeys();
      latchAfter.push_back(monitor.KeyWasDown);
    }
  };
  monitor.TestKeys();
  EXPECT_EQ(monitor.fired, (std::vector<int>{2, 2}));
  EXPECT_EQ(latchAfter, (std::vector<bool>{true, false, true, true, false}));
}

TEST_F(KeyMonitorTest, GrabsTheHotKeysThatAreOneKeyWithModifiers) {
  using HotKey = Keyboard::HotKey;
  // Each HotKey lists the key and then its modifier flags; by these cases the flags run Shift,
  // Control, Option, Command. A region combo of two plain keys is not grabbed, which leaves three
  // grabs.
  struct Case {
    const char* name;
    std::initializer_list<int> region;
    std::vector<HotKey> grabbed;
  } cases[] = {
      {"single key", {kF6}, {{kF8}, {kF7}, {kF6}, {kF6, true}}},
      {"with Control and Option", {KeyCombo::kControl, KeyCombo::kOption, kF6},
       {{kF8}, {kF7}, {kF6, false, true, true}, {kF6, true}}},
      {"with Shift and Super", {KeyCombo::kShift, KeyCombo::kCommand, kF6},
       {{kF8}, {kF7}, {kF6, true, false, false, true}, {kF6, true}}},
      {"two keys are only read", {kF6, kF7}, {{kF8}, {kF7}, {kF6, true}}},
  };
  for (const Case& c : cases) {
    delete GlobalCapture::key_captureRegion;
    GlobalCapture::key_captureRegion = combo(c.region);
    monitor.GrabHotKeys();
    EXPECT_EQ(keys.grabbed, c.grabbed) << c.name;
  }
  // Released while the preferences window reads keys, taken again when it closes.
  monitor.ReleaseHotKeys();
  EXPECT_TRUE(keys.grabbed.empty());
  monitor.GrabHotKeys();
  // The last case left the two-key region combo in place, so the new grab again holds only the
  // other three keys.
  EXPECT_EQ(keys.grabbed.size(), 3u);
}

TEST_F(KeyMonitorTest, ARefusedGrabIsLoggedOnceAndTheKeyStillFires) {
  TempXdg xdg;
  LogCapture log(xdg);
  keys.refused = {kF7};
  // F7 is refused on both grabs but logged only once. It is left out of the grabbed list, yet it
  // still fires through polling.
  monitor.GrabHotKeys();
  monitor.ReleaseHotKeys();
  monitor.GrabHotKeys();
  EXPECT_EQ(log.count("Hot key F7 is held by another program; it still works but also reaches it"), 1);
  EXPECT_EQ(keys.grabbed, (std::vector<Keyboard::HotKey>{{kF8}, {kF6}, {kF6, true}}));
  hold({kF7});
  monitor.TestKeys();
  EXPECT_EQ(monitor.fired, std::vector<int>{2});
}

TEST_F(KeyMonitorTest, NothingRunsBeforeTheCache) {
  // With no cache, a held key fires nothing.
  GlobalCapture::GlobalCache = nullptr;
  hold({kF7});
  monitor.TestKeys();
  EXPECT_TRUE(monitor.fired.empty());
}

// A message waiting on the user runs timers; each of the four keys acts there as its run state
// allows.
TEST_F(KeyMonitorTest, KeysActWhileAMessageWaits) {
  const struct {
    int state;
    int key;
    bool shift;
    std::vector<int> fired;
  } cases[] = {{0, kF8, false, {1}}, {0, kF7, false, {2}}, {1, kF6, false, {3}}, {0, kF6, true, {5}},
               {4, kF8, false, {1}}, {4, kF7, false, {}},  {2, kF7, false, {}},  {3, kF8, false, {}}};
  for (const auto& c : cases) {
    monitor.fired.clear();
    monitor.KeyWasDown = false;
    RunTools::SetAppState(c.state);
    // Show calls this handler while the message waits. It presses the key and then releases it,
    // polling after each step as the timers would during the wait.
    MessageBoxes::SetHandler([&](const QString&) {
      if (c.shift)
        hold({KeyCombo::kShift, c.key}, true);
      else
        hold({c.key});
      monitor.TestKeys();
      release();
      monitor.TestKeys();
    });
    MessageBoxes::Show("No file manager could be opened to show it.");
    // Cleared so that messages in later tests are not routed here.
    MessageBoxes::SetHandler({});
    EXPECT_EQ(monitor.fired, c.fired) << "state " << c.state << ", key " << c.key << (c.shift ? " with Shift" : "");
  }
}

TEST_F(KeyMonitorTest, EveryPollStartsAKeyboardPoll) {
  // Each TestKeys call makes the keyboard poll once, so two calls count two.
  monitor.TestKeys();
  monitor.TestKeys();
  EXPECT_EQ(keys.polls, 2);
}

TEST(KeyComboTypedKey, AKeyEventsOwnKeyCountsAsHeld) {
  FakeKeyboard keys;
  Keyboard::SetCurrent(&keys);
  KeyCombo f8, shiftF6;
  f8.AddKey(kF8);
  shiftF6.AddKey(KeyCombo::kShift);
  shiftF6.AddKey(kF6);
  // With no code given, only held keys count. Passing a code treats that typed key as held even
  // after its release, but the modifiers still have to be held.
  EXPECT_FALSE(f8.IsBeingPressed());
  EXPECT_TRUE(f8.IsBeingPressed(kF8));   // typed, already released
  EXPECT_FALSE(f8.IsBeingPressed(kF7));
  EXPECT_FALSE(shiftF6.IsBeingPressed(kF6));  // the modifier must still be held
  keys.held = {KeyCombo::kShift};
  keys.shift = true;
  EXPECT_TRUE(shiftF6.IsBeingPressed(kF6));
  Keyboard::SetCurrent(nullptr);
}
