#include "platform/x11/X11Keyboard.h"

#include <cstring>

#include "platform/x11/MacKeyTable.h"
#include "platform/x11/X11Connection.h"

#include <algorithm>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>

namespace {
// Mac codes of the left- and right-hand modifier keys.
constexpr int kShift = 56, kRightShift = 60;
constexpr int kControl = 59, kRightControl = 62;
constexpr int kOption = 58, kRightOption = 61;
constexpr int kCommand = 55, kRightCommand = 54;
// Whether a key map as XQueryKeymap fills it (one bit per X key code) holds this key down.
bool down(const char keys[32], size_t code) { return (keys[code >> 3] & (1 << (code & 7))) != 0; }
}  // namespace

X11Keyboard::X11Keyboard(const QByteArray& displayName)
    : connection_(std::make_unique<X11Connection>(displayName)) {
  if (!connection_->ok()) return;
  Display* display = connection_->display();

  // Mapping changes arrive as XKB notifications when the server speaks XKB, else as core
  // MappingNotify; both make us resolve the key codes again.
  int opcode = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion, event = 0;
  if (XkbQueryExtension(display, &opcode, &event, &error, &major, &minor)) {
    xkbEventBase_ = event;
    const unsigned long mask = XkbNewKeyboardNotifyMask | XkbMapNotifyMask;
    XkbSelectEvents(display, XkbUseCoreKbd, mask, mask);
  }

  int xiEvent = 0;
  if (XQueryExtension(display, "XInputExtension", &opcode, &xiEvent, &error)) {
    // From 2.1 on, raw events reach a root selection even while another client grabs the keyboard.
    int xiMajor = 2, xiMinor = 2;
    if (XIQueryVersion(display, &xiMajor, &xiMinor) == Success && xiMajor >= 2) {
      unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
      XISetMask(bits, XI_RawKeyPress);
      XISetMask(bits, XI_RawKeyRelease);
      XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
      const unsigned long before = connection_->SyncErrorCount();
      XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
      if (connection_->SyncErrorCount() == before) xiOpcode_ = opcode;
    }
  }
  ResolveKeyCodes();
}

X11Keyboard::~X11Keyboard() {
  if (ok()) ReleaseGrabs();
}

bool X11Keyboard::ok() const { return connection_->ok(); }

int X11Keyboard::EventSocket() { return ok() ? ConnectionNumber(connection_->display()) : -1; }

std::vector<int> X11Keyboard::KeyCodesOf(int macCode) const {
  if (macCode < 0 || macCode >= MacKeyTable::kCodeCount) return {};
  return std::vector<int>(keyCodes_[macCode].begin(), keyCodes_[macCode].end());
}

void X11Keyboard::ResolveKeyCodes() {
  Display* display = connection_->display();
  for (auto& codes : keyCodes_) codes.clear();
  int minCode = 0, maxCode = 0, perCode = 0;
  XDisplayKeycodes(display, &minCode, &maxCode);
  const int count = maxCode - minCode + 1;
  KeySym* map = XGetKeyboardMapping(display, KeyCode(minCode), count, &perCode);
  if (!map) return;
  for (int mac = 0; mac < MacKeyTable::kCodeCount; ++mac) {
    for (unsigned long keysym : MacKeyTable::KeySyms(mac)) {
      // Prefer keys that carry the symbol on their first two levels: a symbol deep in some
      // other key's levels (Alt_L on a key that types "<" with AltGr, say) is not that key.
      std::vector<unsigned char> found;
      for (int pass = 0; pass < 2 && found.empty(); ++pass) {
        const int columns = pass == 0 ? std::min(perCode, 2) : perCode;
        for (int i = 0; i < count; ++i)
          for (int c = 0; c < columns; ++c)
            if (map[i * perCode + c] == keysym) {
              found.push_back(static_cast<unsigned char>(minCode + i));
              break;
            }
      }
      keyCodes_[mac].insert(keyCodes_[mac].end(), found.begin(), found.end());
    }
  }
  XFree(map);
}

