// gtest before Xlib, whose macros (None, Bool, ...) break gtest's headers.
#include <gtest/gtest.h>
#include <QTest>
#include <QStringList>

#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Keyboard.h"
#include "support/XTestDriver.h"
#include "support/XvfbServer.h"

#include "support/X11TestClient.h"

namespace {
constexpr int kF6 = 97, kF7 = 98;

class X11KeyboardTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(server.ok());
    ASSERT_TRUE(client.ok());
    ASSERT_TRUE(keyboard.ok());
    ASSERT_TRUE(keyboard.SeesTaps());
  }

  XvfbServer server;
  X11TestClient client{server.display()};
  X11Keyboard keyboard{server.display().toLatin1()};
};

// Types a plain "a" and adds the keys that reach the key window to got until the "a" is among them;
// false when it does not come.
bool keysThroughA(XTestDriver& input, QStringList& got) {
  input.tap("a");
  return QTest::qWaitFor([&] {
    got += input.takeKeyPresses();
    return got.contains("a");
  }, 5000);
}

struct ModifierCase {
  KeySym keysym;
  int macCode;
  bool shift, control, option, command;
};

// Each modifier key, left and right hand, drives exactly its own live state.
TEST_F(X11KeyboardTest, ModifierKeysDriveTheirOwnState) {
  const ModifierCase cases[] = {
      {XK_Shift_L, 56, true, false, false, false},   {XK_Shift_R, 60, true, false, false, false},
      {XK_Control_L, 59, false, true, false, false}, {XK_Control_R, 62, false, true, false, false},
      {XK_Alt_L, 58, false, false, true, false},     {XK_Alt_R, 61, false, false, true, false},
      {XK_Super_L, 55, false, false, false, true},   {XK_Super_R, 54, false, false, false, true},
  };
  for (const ModifierCase& c : cases) {
    SCOPED_TRACE(XKeysymToString(c.keysym));
    client.Key(c.keysym, true);
    keyboard.EndPoll();  // reads outside a poll look at the keyboard now
    EXPECT_TRUE(keyboard.AsyncKeyDown(c.macCode));
    EXPECT_EQ(keyboard.AsyncShiftKey(), c.shift);
    EXPECT_EQ(keyboard.AsyncControlKey(), c.control);
    EXPECT_EQ(keyboard.AsyncOptionKey(), c.option);
    EXPECT_EQ(keyboard.AsyncCommandKey(), c.command);
    client.Key(c.keysym, false);
    keyboard.BeginPoll();
    keyboard.BeginPoll();  // the press is reported for one poll only
    EXPECT_FALSE(keyboard.AsyncKeyDown(c.macCode));
  }
}

TEST_F(X11KeyboardTest, ShiftAndF6HeldReadHeldUntilReleased) {
  client.Key(XK_Shift_L, true);
  client.Key(XK_F6, true);
  keyboard.BeginPoll();
  EXPECT_TRUE(keyboard.AsyncKeyDown(kF6));
  EXPECT_TRUE(keyboard.AsyncShiftKey());
  EXPECT_FALSE(keyboard.AsyncKeyDown(kF7));
  EXPECT_FALSE(keyboard.AsyncOptionKey());
  // Held keys read held on every poll, not only the one after the press.
  for (int poll = 0; poll < 3; ++poll) {
    keyboard.BeginPoll();
    EXPECT_TRUE(keyboard.AsyncKeyDown(kF6)) << "poll " << poll;
  }
  client.Key(XK_F6, false);
  client.Key(XK_Shift_L, false);
  keyboard.BeginPoll();
  EXPECT_FALSE(keyboard.AsyncKeyDown(kF6));
  EXPECT_FALSE(keyboard.AsyncShiftKey());
}

// A loaded machine may poll between Shift going down and F6: the combination is still read
// whole at the next poll, though Shift is up again by then.
TEST_F(X11KeyboardTest, AModifierHeldWithAKeyPressIsReportedWithIt) {
  keyboard.BeginPoll();
  client.Key(XK_Shift_L, true);
  keyboard.BeginPoll();
  EXPECT_TRUE(keyboard.AsyncShiftKey());
  EXPECT_FALSE(keyboard.AsyncKeyDown(kF6));
  client.Key(XK_F6, true);
  client.Key(XK_Shift_L, false);
  client.Key(XK_F6, false);
  keyboard.BeginPoll();
  EXPECT_TRUE(keyboard.AsyncKeyDown(kF6));
  EXPECT_TRUE(keyboard.AsyncShiftKey());
  // Once let go and reported, Shift is not carried into the next press.
  client.Tap(XK_F7, 5);
  keyboard.BeginPoll();
  EXPECT_TRUE(keyboard.AsyncKeyDown(kF7));
  EXPECT_FALSE(keyboard.AsyncShiftKey());
}

