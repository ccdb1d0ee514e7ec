#include "support/ProgramSession.h"

#include <QThread>

#include <functional>

#include <gtest/gtest.h>

// A window of ours the user minimised comes back when a command shows it: under openbox it leaves
// the iconic state and is the active window on top of the others, each time, however it was
// minimised (the program's Ctrl+M, or an ICCCM request as a task bar makes).
namespace {
const QString kBrowser = QStringLiteral("Preview");
const QString kTools = QStringLiteral("Vellicor Tools");
const QString kPreferences = QStringLiteral("Preferences");
const QString kSetup = QStringLiteral("Movie Capture");
// The about window's title is empty.
const QString kAbout = QString();

// How a row puts its window away: minimised by the program's Ctrl+M or by an ICCCM request, or
// not minimised at all, only covered by the window the command activates first.
enum class Away { CtrlM, Iconify, Behind };
using Command = std::function<void(ProgramSession&)>;

// Walks the tray icon's menu by keys, as a user does, until the command has shown its window.
Command trayMenu(QList<const char*> keys, const QString& window) {
  return [keys, window](ProgramSession& s) {
    ASSERT_TRUE(s.walkTrayMenu(keys, [&] {
      return s.input->wmState(window) == XTestDriver::WmState::Normal && s.input->isActive(window);
    })) << "the menu showed no window";
    ASSERT_TRUE(s.waitForTrayMenuClosed()) << "the menu stayed open";
  };
}
// The menus are File, Edit and Window; Window holds About, Tools Window and Show Image Browser.
// The menu opens with no item current, or with File, the first, under the pointer that opened
// it: Up makes Window, the last, current either way (it wraps round). A submenu opens on its
// first enabled item, and Up from there wraps round to its last (End moves nothing in a menu
// that does not scroll).
const QList<const char*> kWindowMenu = {"Up", "Right"};
// Edit's last item, Preferences.
const QList<const char*> kEditPreferences = {"Up", "Up", "Right", "Up", "Return"};

Command hotKey(const char* key, const char* logged) {
  return [key, logged](ProgramSession& s) { ASSERT_TRUE(s.tapUntilLogged(key, logged)); };
}

// One command after the other.
Command then(Command first, Command second) {
  return [first, second](ProgramSession& s) {
    first(s);
    if (!::testing::Test::HasFatalFailure()) second(s);
  };
}

// Shows the tools window by its key and clicks one of its areas (the default theme's centre of
// that area, from the window's top-left corner).
Command toolsArea(QPoint centre) {
  return [centre](ProgramSession& s) {
    const QRect tools = s.openToolsWindow();
    ASSERT_FALSE(tools.isNull()) << "no tools window";
    s.input->click(tools.left() + centre.x(), tools.top() + centre.y());
    ASSERT_TRUE(s.waitForNoWindow(kTools));
  };
}

class MinimisedWindowsRun : public ::testing::Test {
protected:
  // The program under openbox, with a tray for its icon's menu. The tools window stays open
  // through a row; a new shot shows the browser.
  void start(bool withTray = true) {
    s.startOnDesktop({{"FadeDelay", "9"}, {"PPFunction", "1"}, {"showcursor", "False"}}, withTray);
  }

  // The window is mapped as the window manager's normal client, active and on top of the others.
  ::testing::AssertionResult waitInFront(const QString& title) {
    const auto inFront = [&] {
      const QStringList stacking = s.input->clientStacking();
      return s.input->wmState(title) == XTestDriver::WmState::Normal && s.input->isActive(title) &&
             !stacking.isEmpty() && stacking.last() == title;
    };
    const bool front = VellicorProcess::waitFor(inFront);
    if (front) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "state " << int(s.input->wmState(title)) << ", stacking "
                                         << s.input->clientStacking().join(", ").toStdString();
  }