void X11Keyboard::ReadEvents(bool askServer, unsigned long beforeRequest) {
  Display* display = connection_->display();
  bool mappingChanged = false;
  // XPending reads what has arrived without blocking; right after a round trip everything that
  // arrived is queued already, and looking at the queue costs no system call.
  while ((askServer ? XPending(display) : XEventsQueued(display, QueuedAlready)) > 0) {
    XEvent event;
    if (beforeRequest != 0) {
      // An event carries the serial of the last request the server had handled when it sent it.
      XPeekEvent(display, &event);
      if (long(event.xany.serial - beforeRequest) >= 0) break;
    }
    XNextEvent(display, &event);
    if (event.type == GenericEvent && event.xcookie.extension == xiOpcode_) {
      if (XGetEventData(display, &event.xcookie)) {
        const auto* raw = static_cast<const XIRawEvent*>(event.xcookie.data);
        const size_t code = size_t(raw->detail) & 0xFF;
        if (event.xcookie.evtype == XI_RawKeyPress) {
          // A press reports every key held with it: Shift read by one poll and F6 by the next,
          // with Shift let go in between, is still Shift-F6.
          heldByEvents_.set(code);
          wentDown_ |= heldByEvents_;
        } else if (event.xcookie.evtype == XI_RawKeyRelease) {
          heldByEvents_.reset(code);
        }
        XFreeEventData(display, &event.xcookie);
      }
    } else if (event.type == KeyPress) {
      // A hot key's passive grab took the whole keyboard; give it back at once so the
      // windows a hot key opens can take it. The key was read as held through its raw event.
      XUngrabKeyboard(display, event.xkey.time);
      XFlush(display);
    } else if (event.type == MappingNotify) {
      XRefreshKeyboardMapping(&event.xmapping);
      mappingChanged = true;
    } else if (xkbEventBase_ >= 0 && event.type == xkbEventBase_) {
      const int kind = reinterpret_cast<XkbAnyEvent*>(&event)->xkb_type;
      if (kind == XkbMapNotify || kind == XkbNewKeyboardNotify) mappingChanged = true;
    }
  }
  if (mappingChanged) {
    const auto before = keyCodes_;
    ResolveKeyCodes();
    // The grabs follow the keys to their new codes. A notice that moved none of them (the server
    // sends one when another keyboard device starts typing) keeps the grabs: between a release and
    // the new grab, a hot key would reach the focused window.
    if (!hotKeys_.empty() && keyCodes_ != before) {
      ReleaseGrabs();
      ApplyGrabs();
    }
  }
}

unsigned X11Keyboard::ModifierMaskOf(std::initializer_list<int> macCodes) const {
  Display* display = connection_->display();
  XModifierKeymap* map = XGetModifierMapping(display);
  if (!map) return 0;
  unsigned mask = 0;
  for (int bit = 0; bit < 8 && !mask; ++bit)
    for (int i = 0; i < map->max_keypermod && !mask; ++i) {
      const KeyCode code = map->modifiermap[bit * map->max_keypermod + i];
      if (!code) continue;
      for (int mac : macCodes)
        for (unsigned char c : keyCodes_[mac])
          if (c == code) mask = 1u << bit;
    }
  XFreeModifiermap(map);
  return mask;
}

std::vector<Keyboard::HotKey> X11Keyboard::GrabHotKeys(const std::vector<HotKey>& keys) {
  if (!ok()) return keys;
  ReleaseGrabs();
  hotKeys_ = keys;
  return ApplyGrabs();
}

