// The movie set-up window of the real program under openbox is off the screen before the screen
// is grabbed: the frozen picture of Select Region, and the first frame of a recording, show the
// desktop where it stood, however the button was pressed and on a loaded machine too.
#include "movie/FrameFile.h"
#include "platform/desktop/HeldFolder.h"
#include "shell/Rect.h"
#include "support/CpuLoad.h"
#include "support/MovieRunSteps.h"
#include "support/ProgramSession.h"

#include <QThread>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

using namespace MovieRunSteps;

namespace {
// The desktop: the server paints it wherever a window goes away.
constexpr unsigned kDesktop = 0x406080;
// Busy children beside the program on the loaded rows.
constexpr int kLoadChildren = 6;
// How long the window manager is kept without a turn once the button has been pressed.
constexpr int kStoppedMs = 600;

// The pixels of picture that are not the desktop's colour.
int notDesktop(const QImage& picture) {
  int count = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if ((picture.pixel(x, y) & 0xffffffu) != kDesktop) ++count;
  return count;
}

enum class Press { Return, Click, Space };
// What else runs beside the program: nothing, busy children, or a window manager that gets no
// turn for a while (only with keys: it holds back clicks on the windows it frames).
enum class Machine { Idle, Loaded, WindowManagerStopped };
struct Row {
  Press press;
  Machine machine;
};
std::string name(const Row& row) {
  const char* press = row.press == Press::Return ? "Return" : row.press == Press::Click ? "click" : "Space";
  const char* machine = row.machine == Machine::Idle     ? "idle"
                        : row.machine == Machine::Loaded ? "loaded"
                                                         : "window manager stopped";
  return std::string(press) + ", " + machine;
}

class MovieSetupGone : public ::testing::Test {
protected:
  void start(const QList<QPair<QByteArray, QByteArray>>& more = {}) {
    ASSERT_TRUE(s.startWindowManager()) << s.windowManager->errors().constData();
    const QList<QPair<QByteArray, QByteArray>> prefs{
        {"PPFunction", "0"}, {"showcursor", "False"}, {"MovieFollowMouse", "False"}, {"dimscreen", "False"}};
    s.setPrefs(prefs + more);
    ASSERT_TRUE(s.start()) << s.program->stderrText().constData();
    s.input->setRootBackground(kDesktop);
    s.input->moveTo(5, 5);
  }
  // Where the set-up window stands on the screen, its frame included, once it holds the keyboard.
  QRect setupShown() {
    if (s.waitForWindow(QStringLiteral("Movie Capture")).isNull()) return {};
    if (!s.waitForFocus(QStringLiteral("Movie Capture"))) return {};
    return s.input->windowFrameGeometry(QStringLiteral("Movie Capture"));
  }
  // Presses the set-up window's button at button (Return and Space press the one the keyboard
  // reaches), on the machine of the row. With the window manager stopped, it stays so until
  // grabbed() tells that the screen was grabbed, or for kStoppedMs; false when it was grabbed then,
  // with the set-up window's frame still on the screen.
  bool press(const Row& row, QPoint button, const std::function<bool()>& grabbed) {
    load.reset();
    if (row.machine == Machine::Loaded) load = std::make_unique<CpuLoad>(kLoadChildren);
    const QRect client = s.input->windowGeometry(QStringLiteral("Movie Capture"));
    const bool stopped = row.machine == Machine::WindowManagerStopped;
    if (stopped) s.windowManager->pause();
    if (row.press == Press::Return)
      s.input->tap("Return");
    else if (row.press == Press::Space)
      s.input->tap("space");
    else
      click(s, client, kSetupHeight, button);
    if (!stopped) return true;
    const bool early = VellicorProcess::waitFor(grabbed, kStoppedMs);
    s.windowManager->resume();
    return !early;
  }

  ProgramSession s;
  std::unique_ptr<CpuLoad> load;
};
}  // namespace

