#include "support/ProgramSession.h"

#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

// The two requests that come from outside the program, a click on its tray icon and a second
// launch, under openbox and trayer, in the states where the window they bring forward is a choice:
// a window in sight goes before a minimised one activated later, and during a region selection
// nothing happens at all, neither then nor once the selection has ended.
namespace {
const QString kBrowser = QStringLiteral("Preview");
const QString kTools = QStringLiteral("Vellicor Tools");
const QString kOverlay = QStringLiteral("Untitled");
// The about window's title is empty.
const QString kAbout;
// Another program's window, which the user clicks to work in.
const QString kOther = QStringLiteral("other program");
const QRect kOtherRect(0, 0, 260, 200);

enum class Road { TrayClick, SecondLaunch };
const char* name(Road road) { return road == Road::TrayClick ? "tray click" : "second launch"; }

class ReopenRun : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(s.startOnDesktop({{"FadeDelay", "9"}, {"PPFunction", "1"}, {"showcursor", "False"}}, true));
    s.input->createKeyWindow(kOtherRect, kOther);
    // Where the browser, centred, leaves it in sight.
    QProcess xdotool;
    xdotool.setProcessEnvironment(s.xdg.environment(s.x.display()));
    xdotool.start("xdotool", {"search", "--name", "^" + kOther + "$", "windowmove", "0", "0"});
    ASSERT_TRUE(xdotool.waitForFinished(10000));
    ASSERT_TRUE(VellicorProcess::waitFor([&] {
      const QRect other = s.input->windowGeometry(kOther);
      return !other.isNull() && other.right() < 300 && other.bottom() < 260;
    })) << "the other program's window did not move";
    // The browser, shown by a shot.
    ASSERT_TRUE(s.tapUntilLogged("F7", "HandleKeyPress: 2"));
    ASSERT_TRUE(inFront(kBrowser));
  }

  // The window is the window manager's normal client, on top of the others, active, and it holds
  // the keyboard focus.
  ::testing::AssertionResult inFront(const QString& title) {
    const bool front = VellicorProcess::waitFor([&] {
      const QStringList stacking = s.input->clientStacking();
      return s.input->wmState(title) == XTestDriver::WmState::Normal && s.input->isActive(title) &&
             !stacking.isEmpty() && stacking.last() == title && s.input->focusedWindowName() == title;
    });
    if (front) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "'" << title.toStdString() << "' is not in front: state "
                                         << int(s.input->wmState(title)) << ", stacking "
                                         << s.input->clientStacking().join(", ").toStdString() << ", focus "
                                         << s.input->focusedWindowName().toStdString();
  }

  // The other program's window takes the activation, as a click in it does.
  ::testing::AssertionResult workElsewhere() {
    // Where openbox placed it.
    const QRect other = s.input->windowGeometry(kOther);
    if (other.isNull()) return ::testing::AssertionFailure() << "the other program's window is gone";
    s.input->click(other.center().x(), other.center().y());
    if (VellicorProcess::waitFor([&] { return s.input->isActive(kOther); })) return ::testing::AssertionSuccess();
    const QRect browser = s.input->windowFrameGeometry(kBrowser);
    return ::testing::AssertionFailure() << "a click in the other program's window at " << other.x() << ", " << other.y()
                                         << " did not activate it; the browser's frame at " << browser.x() << ", " << browser.y() << " ("
                                         << browser.width() << " x " << browser.height() << "); stacking "
                                         << s.input->clientStacking().join(", ").toStdString();
  }

  // Minimised as a task bar asks, and still so once the program and openbox have handled all that
  // came before (an activation the program still had to send would restore it).
  ::testing::AssertionResult minimise(const QString& title) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      if (!s.input->iconify(title)) return ::testing::AssertionFailure() << "no window to minimise";
      if (!VellicorProcess::waitFor([&] { return s.input->wmState(title) == XTestDriver::WmState::Iconic; }, 5000))
        continue;
      if (!s.input->settle(title)) return ::testing::AssertionFailure() << "the program or openbox did not answer";
      if (s.input->wmState(title) == XTestDriver::WmState::Iconic) return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "it was not minimised";
  }

  // Sends the request by that road and waits until the program has handled it, and openbox what the
  // program asked of it then (the browser is one of its clients throughout).
  ::testing::AssertionResult request(Road road) {
    if (road == Road::TrayClick) {
      const QRect icon = s.tray->icon(QStringLiteral("vellicor"));
      if (icon.isNull()) return ::testing::AssertionFailure() << "no tray icon";
      s.input->click(icon.center().x(), icon.center().y());
    } else {
      VellicorProcess later(s.xdg, s.x.display());
      if (!later.start()) return ::testing::AssertionFailure() << "the second launch did not start";
      if (!later.waitForExit(VellicorProcess::kStartLimitMs))
        return ::testing::AssertionFailure() << "the second launch runs beside the first";
      if (later.exitCode() != 0) return ::testing::AssertionFailure() << "the second launch ended with " << later.exitCode();
      if (!s.settleRequests()) return ::testing::AssertionFailure() << "the running copy did not read its requests";
    }
    if (!s.input->settle(kBrowser)) return ::testing::AssertionFailure() << "the program or openbox did not answer";
    return ::testing::AssertionSuccess();
  }

  ProgramSession s;
};
}  // namespace

