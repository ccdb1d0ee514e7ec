#pragma once
#include <vector>

// The keyboard's live state by Mac virtual key code, read at the moment of use.
// The real one reads the X server; tests install a fake of their own with SetCurrent.
class Keyboard {
public:
  virtual ~Keyboard() = default;
  // True while the key with that Mac virtual key code (0..127) is held.
  virtual bool AsyncKeyDown(int macCode) = 0;
  virtual bool AsyncShiftKey() = 0;
  virtual bool AsyncControlKey() = 0;
  virtual bool AsyncOptionKey() = 0;
  virtual bool AsyncCommandKey() = 0;
  // Marks the start of one hot-key poll. Until the next call, a key that went down since the
  // previous call reads as held even when it was released again in between, so a tap shorter
  // than the poll period is not missed. Such reports last until EndPoll or the next call, however
  // long the poll's reads take.
  virtual void BeginPoll() {}
  // Ends the poll's reads: from here on only the keys held now read as held, so a tap that the
  // poll caught is not taken again by other readers (the region overlay's arrows, say). The reads
  // between the two calls show the keyboard at one moment, however long they take.
  virtual void EndPoll() {}
  // The four modifiers, as a key event reports them held (Option is Alt, Command is Super).
  struct Modifiers {
    bool shift = false;
    bool control = false;
    bool option = false;
    bool command = false;
  };
  // A hot key that can be taken from other programs: one key with exactly these modifiers.
  struct HotKey {
    int macCode = -1;
    bool shift = false;
    bool control = false;
    bool option = false;
    bool command = false;
    bool operator==(const HotKey& o) const {
      return macCode == o.macCode && shift == o.shift && control == o.control && option == o.option &&
             command == o.command;
    }
  };
  // Takes these keys from every other program (their presses no longer reach the focused window),
  // in place of whatever this call took before; an empty list gives every key back. Their presses
  // still read as held. Returns the keys that could not be taken (another program holds them);
  // those keep reading as held, they only also reach the focused window.
  virtual std::vector<HotKey> GrabHotKeys(const std::vector<HotKey>& keys) { return {}; }
  // A socket that becomes readable when a key event arrives for this keyboard, so a watcher can
  // poll at once instead of on its next tick; -1 when there is none.
  virtual int EventSocket() { return -1; }
  // The Mac virtual key code of a key event's native key code; -1 when unknown.
  virtual int MacCodeOfNativeKey(unsigned nativeKeyCode) { return -1; }

  static Keyboard& Current();
  // Installs a keyboard for the process; nullptr restores the real one. The caller keeps ownership.
  static void SetCurrent(Keyboard* keyboard);
};
