// gtest before Xlib, whose macros (None, Bool, ...) break gtest's headers.
#include <gtest/gtest.h>

#include "hotkeys/KeyCombo.h"
#include "platform/x11/X11Keyboard.h"
#include "support/XvfbServer.h"

#include "support/X11TestClient.h"

namespace {
KeyCombo comboOf(std::initializer_list<int32_t> codes) {
  KeyCombo k;
  for (int32_t c : codes) k.AddKey(c);
  return k;
}
}  // namespace

// Real keys on a private X server, read through the keyboard the combinations use.
TEST(KeyComboX11, HeldShiftAndF6AreSeenByTheCombinations) {
  XvfbServer server;
  ASSERT_TRUE(server.ok());
  X11TestClient client(server.display());
  ASSERT_TRUE(client.ok());
  X11Keyboard keyboard(server.display().toLatin1());
  ASSERT_TRUE(keyboard.ok());
  Keyboard::SetCurrent(&keyboard);

  const KeyCombo region = comboOf({97});
  const KeyCombo object = comboOf({97, 56});
  client.Key(XK_Shift_L, true);
  client.Key(XK_F6, true);
  keyboard.BeginPoll();
  EXPECT_TRUE(object.IsBeingPressed());
  EXPECT_FALSE(region.IsBeingPressed());  // Shift held: F6 alone must not fire
  KeyCombo captured;
  captured.CopyCurrentKeyState();
  EXPECT_EQ(captured.keys, (std::vector<int32_t>{56, 97}));
  EXPECT_EQ(captured.GetString(), "Shift-F6");

  client.Key(XK_Shift_L, false);
  keyboard.BeginPoll();
  keyboard.BeginPoll();
  EXPECT_TRUE(region.IsBeingPressed());
  EXPECT_FALSE(object.IsBeingPressed());

  client.Key(XK_F6, false);
  keyboard.BeginPoll();
  keyboard.BeginPoll();
  EXPECT_FALSE(region.IsBeingPressed());
  Keyboard::SetCurrent(nullptr);
}
