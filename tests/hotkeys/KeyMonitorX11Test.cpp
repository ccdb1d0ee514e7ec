#include "capture/GlobalCapture.h"
#include "hotkeys/KeyCombo.h"
#include "hotkeys/keymonitor.h"
#include "platform/x11/X11Keyboard.h"
#include "shell/RunTools.h"
#include "support/XTestDriver.h"
#include "support/XvfbServer.h"

#include <QTest>
#include <gtest/gtest.h>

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