std::vector<Keyboard::HotKey> X11Keyboard::ApplyGrabs() {
  Display* display = connection_->display();
  const Window root = DefaultRootWindow(display);
  const unsigned option = ModifierMaskOf({kOption, kRightOption});
  const unsigned command = ModifierMaskOf({kCommand, kRightCommand});
  // Num Lock's bit, looked up by its key since servers place it on different modifiers.
  unsigned numLock = 0;
  if (const KeyCode numCode = XKeysymToKeycode(display, XK_Num_Lock)) {
    XModifierKeymap* map = XGetModifierMapping(display);
    for (int bit = 0; map && bit < 8 && !numLock; ++bit)
      for (int i = 0; i < map->max_keypermod; ++i)
        if (map->modifiermap[bit * map->max_keypermod + i] == numCode) numLock = 1u << bit;
    if (map) XFreeModifiermap(map);
  }
  // A grab names exact modifiers: the same key is grabbed again with Caps Lock and Num Lock on.
  std::vector<unsigned> locks{0, LockMask};
  if (numLock) locks.insert(locks.end(), {numLock, numLock | LockMask});

  std::vector<HotKey> refused;
  for (const HotKey& key : hotKeys_) {
    if (key.macCode < 0 || key.macCode >= MacKeyTable::kCodeCount || keyCodes_[key.macCode].empty()) continue;
    // A modifier with no bit on this keyboard cannot be asked for; such a key is read, not grabbed.
    if ((key.option && !option) || (key.command && !command)) continue;
    const unsigned modifiers = (key.shift ? ShiftMask : 0) | (key.control ? ControlMask : 0) |
                               (key.option ? option : 0) | (key.command ? command : 0);
    const size_t first = grabs_.size();
    const unsigned long before = connection_->SyncErrorCount();
    for (unsigned char code : keyCodes_[key.macCode])
      for (unsigned lock : locks) {
        XGrabKey(display, code, modifiers | lock, root, False, GrabModeAsync, GrabModeAsync);
        grabs_.push_back({code, modifiers | lock});
      }
    if (connection_->SyncErrorCount() != before) {
      // Another client holds some of them: give back what we got, the key is read without a grab.
      for (size_t i = first; i < grabs_.size(); ++i) XUngrabKey(display, grabs_[i].code, grabs_[i].modifiers, root);
      grabs_.resize(first);
      connection_->SyncErrorCount();
      refused.push_back(key);
    }
  }
  return refused;
}

void X11Keyboard::ReleaseGrabs() {
  Display* display = connection_->display();
  const Window root = DefaultRootWindow(display);
  for (const Grab& grab : grabs_) XUngrabKey(display, grab.code, grab.modifiers, root);
  grabs_.clear();
  XSync(display, False);
}

void X11Keyboard::BeginPoll() {
  if (!ok()) return;
  Display* display = connection_->display();
  // The round trip brings in every raw event the server sent before it answered, and often some
  // it sent after: Xlib queues whatever arrived with the answer.
  const unsigned long query = NextRequest(display);
  XQueryKeymap(display, pollKeys_);
  pollKeysValid_ = true;
  ReadEvents(false, query);
  // The key map is where the events before it leave off. Those after it go on from there: a
  // Control pressed just after the map was read, with S then typed, is still Control-S.
  for (size_t code = 0; code < heldByEvents_.size(); ++code)
    heldByEvents_[code] = down(pollKeys_, code);
  ReadEvents(false);
  reported_ = wentDown_;
  wentDown_.reset();
}

void X11Keyboard::EndPoll() {
  reported_.reset();
  pollKeysValid_ = false;
}

bool X11Keyboard::AnyDown(std::initializer_list<int> macCodes) {
  if (!ok()) return false;
  // A poll's reads all see the moment it began, however long they take: read anew, a Shift-F6
  // released between the read of F6 and that of Shift would be taken for F6. Keys that change
  // meanwhile are the next poll's.
  // Outside a poll the keys are read as they are now, and the events with them: that keeps the
  // queue short even when nobody polls (the hot-key timer is off while the preferences window is
  // open); presses read here still count for the next poll.
  if (!pollKeysValid_) ReadEvents(true);
  char keys[32] = {};
  if (pollKeysValid_)
    std::memcpy(keys, pollKeys_, sizeof keys);
  else
    XQueryKeymap(connection_->display(), keys);
  for (int mac : macCodes) {
    if (mac < 0 || mac >= MacKeyTable::kCodeCount) continue;
    for (unsigned char code : keyCodes_[mac])
      if (down(keys, code) || reported_.test(code)) return true;
  }
  return false;
}

int X11Keyboard::MacCodeOfNativeKey(unsigned nativeKeyCode) {
  for (int mac = 0; mac < MacKeyTable::kCodeCount; ++mac)
    for (unsigned char code : keyCodes_[mac])
      if (code == nativeKeyCode) return mac;
  return -1;
}

bool X11Keyboard::AsyncKeyDown(int macCode) { return AnyDown({macCode}); }
bool X11Keyboard::AsyncShiftKey() { return AnyDown({kShift, kRightShift}); }
bool X11Keyboard::AsyncControlKey() { return AnyDown({kControl, kRightControl}); }
bool X11Keyboard::AsyncOptionKey() { return AnyDown({kOption, kRightOption}); }
bool X11Keyboard::AsyncCommandKey() { return AnyDown({kCommand, kRightCommand}); }
