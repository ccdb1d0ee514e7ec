#include "support/X11HelperProcess.h"

#include "support/TempXdg.h"
#include "support/VellicorProcess.h"
#include "support/WindowManager.h"
#include "support/XTestDriver.h"
#include "support/XvfbServer.h"

#include <gtest/gtest.h>

// A show command for a window the window manager minimised a moment ago, while the toolkit has
// handled its unmap but not yet the state changes that tell it the window is minimised (a second
// launch's request read from the socket in between, on a loaded machine): the window still comes
// back, restored, active and on top.
TEST(FrontProcess, ShowsAWindowMinimisedBeforeTheToolkitKnowsIt) {
  XvfbServer server(640, 480);
  ASSERT_TRUE(server.ok());
  TempXdg xdg;
  WindowManager openbox(server.display(), xdg.environment(server.display()));
  ASSERT_TRUE(openbox.start()) << openbox.errors().constData();
  XTestDriver x(server.display());
  const QString title = QStringLiteral("Front Window");

  X11HelperProcess helper(server.display(), {"front-window"});
  ASSERT_EQ(helper.ReadLine(), "ready") << qPrintable(helper.Errors());
  const auto inFront = [&] {
    const QStringList stacking = x.clientStacking();
    return x.wmState(title) == XTestDriver::WmState::Normal && x.isActive(title) && !stacking.isEmpty() &&
           stacking.last() == title;
  };
  ASSERT_TRUE(VellicorProcess::waitFor(inFront, 10000));

  // Twice: the first restore must leave nothing behind that spoils the next.
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(x.iconify(title));
    ASSERT_TRUE(VellicorProcess::waitFor([&] { return x.wmState(title) == XTestDriver::WmState::Iconic; }, 5000));
    helper.WriteLine("show");
    ASSERT_EQ(helper.ReadLine(), "shown");
    EXPECT_TRUE(VellicorProcess::waitFor(inFront, 5000))
        << "state " << int(x.wmState(title)) << ", stacking " << x.clientStacking().join(", ").toStdString();
  }
}