// Select Region many times in a row, by Return, by a click and by Space on the button the click
// left the focus on, on an idle and on a loaded machine: the frozen picture the overlay shows holds
// the desktop where the set-up window stood, and Escape brings the window back each time.
TEST_F(MovieSetupGone, SelectRegionFreezesTheScreenWithoutTheSetupWindow) {
  start();
  ASSERT_FALSE(openMovieSetup(s).isNull());
  QList<Row> rows;
  for (Press press : {Press::Return, Press::Click, Press::Space}) {
    for (int i = 0; i < 4; ++i) rows.append({press, Machine::Idle});
    for (int i = 0; i < 3; ++i) rows.append({press, Machine::Loaded});
    rows.append({press, press == Press::Click ? Machine::Loaded : Machine::WindowManagerStopped});
  }
  int number = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(++number) + ": " + name(row));
    const QRect stood = setupShown();
    ASSERT_FALSE(stood.isNull()) << "the set-up window did not come back";
    const bool waited = press(row, kSelectRegion, [&] { return !s.input->windowGeometry("Untitled").isNull(); });
    EXPECT_TRUE(waited) << "the screen was frozen with the set-up window's frame on it";
    ASSERT_TRUE(s.waitForOverlay()) << "no overlay";
    // The overlay has drawn its frozen picture once the corner handle of its empty selection shows.
    ASSERT_TRUE(VellicorProcess::waitFor(
        [&] { return s.input->grabRoot(QRect(1, 1, 1, 1)).pixel(0, 0) == qRgb(245, 245, 245); }, 5000))
        << "the overlay did not paint";
    EXPECT_EQ(notDesktop(s.input->grabRoot(stood)), 0) << "the frozen picture holds the set-up window";
    s.input->tap("Escape");
    ASSERT_TRUE(s.waitForNoWindow(QStringLiteral("Untitled")));
  }
  EXPECT_FALSE(setupShown().isNull()) << "the set-up window did not come back";
  load.reset();
  ASSERT_TRUE(s.quit());
}

// Start closes every window before the recording's first frame: a recording of a region over the
// place of the set-up window starts with the desktop, whether Start was clicked or pressed by Return.
TEST_F(MovieSetupGone, TheFirstFrameOfARecordingHoldsNoSetupWindow) {
  // Around the middle of the main screen, where the set-up window opens.
  const QRect region(300, 350, 680, 320);
  const Rect stored(region.left(), region.top(), region.width(), region.height());
  start({{"movieregion", stored.Serialize()}});
  const QString frames = s.xdg.supportFolder() + "/Movie Cache";
  const auto firstFrame = [&] { return FrameFile::Read(HeldFolder(frames), QStringLiteral("0000.pict")); };
  const Row rows[] = {{Press::Click, Machine::Idle},
                      {Press::Return, Machine::Idle},
                      {Press::Click, Machine::Loaded},
                      {Press::Return, Machine::Loaded},
                      {Press::Return, Machine::WindowManagerStopped}};
  for (const Row& row : rows) {
    SCOPED_TRACE(name(row));
    const int recordings = s.countLog(" -- FrameSeries.Constructor()");
    const QRect setup = openMovieSetup(s);
    ASSERT_FALSE(setup.isNull());
    ASSERT_TRUE(setup.intersects(region));
    // Frames on disk, where the test reads them.
    click(s, setup, kSetupHeight, kHarddrive);
    QThread::msleep(100);
    const bool waited = press(row, kStart, [&] { return !firstFrame().isNull(); });
    EXPECT_TRUE(waited) << "a frame was recorded with the set-up window's frame on the screen";
    ASSERT_TRUE(s.waitForLog(" -- FrameSeries.Constructor()", recordings + 1)) << "the recording did not start";
    QImage first;
    ASSERT_TRUE(VellicorProcess::waitFor([&] {
      first = firstFrame();
      return !first.isNull();
    })) << "no first frame";
    load.reset();
    EXPECT_EQ(first.size(), region.size());
    EXPECT_EQ(notDesktop(first), 0) << "the first frame holds the set-up window";
    s.input->tap("F8", 300);
    const QRect result = s.waitForWindow(QStringLiteral("Finished Movie"), 20000);
    ASSERT_FALSE(result.isNull());
    QThread::msleep(200);
    click(s, result, kResultHeight, kDelete);
    ASSERT_TRUE(s.waitForNoWindow(QStringLiteral("Finished Movie")));
    s.input->moveTo(5, 5);
  }
  ASSERT_TRUE(s.quit());
}
