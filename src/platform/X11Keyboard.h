#pragma once
#include "platform/Keyboard.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <array>
#include <bitset>
#include <memory>
#include <vector>

class X11Connection;

// The keyboard of an X server, on a connection of its own so it works without Qt's event loop.
// Key states come from XQueryKeymap at the moment of the call. Raw key presses (XInput 2) are
// read at each BeginPoll, so a tap between two polls is reported held by the reads that follow
// that poll; nothing is grabbed, other programs still get every key.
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

  bool ok() const;
  // Whether taps shorter than a poll are seen (the server has XInput 2).
  bool SeesTaps() const { return xiOpcode_ >= 0; }
  // The X key codes that the Mac code stands for under the current keyboard mapping.
  std::vector<int> KeyCodesOf(int macCode) const;

private:
  bool AnyDown(std::initializer_list<int> macCodes);
  void ReadEvents(bool askServer);
  void ResolveKeyCodes();

  std::unique_ptr<X11Connection> connection_;
  int xiOpcode_ = -1;
  int xkbEventBase_ = -1;
  // X key codes by Mac code.
  std::array<std::vector<unsigned char>, 128> keyCodes_;
  // X key codes that went down since the last BeginPoll, and those reported until the next one.
  std::bitset<256> wentDown_;
  std::bitset<256> reported_;
  QElapsedTimer sincePoll_;
  // The key map read by BeginPoll, used by the reads of the same poll: one round trip a poll
  // keeps the waiting program's CPU use low.
  char pollKeys_[32] = {};
  bool pollKeysValid_ = false;
};
