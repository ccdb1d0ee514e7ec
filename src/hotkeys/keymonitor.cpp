#include "hotkeys/keymonitor.h"

#include "capture/GlobalCapture.h"
#include "hotkeys/KeyCombo.h"
#include "movie/MovieManager.h"
#include "platform/Keyboard.h"
#include "shell/App.h"
#include "shell/RunTools.h"

#include <QSocketNotifier>
#include <QTimer>

namespace {
// Long enough for the keys of one combination, short beside the timer's period.
constexpr int kCombinationMs = 5;
}  // namespace

keymonitor::keymonitor(QObject* parent) : Timer(parent) {
  const int socket = Keyboard::Current().EventSocket();
  GrabHotKeys();
  if (socket >= 0) {
    keyEvents_ = new QSocketNotifier(qintptr(socket), QSocketNotifier::Read, this);
    // The test runs a moment after the first event, so the keys of one combination pressed
    // together (Shift, then F6) are seen together, not the modifier alone and then a lone key.
    soon_ = new QTimer(this);
    soon_->setSingleShot(true);
    soon_->setInterval(kCombinationMs);
    connect(soon_, &QTimer::timeout, this, [this] {
      if (Mode() != 0) TestKeys();
    });
    connect(keyEvents_, &QSocketNotifier::activated, this, [this] {
      // Nobody reads the keyboard while the monitor is off: stop watching, or the unread socket
      // would wake the program over and over. The next tick turns the watch back on.
      if (Mode() == 0) {
        keyEvents_->setEnabled(false);
        return;
      }
      // Until the test reads the events, the socket stays readable: wait for the test quietly.
      keyEvents_->setEnabled(false);
      if (!soon_->isActive()) soon_->start();
    });
  }
}

void keymonitor::Action() { TestKeys(); }

keymonitor::~keymonitor() { ReleaseHotKeys(); }

void keymonitor::GrabHotKeys() {
  std::vector<Keyboard::HotKey> keys;
  for (KeyCombo* combo : {GlobalCapture::key_invoke, GlobalCapture::key_screenshot, GlobalCapture::key_captureRegion,
                          GlobalCapture::key_objects}) {
    // A combination of several keys is only read: grabbing it would take one of its keys
    // alone from every other program.
    if (!combo || combo->SingleKey() < 0) continue;
    keys.push_back({combo->SingleKey(), combo->RequiresShift(), combo->RequiresControl(), combo->RequiresOption(),
                    combo->RequiresCommand()});
  }
  const std::vector<Keyboard::HotKey> refused = Keyboard::Current().GrabHotKeys(keys);
  for (const Keyboard::HotKey& key : refused) {
    KeyCombo combo;
    if (key.shift) combo.AddKey(KeyCombo::kShift);
    if (key.control) combo.AddKey(KeyCombo::kControl);
    if (key.option) combo.AddKey(KeyCombo::kOption);
    if (key.command) combo.AddKey(KeyCombo::kCommand);
    combo.AddKey(key.macCode);
    const QString name = combo.GetString();
    if (refusalsLogged_.contains(name)) continue;
    refusalsLogged_.insert(name);
    RunTools::DebugWrite(QStringLiteral("Hot key %1 is held by another program; it still works but also reaches it")
                             .arg(name));
  }
}

void keymonitor::ReleaseHotKeys() { Keyboard::Current().GrabHotKeys({}); }

void keymonitor::TestKeys() {
  // Every test reads what arrived, so the socket is worth watching again.
  if (keyEvents_ && !keyEvents_->isEnabled() && Mode() != 0) keyEvents_->setEnabled(true);
  // Every poll starts a keyboard poll, so a key pressed while nothing may act is not kept
  // to fire later.
  Keyboard::Current().BeginPoll();
  // The taps it catches are for this poll's reads only, whichever way it ends.
  struct PollEnd {
    ~PollEnd() { Keyboard::Current().EndPoll(); }
  } pollEnd;
  // No command may run before the image cache exists, while start-up runs (its messages too),
  // nor once a quit is under way. A message, question or dialog that waits on the user later
  // leaves the keys to the run state: a command keeps what it was given meanwhile.
  if (!GlobalCapture::GlobalCache) return;
  if (TheApp() && (TheApp()->IsOpening() || TheApp()->QuitRequested())) return;

  const bool invoke = pressedAlone(GlobalCapture::key_invoke, heldOtherwise_[0]);
  const int32_t state = RunTools::AppState();
  const bool live = state == 0 || state == 1;
  const bool screenshot = pressedAlone(GlobalCapture::key_screenshot, heldOtherwise_[1]) && live;
  const bool region = pressedAlone(GlobalCapture::key_captureRegion, heldOtherwise_[2]) && live;
  const bool objects = pressedAlone(GlobalCapture::key_objects, heldOtherwise_[3]) && live;
  // Before any action runs: what it opens reads the keys as they are.
  Keyboard::Current().EndPoll();
  if (state == 2 || state == 3) return;

  if (!invoke && !screenshot && !region && !objects) {
    KeyWasDown = false;
    return;
  }
  if (KeyWasDown) return;

  // The latch is set before the actions run: a poll inside one of them (a dialog it waits on runs
  // timers) fires only for a new press, after the keys were seen released.
  KeyWasDown = true;
  if (invoke) HandleKeyPress(1);
  if (screenshot) HandleKeyPress(2);
  if (region) HandleKeyPress(3);
  if (objects) HandleKeyPress(5);
}

bool keymonitor::pressedAlone(KeyCombo* combo, bool& heldOtherwise) {
  if (!combo) return false;
  const bool pressed = combo->IsBeingPressed();
  // Control let go before F7 leaves F7 held alone for a moment: a Control-F7 press, not an F7
  // press. Likewise F8 held when Control comes.
  if (!combo->KeysBeingPressed()) heldOtherwise = false;
  else if (!pressed) heldOtherwise = true;
  return pressed && !heldOtherwise;
}

void keymonitor::HandleKeyPress(int32_t action) {
  RunTools::DebugWrite(QStringLiteral("HandleKeyPress: %1").arg(action));
  PerformAction(action);
  KeyWasDown = true;
}

void keymonitor::PerformAction(int32_t action) {
  switch (action) {
    case 1:
      if (RunTools::AppState() == 4) {
        MovieManager::stopRecordingMovie();
        RunTools::SetAppState(0);
      } else {
        GlobalCapture::ShowToolsWindow(QStringLiteral("keymonitor, invoke key"));
      }
      break;
    case 2: GlobalCapture::DoFullscreenCapture(); break;
    case 3: GlobalCapture::DoRegionCapture(QStringLiteral("Keymonitor.TestKeys")); break;
    case 5: GlobalCapture::DoObjectCapture(); break;
    default: break;
  }
}
