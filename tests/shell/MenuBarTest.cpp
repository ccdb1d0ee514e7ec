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
  auto* plain = new BrowserLike;
  plain->setAttribute(Qt::WA_DeleteOnClose);
  plain->selection = true;
  plain->show();
  plain->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(plain));
  ASSERT_TRUE(plain->findChildren<QMenuBar*>().isEmpty());
  QTest::keyClick(plain, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(plain->handled, QStringList{"EditCopy"});
}
