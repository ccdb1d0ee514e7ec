#pragma once

// The keyboard's live state by Mac virtual key code, read at the moment of use.
// The real one reads the X server; tests install a FakeKeyboard with SetCurrent.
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
  // than the poll period is not missed. Read the keys right after the call: such reports end
  // after a short while when no next call comes.
  virtual void BeginPoll() {}
  // Ends the poll's reads: from here on only the keys held now read as held, so a tap that the
  // poll caught is not taken again by other readers (the region overlay's arrows, say). The reads
  // between the two calls may share one look at the keyboard.
  virtual void EndPoll() {}
  // The Mac virtual key code of a key event's native key code; -1 when unknown.
  virtual int MacCodeOfNativeKey(unsigned nativeKeyCode) { return -1; }

  static Keyboard& Current();
  // Installs a keyboard for the process; nullptr restores the real one. The caller keeps ownership.
  static void SetCurrent(Keyboard* keyboard);
};
