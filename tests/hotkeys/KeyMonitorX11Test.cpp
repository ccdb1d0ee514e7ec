#include "capture/GlobalCapture.h"
#include "hotkeys/KeyCombo.h"
#include "hotkeys/keymonitor.h"
#include "platform/x11/X11Keyboard.h"
#include "shell/RunTools.h"
#include "support/XTestDriver.h"
#include "support/XvfbServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {
class RecordingMonitor : public keymonitor {
public:
  std::vector<int> fired;

protected:
  void PerformAction(int32_t action) override { fired.push_back(action); }
};
}  // namespace

// A press on the real keyboard is answered when its event arrives, not at the next tick: the
// timer here would not tick for an hour. Each press acts once.
TEST(KeyMonitorX11, APressIsAnsweredWithoutWaitingForTheTimer) {
  XvfbServer server;
  ASSERT_TRUE(server.ok());
  X11Keyboard keyboard(server.display().toLatin1());
  ASSERT_TRUE(keyboard.ok());
  Keyboard::SetCurrent(&keyboard);
  GlobalCapture::key_screenshot = new KeyCombo();
  GlobalCapture::key_screenshot->AddKey(98);  // F7
  char dummyCache = 0;
  ImageCache* cacheWas = GlobalCapture::GlobalCache;
  if (!GlobalCapture::GlobalCache) GlobalCapture::GlobalCache = reinterpret_cast<ImageCache*>(&dummyCache);
  RunTools::SetAppState(0);
  {
    RecordingMonitor monitor;
    monitor.SetPeriod(3600 * 1000);
    monitor.SetMode(2);
    XTestDriver input(server.display());
    for (int press = 1; press <= 3; ++press) {
      input.keyDown("F7");
      EXPECT_TRUE(QTest::qWaitFor([&] { return int(monitor.fired.size()) >= press; }, 5000)) << press;
      input.keyUp("F7");
      // The release is seen the same way and frees the latch.
      EXPECT_TRUE(QTest::qWaitFor([&] { return !monitor.KeyWasDown; }, 5000)) << press;
    }
    EXPECT_EQ(monitor.fired, (std::vector<int>{2, 2, 2}));
  }
  delete GlobalCapture::key_screenshot;
  GlobalCapture::key_screenshot = nullptr;
  GlobalCapture::GlobalCache = cacheWas;
  Keyboard::SetCurrent(nullptr);
}

namespace {
// A combination, and the keys that press it all at once.
struct TogetherCase {
  const char* name;
  std::vector<int32_t> codes;
  QStringList modifiers;
  const char* key;
};

// Runs the event loop until done() holds, waking at each event rather than at fixed steps.
bool runUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return true;
}
}  // namespace

// The modifiers and the key of a combination sent in one go, all down then all up, as a macro
// tool types them, or with the modifiers a moment ahead: every press fires the combination, never
// the bare key, which is a hot key of its own here.
TEST(KeyMonitorX11, AModifierPressedTogetherWithTheKeyIsSeenWithIt) {
  XvfbServer server;
  ASSERT_TRUE(server.ok());
  X11Keyboard keyboard(server.display().toLatin1());
  ASSERT_TRUE(keyboard.ok());
  Keyboard::SetCurrent(&keyboard);
  char dummyCache = 0;
  ImageCache* cacheWas = GlobalCapture::GlobalCache;
  if (!GlobalCapture::GlobalCache) GlobalCapture::GlobalCache = reinterpret_cast<ImageCache*>(&dummyCache);
  RunTools::SetAppState(0);
  XTestDriver input(server.display());
  const TogetherCase cases[] = {
      {"Control-S", {1, 59}, {"Control_L"}, "s"},
      {"Control-K", {40, 59}, {"Control_L"}, "k"},
      {"Control-P", {35, 59}, {"Control_L"}, "p"},
      {"right Control-S", {1, 59}, {"Control_R"}, "s"},
      {"Shift-Alt-F5", {56, 58, 96}, {"Shift_L", "Alt_L"}, "F5"},
      {"Super-Print Screen", {55, 105}, {"Super_L"}, "Print"},
  };
  constexpr int kPresses = 200;
  for (const TogetherCase& c : cases) {
    SCOPED_TRACE(c.name);
    GlobalCapture::key_captureRegion = new KeyCombo();
    GlobalCapture::key_captureRegion->keys = c.codes;
    GlobalCapture::key_screenshot = new KeyCombo();
    GlobalCapture::key_screenshot->AddKey(GlobalCapture::key_captureRegion->SingleKey());
    {
      RecordingMonitor monitor;
      // A tick soon after each press finds the keys up and frees the latch; ticks this often
      // also fall between the modifier's and the key's events now and then.
      monitor.SetPeriod(2);
      monitor.SetMode(2);
      for (int press = 1; press <= kPresses; ++press) {
        // Every other press the modifiers lead by a fraction of a millisecond: a poll then often
        // falls between them and the key.
        input.tapTogether(c.modifiers, c.key, press % 2 ? 0 : 300);
        ASSERT_TRUE(runUntil([&] { return int(monitor.fired.size()) >= press; })) << press;
        ASSERT_TRUE(runUntil([&] { return !monitor.KeyWasDown; })) << press;
      }
      std::string others;
      for (size_t i = 0; i < monitor.fired.size(); ++i)
        if (monitor.fired[i] != 3) others += " " + std::to_string(monitor.fired[i]) + " at " + std::to_string(i);
      EXPECT_EQ(monitor.fired.size(), size_t(kPresses));
      EXPECT_EQ(others, "") << "actions other than the region shot";
    }
    delete GlobalCapture::key_captureRegion;
    GlobalCapture::key_captureRegion = nullptr;
    delete GlobalCapture::key_screenshot;
    GlobalCapture::key_screenshot = nullptr;
  }
  GlobalCapture::GlobalCache = cacheWas;
  Keyboard::SetCurrent(nullptr);
}
