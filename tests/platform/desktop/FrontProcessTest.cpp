#include "support/X11HelperProcess.h"

#include "support/TempXdg.h"
#include "support/VellicorProcess.h"
#include "support/WindowManager.h"
#include "support/XTestDriver.h"
#include "support/XvfbServer.h"

#include <memory>

#include <gtest/gtest.h>

namespace {
const QString kTitle = QStringLiteral("Front Window");

class FrontProcessTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(server.ok());
    ASSERT_TRUE(openbox.start()) << openbox.errors().constData();
    // Started once the window manager runs, which then frames its window.
    helper = std::make_unique<X11HelperProcess>(server.display(), QStringList{"front-window"});
    ASSERT_EQ(helper->ReadLine(), "ready") << qPrintable(helper->Errors());
    ASSERT_TRUE(VellicorProcess::waitFor([&] { return inFront(); }, 10000));
  }

  bool inFront() {
    const QStringList stacking = x.clientStacking();
    return x.wmState(kTitle) == XTestDriver::WmState::Normal && x.isActive(kTitle) && !stacking.isEmpty() &&
           stacking.last() == kTitle;
  }

  XvfbServer server{640, 480};
  TempXdg xdg;
  WindowManager openbox{server.display(), xdg.environment(server.display())};
  XTestDriver x{server.display()};
  std::unique_ptr<X11HelperProcess> helper;
};
}  // namespace

// A show command for a window the window manager minimised a moment ago, while the toolkit has
// handled its unmap but not yet the state changes that tell it the window is minimised (a second
// launch's request read from the socket in between, on a loaded machine): the window still comes
// back, restored, active and on top.
TEST_F(FrontProcessTest, ShowsAWindowMinimisedBeforeTheToolkitKnowsIt) {
  // Twice: the first restore must leave nothing behind that spoils the next.
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    // The toolkit sends the activation it held back once it sees the restored window mapped; a
    // minimise ahead of that would be undone by it. A user's minimise comes long after.
    ASSERT_TRUE(x.settle(kTitle));
    ASSERT_TRUE(x.iconify(kTitle));
    ASSERT_TRUE(VellicorProcess::waitFor([&] { return x.wmState(kTitle) == XTestDriver::WmState::Iconic; }, 5000));
    helper->WriteLine("show");
    ASSERT_EQ(helper->ReadLine(), "shown");
    EXPECT_TRUE(VellicorProcess::waitFor([&] { return inFront(); }, 5000))
        << "state " << int(x.wmState(kTitle)) << ", stacking " << x.clientStacking().join(", ").toStdString();
  }
}

// Bringing the program forward leaves a window the user minimised where it is, also when the
// toolkit has not yet handled a single event of the minimise.
TEST_F(FrontProcessTest, ComingForwardLeavesAMinimisedWindowMinimised) {
  helper->WriteLine("freeze");
  ASSERT_EQ(helper->ReadLine(), "frozen");
  ASSERT_TRUE(x.iconify(kTitle));
  ASSERT_TRUE(VellicorProcess::waitFor([&] { return x.wmState(kTitle) == XTestDriver::WmState::Iconic; }, 5000));
  helper->WriteLine("forward");
  ASSERT_EQ(helper->ReadLine(), "forwarded");
  // The marker is the window manager's once it has handled what came before it.
  ASSERT_TRUE(VellicorProcess::waitFor(
      [&] { return x.wmState(QStringLiteral("Marker")) == XTestDriver::WmState::Normal; }, 5000));
  EXPECT_EQ(x.wmState(kTitle), XTestDriver::WmState::Iconic);
}