TEST_F(X11KeyboardTest, ShortTapIsSeenAtTheNextPollOnly) {
  keyboard.BeginPoll();
  client.Tap(XK_F6, 5);
  // Up now, and not yet reported: reports start at a poll.
  EXPECT_FALSE(keyboard.AsyncKeyDown(kF6));
  keyboard.BeginPoll();
  EXPECT_TRUE(keyboard.AsyncKeyDown(kF6));
  EXPECT_TRUE(keyboard.AsyncKeyDown(kF6));  // all through the poll
  EXPECT_FALSE(keyboard.AsyncKeyDown(kF7));
  keyboard.BeginPoll();
  EXPECT_FALSE(keyboard.AsyncKeyDown(kF6));
}

// Once the poll has read its keys, a reported tap is gone, a held key is not.
TEST_F(X11KeyboardTest, EndPollLeavesOnlyTheKeysHeldNow) {
  keyboard.BeginPoll();
  client.Tap(XK_F6, 5);
  client.Key(XK_F7, true);
  keyboard.BeginPoll();
  EXPECT_TRUE(keyboard.AsyncKeyDown(kF6));
  keyboard.EndPoll();
  EXPECT_FALSE(keyboard.AsyncKeyDown(kF6));
  EXPECT_TRUE(keyboard.AsyncKeyDown(kF7));
  client.Key(XK_F7, false);
}

// A loaded machine may stop the program between a poll's start and its reads: Shift-F6 is read
// after three other combinations. The tap the poll caught is still there when its reads come,
// and gone once the poll ends.
TEST_F(X11KeyboardTest, ASlowPollStillSeesItsTapUntilItEnds) {
  keyboard.BeginPoll();
  client.Key(XK_Shift_L, true);
  client.Tap(XK_F6, 5);
  client.Key(XK_Shift_L, false);
  keyboard.BeginPoll();
  EXPECT_TRUE(keyboard.AsyncShiftKey());
  QThread::msleep(400);
  EXPECT_TRUE(keyboard.AsyncKeyDown(kF6));
  EXPECT_TRUE(keyboard.AsyncShiftKey());
  keyboard.EndPoll();
  EXPECT_FALSE(keyboard.AsyncKeyDown(kF6));
  EXPECT_FALSE(keyboard.AsyncShiftKey());
}

// A poll slowed down before its reads, while Shift-F6 comes and goes: F6 read held and Shift read
// up would make it an F6 press. Every read of a poll sees the moment it began; the press is the
// next poll's, whole.
TEST_F(X11KeyboardTest, ASlowPollsReadsAllSeeTheMomentItBegan) {
  keyboard.BeginPoll();
  client.Key(XK_Shift_L, true);
  client.Key(XK_F6, true);
  QThread::msleep(100);  // the program stopped by a loaded machine
  EXPECT_FALSE(keyboard.AsyncKeyDown(kF6));
  client.Key(XK_F6, false);
  client.Key(XK_Shift_L, false);
  EXPECT_FALSE(keyboard.AsyncShiftKey());
  EXPECT_FALSE(keyboard.AsyncKeyDown(kF6));
  keyboard.BeginPoll();
  EXPECT_TRUE(keyboard.AsyncKeyDown(kF6));
  EXPECT_TRUE(keyboard.AsyncShiftKey());
  keyboard.EndPoll();
}

TEST_F(X11KeyboardTest, TapReadBetweenPollsStillCountsForTheNextPoll) {
  keyboard.BeginPoll();
  client.Tap(XK_F7, 5);
  // A state read between polls drains the events; the tap must survive it.
  EXPECT_FALSE(keyboard.AsyncKeyDown(kF6));
  keyboard.BeginPoll();
  EXPECT_TRUE(keyboard.AsyncKeyDown(kF7));
}

TEST_F(X11KeyboardTest, EveryNamedKeyResolvesOnAPcKeyboard) {
  // The codes that carry a name in a key combination's display text.
  const int named[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  11, 12,  13,  14,  15,  16,  17,  18,  19,  20,
                       21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32,  33,  34,  35,  36,  37,  38,  39,  40,
                       41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 53,  55,  56,  58,  59,  65,  67,  69,  71,
                       75, 76, 78, 81, 82, 83, 84, 85, 86, 87, 88, 89,  91,  92,  96,  97,  98,  99,  100, 101,
                       103, 105, 107, 109, 110, 111, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124,
                       125, 126};
  for (int code : named) EXPECT_FALSE(keyboard.KeyCodesOf(code).empty()) << "Mac code " << code;
  EXPECT_TRUE(keyboard.KeyCodesOf(10).empty());
  EXPECT_TRUE(keyboard.KeyCodesOf(128).empty());
  EXPECT_FALSE(keyboard.AsyncKeyDown(-1));
  EXPECT_FALSE(keyboard.AsyncKeyDown(500));
}