  ::testing::AssertionResult putAway(const QString& title, Away how) {
    if (how == Away::Behind) return ::testing::AssertionSuccess();
    if (how == Away::CtrlM) {
      // The command acts on the window the user activated last.
      s.input->keyDown("Control_L");
      s.input->tap("m");
      s.input->keyUp("Control_L");
      if (!VellicorProcess::waitFor([&] { return s.input->wmState(title) == XTestDriver::WmState::Iconic; }))
        return ::testing::AssertionFailure() << "it was not minimised";
      // The program has handled the window's unmap and the focus it lost; the next command comes
      // after that, as a user's does.
      if (!s.input->settle(title)) return ::testing::AssertionFailure() << "the program or openbox did not answer";
      return ::testing::AssertionSuccess();
    }
    // The request comes from outside the program, which may still have the activation to send
    // that it held back until the window was mapped again; coming after the request, that
    // restores the window at once. So the request is made again while the window does not stay
    // minimised once the program and openbox have handled all before it (the program's own
    // Ctrl+M comes after that activation, as its events come in order).
    for (int attempt = 0; attempt < 3; ++attempt) {
      if (!s.input->iconify(title)) return ::testing::AssertionFailure() << "no such window to iconify";
      if (!VellicorProcess::waitFor([&] { return s.input->wmState(title) == XTestDriver::WmState::Iconic; }, 5000))
        continue;
      if (!s.input->settle(title)) return ::testing::AssertionFailure() << "the program or openbox did not answer";
      if (s.input->wmState(title) == XTestDriver::WmState::Iconic) return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "it was not minimised";
  }

  // The tools window closes itself once its delay (at most 9 s) has passed since the mouse or an
  // activation last kept it, minimised or not; a loaded machine may take that long over a round.
  // So the mouse passes over it before each round, which starts the count again.
  ::testing::AssertionResult keepToolsOpen() {
    const QRect tools = s.input->windowGeometry(kTools);
    if (tools.isNull())
      return ::testing::AssertionFailure() << "no tools window to keep; the log ends:\n" << s.log().right(1500).constData();
    // The mouse going in or out is logged; from off the window (the last row's click may have
    // left it inside) to a point inside the theme's shape (the window's middle may be cut out).
    const int kept = s.countLog("Calling KeepAlive()");
    s.input->moveTo(5, 5);
    s.input->moveTo(tools.left() + 40, tools.top() + 140);
    const bool entered = s.waitForLog("Calling KeepAlive()", kept + 1);
    s.input->moveTo(5, 5);
    if (entered) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the mouse over the tools window did not keep it";
  }

  struct Row {
    const char* what;
    QString window;
    Away how;
    Command command;
  };

  // The command opens the window; then, twice, the window is put away and the command brings it
  // back in front. It is closed at the end.
  void check(const Row& row) {
    SCOPED_TRACE(row.what);
    row.command(s);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(waitInFront(row.window)) << "the command did not show the window";
    // A tools window that loses the focus within its first second closes itself.
    if (row.window == kTools) QThread::msleep(1100);
    for (int round = 1; round <= 2; ++round) {
      SCOPED_TRACE(round);
      if (row.window == kTools) {
        ASSERT_TRUE(keepToolsOpen());
      }
      ASSERT_TRUE(putAway(row.window, row.how));
      row.command(s);
      if (HasFatalFailure()) return;
      EXPECT_TRUE(waitInFront(row.window)) << "the window did not come back in front; the log ends:\n"
                                           << s.log().right(1200).constData();
    }
    ASSERT_TRUE(s.input->closeWindow(row.window));
    // Gone from the window manager's clients (the about window's empty name is no title to look for).
    ASSERT_TRUE(VellicorProcess::waitFor(
        [&] { return s.input->wmState(row.window) == XTestDriver::WmState::Missing; }, 5000));
  }

  ProgramSession s;
};
}  // namespace

TEST_F(MinimisedWindowsRun, EveryCommandThatShowsAWindowRestoresItAndBringsItToTheFront) {
  ASSERT_NO_FATAL_FAILURE(start());
  const Row rows[] = {
      {"browser, Window > Show Image Browser", kBrowser, Away::CtrlM,
       trayMenu(kWindowMenu + QList<const char*>{"Down", "Down", "Return"}, kBrowser)},
      {"browser, a new shot", kBrowser, Away::Iconify, hotKey("F7", "HandleKeyPress: 2")},
      {"browser, the tools window's preview area", kBrowser, Away::CtrlM, toolsArea({180 + 70, 145 + 10})},
      // The about window, activated since the browser was minimised, stays open behind it.
      {"browser, a new shot while the about window is active", kBrowser, Away::CtrlM,
       then(trayMenu(kWindowMenu + QList<const char*>{"Return"}, kAbout), hotKey("F7", "HandleKeyPress: 2"))},
      {"browser behind the about window, a new shot", kBrowser, Away::Behind,
       then(trayMenu(kWindowMenu + QList<const char*>{"Return"}, kAbout), hotKey("F7", "HandleKeyPress: 2"))},
      {"about window, Window > About", kAbout, Away::CtrlM, trayMenu(kWindowMenu + QList<const char*>{"Return"}, kAbout)},
      {"about window, the tools window's about area", kAbout, Away::Iconify, toolsArea({20 + 70, 145 + 10})},
      {"tools window, F8", kTools, Away::CtrlM, hotKey("F8", "HandleKeyPress: 1")},
      {"tools window, Window > Tools Window", kTools, Away::Iconify,
       trayMenu(kWindowMenu + QList<const char*>{"Down", "Return"}, kTools)},
      {"movie set-up window, the tools window's movie area", kSetup, Away::CtrlM,
       toolsArea({340 + 70, 14 + 57})},
      // Last: while it is open the hot keys rest.
      {"preferences, Edit > Preferences", kPreferences, Away::CtrlM,
       trayMenu(kEditPreferences, kPreferences)},
      {"preferences, Edit > Preferences after an iconify request", kPreferences, Away::Iconify,
       trayMenu(kEditPreferences, kPreferences)},
  };
  for (const Row& row : rows) {
    check(row);
    if (HasFatalFailure()) return;
  }
}

// With two monitors the full-screen key opens the screen chooser, and brings it back.
TEST_F(MinimisedWindowsRun, TheScreenChooserComesBackOnTheFullScreenKey) {
  s.input->setMonitors({QRect(0, 0, 640, 1024), QRect(640, 0, 640, 1024)});
  ASSERT_NO_FATAL_FAILURE(start(false));
  check({"screen chooser, F7", QStringLiteral("Capture Screens"), Away::CtrlM, hotKey("F7", "HandleKeyPress: 2")});
  check({"screen chooser, F7 after an iconify request", QStringLiteral("Capture Screens"), Away::Iconify,
         hotKey("F7", "HandleKeyPress: 2")});
}
