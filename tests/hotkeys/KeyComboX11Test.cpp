// gtest before Xlib, whose macros (None, Bool, ...) break gtest's headers.
#include <gtest/gtest.h>

#include "hotkeys/KeyCombo.h"
#include "platform/x11/X11Keyboard.h"
#include "support/XvfbServer.h"

#include "support/X11TestClient.h"

#include <X11/XF86keysym.h>

namespace {
KeyCombo comboOf(std::initializer_list<int32_t> codes) {
  KeyCombo k;
  for (int32_t c : codes) k.AddKey(c);
  return k;
}

// Real keys on a private X server, read through the keyboard the combinations use.
class KeyComboX11 : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(server.ok());
    ASSERT_TRUE(client.ok());
    ASSERT_TRUE(keyboard.ok());
    Keyboard::SetCurrent(&keyboard);
  }
  void TearDown() override { Keyboard::SetCurrent(nullptr); }

  XvfbServer server;
  X11TestClient client{server.display()};
  X11Keyboard keyboard{server.display().toLatin1()};
};
}  // namespace

TEST_F(KeyComboX11, HeldShiftAndF6AreSeenByTheCombinations) {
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
}

namespace {
// A Mac virtual key code as published, the X key symbol of the key that stands for it, and the
// name a combination shows for it ("" for a code without a name).
struct PublishedKey {
  int code;
  KeySym keysym;
  const char* name;
};

// Every published key code the program reads, with its X counterpart; the PC keys with no Mac key
// of their own follow, read as the Mac extended keyboard's keys in their places.
const PublishedKey kPublishedKeys[] = {
    {0x00, XK_a, "A"},            {0x01, XK_s, "S"},           {0x02, XK_d, "D"},
    {0x03, XK_f, "F"},            {0x04, XK_h, "H"},           {0x05, XK_g, "G"},
    {0x06, XK_z, "Z"},            {0x07, XK_x, "X"},           {0x08, XK_c, "C"},
    {0x09, XK_v, "V"},            {0x0B, XK_b, "B"},           {0x0C, XK_q, "Q"},
    {0x0D, XK_w, "W"},            {0x0E, XK_e, "E"},           {0x0F, XK_r, "R"},
    {0x10, XK_y, "Y"},            {0x11, XK_t, "T"},           {0x12, XK_1, "1"},
    {0x13, XK_2, "2"},            {0x14, XK_3, "3"},           {0x15, XK_4, "4"},
    {0x16, XK_6, "6"},            {0x17, XK_5, "5"},           {0x18, XK_equal, "="},
    {0x19, XK_9, "9"},            {0x1A, XK_7, "7"},           {0x1B, XK_minus, "-"},
    {0x1C, XK_8, "8"},            {0x1D, XK_0, "0"},           {0x1E, XK_bracketright, "]"},
    {0x1F, XK_o, "O"},            {0x20, XK_u, "U"},           {0x21, XK_bracketleft, "["},
    {0x22, XK_i, "I"},            {0x23, XK_p, "P"},           {0x24, XK_Return, "Return"},
    {0x25, XK_l, "L"},            {0x26, XK_j, "J"},           {0x27, XK_apostrophe, "'"},
    {0x28, XK_k, "K"},            {0x29, XK_semicolon, ";"},   {0x2A, XK_backslash, "\\"},
    {0x2B, XK_comma, ","},        {0x2C, XK_slash, "/"},       {0x2D, XK_n, "N"},
    {0x2E, XK_m, "M"},            {0x2F, XK_period, "."},      {0x30, XK_Tab, "Tab"},
    {0x31, XK_space, "Space"},    {0x32, XK_grave, "~"},       {0x33, XK_BackSpace, "Delete"},
    {0x35, XK_Escape, "Esc"},
    // Command is the Super key and Option the Alt key here.
    {0x36, XK_Super_R, ""},       {0x37, XK_Super_L, "Super"}, {0x38, XK_Shift_L, "Shift"},
    {0x39, XK_Caps_Lock, ""},     {0x3A, XK_Alt_L, "Alt"},     {0x3B, XK_Control_L, "Control"},
    {0x3C, XK_Shift_R, ""},       {0x3D, XK_Alt_R, ""},        {0x3E, XK_Control_R, ""},
    {0x40, XK_F17, ""},           {0x41, XK_KP_Decimal, "."},  {0x43, XK_KP_Multiply, "*"},
    {0x45, XK_KP_Add, "+"},       {0x47, XK_Clear, "Clear"},   {0x48, XF86XK_AudioRaiseVolume, ""},
    {0x49, XF86XK_AudioLowerVolume, ""}, {0x4A, XF86XK_AudioMute, ""},
    {0x4B, XK_KP_Divide, "/"},    {0x4C, XK_KP_Enter, "Enter"}, {0x4E, XK_KP_Subtract, "-"},
    {0x4F, XK_F18, ""},           {0x50, XK_F19, ""},          {0x51, XK_KP_Equal, "="},
    {0x52, XK_KP_0, "0"},         {0x53, XK_KP_1, "1"},        {0x54, XK_KP_2, "2"},
    {0x55, XK_KP_3, "3"},         {0x56, XK_KP_4, "4"},        {0x57, XK_KP_5, "5"},
    {0x58, XK_KP_6, "6"},         {0x59, XK_KP_7, "7"},        {0x5A, XK_F20, ""},
    {0x5B, XK_KP_8, "8"},         {0x5C, XK_KP_9, "9"},        {0x60, XK_F5, "F5"},
    {0x61, XK_F6, "F6"},          {0x62, XK_F7, "F7"},         {0x63, XK_F3, "F3"},
    {0x64, XK_F8, "F8"},          {0x65, XK_F9, "F9"},         {0x67, XK_F11, "F11"},
    {0x69, XK_F13, "Print Screen"}, {0x6A, XK_F16, ""},        {0x6B, XK_F14, "Scroll Lock"},
    {0x6D, XK_F10, "F10"},        {0x6F, XK_F12, "F12"},       {0x71, XK_F15, "Pause"},
    {0x72, XK_Help, "Insert"},    {0x73, XK_Home, "Home"},     {0x74, XK_Prior, "Page Up"},
    {0x75, XK_Delete, "Del"},     {0x76, XK_F4, "F4"},         {0x77, XK_End, "End"},
    {0x78, XK_F2, "F2"},          {0x79, XK_Next, "Page Down"}, {0x7A, XK_F1, "F1"},
    {0x7B, XK_Left, "Left Arrow"}, {0x7C, XK_Right, "Right Arrow"}, {0x7D, XK_Down, "Down Arrow"},
    {0x7E, XK_Up, "Up Arrow"},
    {0x69, XK_Print, "Print Screen"}, {0x6B, XK_Scroll_Lock, "Scroll Lock"}, {0x71, XK_Pause, "Pause"},
    {0x72, XK_Insert, "Insert"},  {0x6E, XK_Menu, "Menu"},
};

// A key code the server's keyboard leaves without any symbol, for a symbol it has no key for.
KeyCode spareKeyCode(Display* d) {
  int minCode = 0, maxCode = 0, perCode = 0;
  XDisplayKeycodes(d, &minCode, &maxCode);
  KeySym* map = XGetKeyboardMapping(d, KeyCode(minCode), maxCode - minCode + 1, &perCode);
  KeyCode spare = 0;
  for (int code = maxCode; code >= minCode && !spare; --code) {
    bool empty = true;
    for (int c = 0; c < perCode; ++c) empty = empty && map[(code - minCode) * perCode + c] == NoSymbol;
    if (empty) spare = KeyCode(code);
  }
  XFree(map);
  return spare;
}

// The codes that read down at one poll.
std::vector<int> codesDown(X11Keyboard& keyboard) {
  std::vector<int> down;
  for (int code = 0; code < 128; ++code)
    if (keyboard.AsyncKeyDown(code)) down.push_back(code);
  return down;
}
}  // namespace