// The about window, opened after the browser, is minimised while the browser stays in sight behind
// another program's window: the browser comes forward, and the about window stays minimised.
TEST_F(ReopenRun, AWindowInSightComesForwardBeforeAMinimisedOneActivatedLater) {
  // Window > About: Up makes Window, the menu's last, current whether the menu opened with none or
  // with its first under the pointer.
  const QList<const char*> about = {"Up", "Right", "Return"};
  for (Road road : {Road::TrayClick, Road::SecondLaunch}) {
    SCOPED_TRACE(name(road));
    // Opened (or restored) from the tray menu, it is the window of ours activated last.
    ASSERT_TRUE(s.walkTrayMenu(about, [&] {
      return s.input->wmState(kAbout) == XTestDriver::WmState::Normal && s.input->isActive(kAbout);
    })) << "no about window";
    ASSERT_TRUE(workElsewhere());
    ASSERT_TRUE(minimise(kAbout));
    ASSERT_EQ(s.input->wmState(kBrowser), XTestDriver::WmState::Normal);
    ASSERT_FALSE(s.input->isActive(kBrowser));

    ASSERT_TRUE(request(road));
    EXPECT_TRUE(inFront(kBrowser)) << "the window in sight did not come forward";
    EXPECT_EQ(s.input->wmState(kAbout), XTestDriver::WmState::Iconic) << "the minimised window came back";
    EXPECT_TRUE(s.input->windowGeometry(kTools).isNull()) << "the tools window showed";
  }
}