// The PC keys with no Mac counterpart of their own read as the Mac extended keyboard's keys in
// their places, so they can be hot keys.
TEST_F(X11KeyboardTest, PcKeysReadAsTheMacKeysInTheirPlaces) {
  const struct {
    KeySym keysym;
    int macCode;
  } cases[] = {{XK_Print, 105}, {XK_Scroll_Lock, 107}, {XK_Pause, 113}, {XK_Insert, 114}, {XK_Menu, 110}};
  for (const auto& c : cases) {
    ASSERT_NE(client.Code(c.keysym), 0) << "the test keyboard lacks " << XKeysymToString(c.keysym);
    client.Key(c.keysym, true);
    keyboard.BeginPoll();
    EXPECT_TRUE(keyboard.AsyncKeyDown(c.macCode)) << XKeysymToString(c.keysym);
    client.Key(c.keysym, false);
    keyboard.BeginPoll();
    EXPECT_FALSE(keyboard.AsyncKeyDown(c.macCode)) << XKeysymToString(c.keysym);
  }
}

TEST_F(X11KeyboardTest, FollowsAKeyboardMappingChange) {
  const KeyCode oldF6 = client.Code(XK_F6);
  const KeyCode f12 = client.Code(XK_F12);
  ASSERT_NE(oldF6, 0);
  ASSERT_NE(f12, 0);
  // F6 moves to the F12 key; the old F6 key types nothing.
  KeySym f6 = XK_F6, nothing = NoSymbol;
  XChangeKeyboardMapping(client.d, f12, 1, &f6, 1);
  XChangeKeyboardMapping(client.d, oldF6, 1, &nothing, 1);
  XSync(client.d, False);

  keyboard.BeginPoll();
  EXPECT_EQ(keyboard.KeyCodesOf(kF6), std::vector<int>{f12});
  client.KeyCodeEvent(f12, true);
  keyboard.EndPoll();
  EXPECT_TRUE(keyboard.AsyncKeyDown(kF6));
  client.KeyCodeEvent(f12, false);
  client.KeyCodeEvent(oldF6, true);
  keyboard.BeginPoll();
  keyboard.BeginPoll();
  EXPECT_FALSE(keyboard.AsyncKeyDown(kF6));
  client.KeyCodeEvent(oldF6, false);
}
// Whether a client other than the keyboard could take this key with these modifiers.
bool OtherCanGrab(X11Connection& other, KeyCode code, unsigned modifiers) {
  Display* d = other.display();
  const unsigned long before = other.SyncErrorCount();
  XGrabKey(d, code, modifiers, DefaultRootWindow(d), False, GrabModeAsync, GrabModeAsync);
  const bool taken = other.SyncErrorCount() == before;
  if (taken) XUngrabKey(d, code, modifiers, DefaultRootWindow(d));
  other.SyncErrorCount();
  return taken;
}

// A hot key is taken with Caps Lock and Num Lock on or off, only with its own modifiers, and given
// back on request; its presses still read as held and leave the keyboard free.
TEST_F(X11KeyboardTest, HotKeysAreGrabbedWithTheirLockVariantsAndGivenBack) {
  X11Connection other(server.display().toLatin1());
  const KeyCode f7 = client.Code(XK_F7);
  const KeyCode f6 = client.Code(XK_F6);
  EXPECT_TRUE(keyboard.GrabHotKeys({{kF7}, {kF6, true}}).empty());
  for (unsigned locks : {0u, unsigned(LockMask), unsigned(Mod2Mask), unsigned(LockMask | Mod2Mask)}) {
    EXPECT_FALSE(OtherCanGrab(other, f7, locks)) << "F7, locks " << locks;
    EXPECT_FALSE(OtherCanGrab(other, f6, ShiftMask | locks)) << "Shift-F6, locks " << locks;
  }
  EXPECT_TRUE(OtherCanGrab(other, f7, ShiftMask));
  EXPECT_TRUE(OtherCanGrab(other, f6, 0));

  client.Key(XK_F7, true);
  client.Key(XK_F7, false);
  keyboard.BeginPoll();
  EXPECT_TRUE(keyboard.AsyncKeyDown(kF7));
  EXPECT_EQ(XGrabKeyboard(client.d, client.root, False, GrabModeAsync, GrabModeAsync, CurrentTime), GrabSuccess);
  XUngrabKeyboard(client.d, CurrentTime);

  keyboard.GrabHotKeys({});
  EXPECT_TRUE(OtherCanGrab(other, f7, 0));
  EXPECT_TRUE(OtherCanGrab(other, f6, ShiftMask));
}