// Each key pressed on a private X server reads as its published code and no other, and a
// combination captured from it shows the key's own name.
TEST_F(KeyComboX11, EveryKeyReadsAsItsPublishedCodeAndShowsItsName) {
  const KeyCode spare = spareKeyCode(client.d);
  ASSERT_NE(spare, 0);

  for (const PublishedKey& key : kPublishedKeys) {
    SCOPED_TRACE(std::string(XKeysymToString(key.keysym)) + " as code " + std::to_string(key.code));
    // A symbol the server's keyboard lacks goes on a spare key, as a keyboard that has it would.
    KeyCode code = client.Code(key.keysym);
    if (!code) {
      KeySym keysym = key.keysym;
      XChangeKeyboardMapping(client.d, spare, 1, &keysym, 1);
      XSync(client.d, False);
      keyboard.BeginPoll();
      code = spare;
    }
    client.KeyCodeEvent(code, true);
    client.KeyCodeEvent(code, false);
    keyboard.BeginPoll();
    EXPECT_EQ(codesDown(keyboard), std::vector<int>{key.code});
    KeyCombo captured;
    captured.CopyCurrentKeyState();
    EXPECT_EQ(captured.keys, *key.name ? std::vector<int32_t>{key.code} : std::vector<int32_t>{});
    EXPECT_EQ(KeyCombo::EnglishEquiv(key.code), QString::fromLatin1(key.name));
    // A second press switches Caps Lock off again.
    if (key.keysym == XK_Caps_Lock) client.Tap(XK_Caps_Lock, 1);
    if (code == spare) {
      KeySym nothing = NoSymbol;
      XChangeKeyboardMapping(client.d, spare, 1, &nothing, 1);
      XSync(client.d, False);
    }
    keyboard.BeginPoll();
    keyboard.BeginPoll();
    EXPECT_TRUE(codesDown(keyboard).empty());
  }
}
