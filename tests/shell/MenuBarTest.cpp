#include "prefs/wAbout.h"
#include "shell/App.h"
#include "shell/MenuBar1.h"
#include "shell/MenuWindow.h"
#include "shell/RunTools.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {
// A front window that serves the File and Edit items as the image browser does.
class BrowserLike : public QWidget, public MenuWindow {
public:
  bool selection = false;
  QStringList handled;
  void EnableMenuItems() override {
    FilePageSetup()->setEnabled(true);
    FileSave()->setEnabled(selection);
    EditCopy()->setEnabled(selection);
    FilePrint()->setEnabled(selection);
  }
  bool MenuHandler(const QString& name) override {
    handled << name;
    return false;
  }
};

QStringList enabledItems() {
  QStringList names;
  for (QMenu* menu : MenuBar1()->Menus())
    for (QAction* a : menu->actions())
      if (!a->isSeparator() && a->isEnabled()) names << a->objectName();
  names.sort();
  return names;
}

void closeAll() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isWindow()) w->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A window of the test's, shown and active; it goes when closed.
template <typename W>
W* openActive() {
  auto* window = new W;
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->show();
  window->activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(window));
  return window;
}

class MenuBarTest : public ::testing::Test {
protected:
  void SetUp() override {
    closeAll();
  }
  void TearDown() override {
    closeAll();
    RunTools::SetAppState(0);
  }
};
}  // namespace

TEST_F(MenuBarTest, EnablingFollowsWindowsFrontWindowAndSelection) {
  const QStringList always = {"AppleAboutVellicor", "ApplePreferences", "FileQuit", "FileShowCaptureWindow",
                              "FileShowPreviewWindow"};
  App app;  // installs the application's enabling rules

  struct Case {
    const char* what;
    bool browser;
    bool selection;
    QStringList extra;
  } cases[] = {
      {"no window", false, false, {}},
      {"about window", false, false, {"WindowCloseWindow", "WindowMinimizeWindow"}},
      {"browser, no selection", true, false, {"FilePageSetup", "WindowCloseWindow", "WindowMinimizeWindow"}},
      {"browser with a selection",
       true,
       true,
       {"EditCopy", "FilePageSetup", "FilePrint", "FileSave", "WindowCloseWindow", "WindowMinimizeWindow"}},
  };
  for (const Case& c : cases) {
    closeAll();
    if (QString(c.what) == "about window") wAbout()->Show();
    BrowserLike* browser = nullptr;
    if (c.browser) {
      browser = new BrowserLike;
      browser->setAttribute(Qt::WA_DeleteOnClose);
      browser->selection = c.selection;
      browser->show();
      browser->activateWindow();
    }
    MenuBar1()->Refresh();
    QStringList expected = always + c.extra;
    expected.sort();
    EXPECT_EQ(enabledItems().join(" "), expected.join(" ")) << c.what;
  }
}

TEST_F(MenuBarTest, CommandsGoToTheFrontWindowThenTheApplication) {
  auto* browser = new BrowserLike;
  browser->setAttribute(Qt::WA_DeleteOnClose);
  browser->selection = true;
  browser->show();
  browser->activateWindow();
  int appCalls = 0;
  MenuBar1()->SetHandler("EditCopy", [&] {
    ++appCalls;
    return false;
  });
  EXPECT_FALSE(MenuBar1()->Dispatch("EditCopy"));
  EXPECT_EQ(browser->handled, QStringList{"EditCopy"});
  EXPECT_EQ(appCalls, 1);
  // A disabled item does nothing, also through its shortcut.
  browser->selection = false;
  EXPECT_FALSE(MenuBar1()->Dispatch("EditCopy"));
  EXPECT_EQ(appCalls, 1);
  MenuBar1()->SetHandler("EditCopy", {});
}

TEST_F(MenuBarTest, ShortcutsAreControlKeys) {
  const struct {
    const char* item;
    const char* keys;
  } cases[] = {{"FileSave", "Ctrl+S"},         {"FilePrint", "Ctrl+P"},
               {"FileQuit", "Ctrl+Q"},         {"ApplePreferences", "Ctrl+,"},
               {"FileShowCaptureWindow", "Ctrl+1"}, {"WindowCloseWindow", "Ctrl+W"}};
  for (const auto& c : cases)
    EXPECT_EQ(MenuBar1()->Item(c.item)->shortcut(), QKeySequence(QString::fromLatin1(c.keys))) << c.item;
}

// The shortcuts act in any window of ours that is active, also one without a menu bar and with
// no menu bar anywhere.
TEST_F(MenuBarTest, ShortcutsWorkInAWindowWithoutAMenuBar) {
  MenuBar1();  // made at start-up, before any window
  auto* plain = openActive<BrowserLike>();
  plain->selection = true;
  ASSERT_TRUE(plain->findChildren<QMenuBar*>().isEmpty());
  QTest::keyClick(plain, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(plain->handled, QStringList{"EditCopy"});
}

namespace {
// Counts the refreshes that reach the front window's rules.
class CountingWindow : public BrowserLike {
public:
  int refreshes = 0;
  // Refreshes asked for again from inside the rules, as a rule that shows a window would.
  int nestedAsks = 0;
  void EnableMenuItems() override {
    ++refreshes;
    if (nestedAsks > 0) {
      --nestedAsks;
      MenuBar1()->Refresh();
    }
    BrowserLike::EnableMenuItems();
  }
};
}  // namespace

// Every key press passes the menus: one refresh for a key of an item, just before the toolkit looks
// it up, wherever in the window the focus is; none for any other key.
TEST_F(MenuBarTest, OnlyTheItemsKeysRefreshAndOncePerPress) {
  // The menus exist before any window, as at start-up; run alone, this test makes them first.
  MenuBar1();
  auto* window = openActive<CountingWindow>();
  auto* inner = new QWidget(new QWidget(window));
  inner->setFocusPolicy(Qt::StrongFocus);
  inner->parentWidget()->show();
  inner->setFocus();
  QCoreApplication::processEvents();
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int refreshes;
  } cases[] = {{Qt::Key_A, Qt::NoModifier, 0},      {Qt::Key_S, Qt::NoModifier, 0},
               {Qt::Key_A, Qt::ControlModifier, 0}, {Qt::Key_Control, Qt::ControlModifier, 0},
               {Qt::Key_S, Qt::ControlModifier, 1}, {Qt::Key_Comma, Qt::ControlModifier, 1},
               {Qt::Key_1, Qt::ControlModifier | Qt::KeypadModifier, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(QKeySequence(QKeyCombination(c.modifiers, c.key)).toString().toStdString());
    window->refreshes = 0;
    QTest::keyClick(inner, c.key, c.modifiers);
    EXPECT_EQ(window->refreshes, c.refreshes);
  }
}

// A refresh asked for from inside the rules starts no second one inside the first.
TEST_F(MenuBarTest, ARefreshInsideTheRulesStartsNoOther) {
  auto* window = openActive<CountingWindow>();
  window->selection = true;
  QCoreApplication::processEvents();
  window->refreshes = 0;
  window->nestedAsks = 3;
  MenuBar1()->Refresh();
  EXPECT_EQ(window->refreshes, 1);
  EXPECT_TRUE(FileSave()->isEnabled());
}