TEST_F(X11KeyboardTest, AKeyAnotherClientHoldsIsRefusedAndTheOthersTaken) {
  X11Connection other(server.display().toLatin1());
  const KeyCode f7 = client.Code(XK_F7);
  XGrabKey(other.display(), f7, 0, DefaultRootWindow(other.display()), False, GrabModeAsync, GrabModeAsync);
  other.SyncErrorCount();
  const std::vector<Keyboard::HotKey> refused = keyboard.GrabHotKeys({{kF7}, {kF6}});
  EXPECT_EQ(refused, std::vector<Keyboard::HotKey>{{kF7}});
  EXPECT_FALSE(OtherCanGrab(other, client.Code(XK_F6), 0));
  // Nothing of the refused key was kept: its Caps Lock variant, which the other left free, is free.
  EXPECT_TRUE(OtherCanGrab(other, f7, LockMask));
}

// What the focused window gets of each chord while the hot keys are taken: the hot key with
// exactly its modifiers, either hand's and with any lock on, is kept from it; the same key with
// other modifiers reaches it.
TEST_F(X11KeyboardTest, TheFocusedWindowGetsEveryChordButTheHotKeys) {
  constexpr int kF4 = 118, kF5 = 96, kF8 = 100;
  ASSERT_TRUE(keyboard
                  .GrabHotKeys({{kF7},
                                {kF6, true},
                                {kF8, false, true},
                                {kF5, false, false, true},
                                {kF4, false, false, false, true}})
                  .empty());
  XTestDriver input(server.display());
  input.createKeyWindow(QRect(0, 0, 200, 100), "Key Window");
  const struct {
    std::vector<const char*> held;
    const char* lock;
    const char* key;
    bool reaches;
  } rows[] = {
      {{}, "", "F7", false},
      {{}, "Caps_Lock", "F7", false},
      {{}, "Num_Lock", "F7", false},
      {{"Control_L"}, "", "F7", true},
      {{"Shift_L"}, "", "F7", true},
      {{}, "", "F6", true},
      {{"Shift_L"}, "", "F6", false},
      {{"Shift_R"}, "Caps_Lock", "F6", false},
      {{"Shift_L", "Control_L"}, "", "F6", true},
      {{"Control_L"}, "", "F8", false},
      {{"Control_R"}, "Num_Lock", "F8", false},
      {{}, "", "F8", true},
      {{"Control_L", "Shift_L"}, "", "F8", true},
      {{"Alt_L"}, "", "F5", false},
      {{}, "", "F5", true},
      {{"Super_L"}, "", "F4", false},
      {{"Super_L", "Shift_L"}, "", "F4", true},
  };
  for (const auto& row : rows) {
    std::string name = row.lock;
    for (const char* modifier : row.held) name += std::string(" ") + modifier;
    SCOPED_TRACE(name + " " + row.key);
    const bool locked = *row.lock != '\0';
    if (locked) input.tap(row.lock);
    for (const char* modifier : row.held) input.keyDown(modifier);
    input.tap(row.key);
    for (auto it = row.held.rbegin(); it != row.held.rend(); ++it) input.keyUp(*it);
    if (locked) input.tap(row.lock);
    // A plain key typed after the chord: once it has arrived, so has everything the chord sent.
    QStringList got;
    ASSERT_TRUE(keysThroughA(input, got));
    EXPECT_EQ(got.contains(row.key), row.reaches) << got.join(", ").toStdString();
  }
  // Given back, the hot key reaches the window again.
  keyboard.GrabHotKeys({});
  input.tap("F7");
  QStringList got;
  ASSERT_TRUE(keysThroughA(input, got));
  EXPECT_TRUE(got.contains("F7")) << got.join(", ").toStdString();
}

// The grabs follow a key to its new place when the keyboard mapping changes.
TEST_F(X11KeyboardTest, GrabsFollowAKeyboardMappingChange) {
  X11Connection other(server.display().toLatin1());
  const KeyCode oldF6 = client.Code(XK_F6);
  const KeyCode f12 = client.Code(XK_F12);
  EXPECT_TRUE(keyboard.GrabHotKeys({{kF6}}).empty());
  KeySym f6 = XK_F6, nothing = NoSymbol;
  XChangeKeyboardMapping(client.d, f12, 1, &f6, 1);
  XChangeKeyboardMapping(client.d, oldF6, 1, &nothing, 1);
  XSync(client.d, False);
  keyboard.BeginPoll();
  EXPECT_FALSE(OtherCanGrab(other, f12, 0));
  EXPECT_TRUE(OtherCanGrab(other, oldF6, 0));
}
}  // namespace

TEST(X11KeyboardWithoutServer, ReadsEveryKeyUp) {
  X11Keyboard keyboard(":9999");
  EXPECT_FALSE(keyboard.ok());
  keyboard.BeginPoll();
  EXPECT_FALSE(keyboard.AsyncKeyDown(97));
  EXPECT_FALSE(keyboard.AsyncShiftKey());
  EXPECT_FALSE(keyboard.SeesTaps());
}