// A tray click or a second launch while a region selection holds the screen changes nothing: no
// window of ours comes forward or back from the minimised state, no tools window shows, the overlay
// stays and keeps the keyboard (Escape reaches it), and the request is not kept for later.
TEST_F(ReopenRun, NothingHappensDuringARegionSelection) {
  enum class Browser { InSight, Minimised };
  for (Browser browser : {Browser::InSight, Browser::Minimised}) {
    SCOPED_TRACE(browser == Browser::InSight ? "the browser in sight" : "the browser minimised");
    for (Road road : {Road::TrayClick, Road::SecondLaunch}) {
      SCOPED_TRACE(name(road));
      // Back in sight from the tools window's preview area, once the last round is over.
      if (s.input->wmState(kBrowser) != XTestDriver::WmState::Normal) {
        const QRect tools = s.openToolsWindow();
        ASSERT_FALSE(tools.isNull()) << "no tools window";
        s.input->click(tools.left() + 180 + 70, tools.top() + 145 + 10);
        ASSERT_TRUE(inFront(kBrowser));
      }
      ASSERT_TRUE(workElsewhere());
      if (browser == Browser::Minimised) {
        ASSERT_TRUE(minimise(kBrowser));
      }
      const int closed = s.countLog(" -- SuperSelection.Close()");
      s.input->moveTo(5, 5);
      ASSERT_TRUE(s.tapUntilLogged("F6", "HandleKeyPress: 3"));
      ASSERT_TRUE(s.waitForOverlay()) << "no region overlay";
      // The region key brings the program forward before the overlay takes the keyboard: the
      // browser in sight comes to the top. That is what the request must leave as it is.
      ASSERT_TRUE(s.input->settle(kBrowser));
      const XTestDriver::WmState state = s.input->wmState(kBrowser);
      const QStringList stacking = s.input->clientStacking();
      ASSERT_FALSE(s.input->isActive(kBrowser));
      // On the screen, the magnifier panel over the overlay, over everything else.
      QStringList screen;
      ASSERT_TRUE(VellicorProcess::waitFor([&] {
        screen = s.input->stackingOrder();
        return screen.endsWith(QStringLiteral("Sample")) && screen.lastIndexOf(QStringLiteral("Sample")) > screen.lastIndexOf(kOverlay);
      })) << "the magnifier panel is not over the overlay: " << screen.join(", ").toStdString();

      ASSERT_TRUE(request(road));
      EXPECT_EQ(s.input->wmState(kBrowser), state) << "the browser changed its state";
      EXPECT_FALSE(s.input->isActive(kBrowser)) << "the browser was activated behind the overlay";
      EXPECT_EQ(s.input->clientStacking().join(", ").toStdString(), stacking.join(", ").toStdString())
          << "a window was raised behind the overlay";
      EXPECT_EQ(s.input->stackingOrder().join(", ").toStdString(), screen.join(", ").toStdString())
          << "the windows on the screen were restacked";
      EXPECT_TRUE(s.input->windowGeometry(kTools).isNull()) << "the tools window showed";
      EXPECT_FALSE(s.input->windowGeometry(kOverlay).isNull()) << "the overlay went";
      EXPECT_EQ(s.countLog(" -- SuperSelection.Close()"), closed) << "the selection ended";
      EXPECT_TRUE(s.input->keyboardGrabbedByOther()) << "the overlay let go of the keyboard";

      // The keys are still the overlay's: Escape ends the selection.
      s.input->tap("Escape");
      ASSERT_TRUE(s.waitForLog(" -- SuperSelection.Close()", closed + 1)) << "Escape did not reach the overlay";
      ASSERT_TRUE(s.waitForNoWindow(kOverlay));
      // Nothing comes of the request afterwards either (the browser in sight, activated before the
      // overlay took the keyboard, has the keyboard back now).
      ASSERT_TRUE(s.input->settle(kBrowser));
      EXPECT_EQ(s.input->wmState(kBrowser), state) << "the request acted once the selection had ended";
      EXPECT_TRUE(s.input->windowGeometry(kTools).isNull()) << "the tools window showed after the selection";
      if (HasFatalFailure()) return;
    }
  }
}

// With the tools window open (run state 1) or the preferences window (run state 2), each the window
// of ours activated last, and the browser in sight too: while the user works in another program, a
// request brings that window forward, not the browser behind it, and leaves it open.
TEST_F(ReopenRun, ARequestWithTheToolsOrPreferencesWindowOpenBringsThatWindowForward) {
  const struct {
    const char* what;
    QString window;
  } states[] = {{"the tools window open", kTools}, {"the preferences window open", QStringLiteral("Preferences")}};
  for (const auto& state : states) {
    SCOPED_TRACE(state.what);
    for (Road road : {Road::TrayClick, Road::SecondLaunch}) {
      SCOPED_TRACE(name(road));
      if (state.window == kTools) {
        ASSERT_FALSE(s.openToolsWindow().isNull()) << "no tools window";
        // A tools window that loses the activation within its first second closes itself.
        QThread::msleep(1100);
      } else if (s.input->windowGeometry(state.window).isNull()) {
        // The tools window's preferences area.
        const QRect tools = s.openToolsWindow();
        ASSERT_FALSE(tools.isNull()) << "no tools window";
        s.input->click(tools.left() + 180 + 70, tools.top() + 183 + 10);
        ASSERT_FALSE(s.waitForWindow(state.window).isNull()) << "no preferences window";
      }
      ASSERT_TRUE(inFront(state.window));
      ASSERT_TRUE(workElsewhere());
      ASSERT_FALSE(s.input->windowGeometry(state.window).isNull()) << "the window closed when it lost the activation";
      ASSERT_EQ(s.input->wmState(kBrowser), XTestDriver::WmState::Normal);

      ASSERT_TRUE(request(road));
      EXPECT_TRUE(inFront(state.window)) << "the window activated last did not come forward";
      EXPECT_FALSE(s.input->isActive(kBrowser));
      if (state.window == kTools) {
        // Closed for the next round, by Escape: it holds the keys.
        s.input->tap("Escape");
        ASSERT_TRUE(s.waitForNoWindow(kTools)) << "Escape did not reach the tools window";
      }
    }
  }
}
