#pragma once
#include "platform/Keyboard.h"

#include <QByteArray>

#include <array>
#include <bitset>
#include <memory>
#include <vector>

class X11Connection;

// The keyboard of an X server, on a connection of its own so it works without Qt's event loop.
// Key states come from XQueryKeymap at the moment of the call. Raw key presses (XInput 2) are
// read at each BeginPoll, so a tap between two polls is reported held by the reads that follow
// that poll. Hot keys given to GrabHotKeys are taken by passive grabs on this connection, so
// other programs do not also get them; every other key reaches them as before.
class X11Keyboard : public Keyboard {
public:
  // An empty name means $DISPLAY. Without a server every key reads as up.
  explicit X11Keyboard(const QByteArray& displayName = {});
  ~X11Keyboard() override;

  bool AsyncKeyDown(int macCode) override;
  bool AsyncShiftKey() override;
  bool AsyncControlKey() override;
  bool AsyncOptionKey() override;
  bool AsyncCommandKey() override;
  void BeginPoll() override;
  void EndPoll() override;
  int MacCodeOfNativeKey(unsigned nativeKeyCode) override;
  std::vector<HotKey> GrabHotKeys(const std::vector<HotKey>& keys) override;
  // The connection's socket: raw key events and grabbed key presses arrive on it.
  int EventSocket() override;

  bool ok() const;
  // Whether taps shorter than a poll are seen (the server has XInput 2).
  bool SeesTaps() const { return xiOpcode_ >= 0; }
  // The X key codes that the Mac code stands for under the current keyboard mapping.
  std::vector<int> KeyCodesOf(int macCode) const;

private:
  bool AnyDown(std::initializer_list<int> macCodes);
  // Handles the queued events; with a serial, only those the server sent before it handled the
  // request of that serial.
  void ReadEvents(bool askServer, unsigned long beforeRequest = 0);
  void ResolveKeyCodes();
  // Grabs hotKeys_ under the current mapping; returns those the server refused.
  std::vector<HotKey> ApplyGrabs();
  void ReleaseGrabs();
  // The modifier bit (ShiftMask ... Mod5Mask) that any of these Mac-coded keys sets; 0 when none.
  unsigned ModifierMaskOf(std::initializer_list<int> macCodes) const;

  std::unique_ptr<X11Connection> connection_;
  int xiOpcode_ = -1;
  int xkbEventBase_ = -1;
  // X key codes by Mac code.
  std::array<std::vector<unsigned char>, 128> keyCodes_;
  // X key codes that went down since the last BeginPoll, and those reported until EndPoll or the
  // next BeginPoll: a poll that a loaded machine slows down still sees its taps.
  std::bitset<256> wentDown_;
  // Keys down as the raw events tell, set again from the server's key map at every poll.
  std::bitset<256> heldByEvents_;
  std::bitset<256> reported_;
  // The key map read by BeginPoll, used by every read of the same poll: one round trip a poll
  // keeps the waiting program's CPU use low, and the reads agree with each other.
  char pollKeys_[32] = {};
  bool pollKeysValid_ = false;
  // The hot keys asked for, and the passive grabs that stand for them now.
  struct Grab {
    unsigned char code;
    unsigned modifiers;
  };
  std::vector<HotKey> hotKeys_;
  std::vector<Grab> grabs_;
};
