// The focus a user can see and follow, in every window of the program, on the offscreen platform
// under the Fusion style (the style of a desktop without its own): Tab goes through each window's
// controls and the one holding the keyboard must look different from itself without it, told by
// its pixels; radio groups take the focus on their chosen button from either side.
#include "browser/wAskDelete.h"
#include "browser/wPicExporter.h"
#include "browser/wPicProperties.h"
#include "capture/GlobalCapture.h"
#include "hotkeys/ThemeFixtures.h"
#include "hotkeys/Themes.h"
#include "movie/wMovieDisplay.h"
#include "movie/wMovieSetup.h"
#include "platform/Screens.h"
#include "platform/dialogs/MessageBoxes.h"
#include "platform/dialogs/MessageWindow.h"
#include "platform/dialogs/RadioGroupFocus.h"
#include "platform/dialogs/VisibleFocus.h"
#include "prefs/CrashReporter.h"
#include "prefs/wAskQuit.h"
#include "prefs/wPreferences.h"
#include "prefs/wSplash.h"
#include "shell/PreferenceManager.h"
#include "shell/Rect.h"
#include "shell/RunTools.h"
#include "support/FakeKeyboard.h"
#include "support/FakeScreens.h"
#include "support/FocusRound.h"
#include "support/TempXdg.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QToolBar>

#include <functional>
#include <gtest/gtest.h>

using namespace ThemeFixtures;

namespace {
const QRect kMain(0, 0, 1000, 700);

class WindowFocus : public ::testing::Test {
protected:
  void SetUp() override {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    VisibleFocus::Install();
    xdg.applyToThisProcess();
    PreferenceManager::Reset();
    PreferenceManager::RestoreDefaultPrefs();
    Screens::SetCurrent(&screens);
    Keyboard::SetCurrent(&keyboard);
    MessageBoxes::SetHandler([](const QString&) {});
    const QString bundle = xdg.root() + "/bundle/Themes";
    makeTheme(bundle, "Ice", QString(), "ThemeCopyright = \"Ice rights\";\n");
    makeTheme(bundle, "Triangles", QString(), "ThemeCopyright = \"Triangle rights\";\n");
    Themes::SetBundleThemesFolder(bundle);
    PreferenceManager::SetPref("theme", QByteArray("Ice"));
    Themes::LoadThemes();
    RunTools::SetAppState(0);
  }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets()) w->close();
    QTest::qWait(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The rest of this program's tests see the toolkit's own look and radio groups.
    delete qApp->findChild<RadioGroupFocus*>();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    GlobalCapture::ReleaseGlobalCache();
    Themes::SetBundleThemesFolder(QString());
    MessageBoxes::SetHandler({});
    Keyboard::SetCurrent(nullptr);
    Screens::SetCurrent(nullptr);
    PreferenceManager::Reset();
    RunTools::SetAppState(0);
  }

  static QWidget* shown(QWidget* w) {
    w->show();
    w->raise();
    w->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(w)) << qPrintable(FocusName(w));
    return w;
  }

  TempXdg xdg;
  FakeScreens screens{{kMain}};
  FakeKeyboard keyboard;
};

struct WindowCase {
  const char* window;
  std::function<QWidget*()> open;
  QStringList mustVisit;  // controls Tab has to reach (each then checked)
};

QWidget* movieSetupWithRegion() {
  PreferenceManager::SetPref(QStringLiteral("movieregion"), Rect(10, 10, 200, 100).Serialize());
  return wMovieSetup();
}

TEST_F(WindowFocus, EveryControlHoldingTheKeyboardShowsIt) {
  const WindowCase cases[] = {
      // Start is the default button: focused, it must still look unlike its unfocused self.
      {"Movie Capture", movieSetupWithRegion, {"RadioButton1", "EditField1", "PopupMenu1", "CheckBox1", "PushButton3", "PushButton1"}},
      {"Finished Movie", [] { return static_cast<QWidget*>(wMovieDisplay()); }, {"PushButton6", "PushButton5", "PushButton4"}},
      {"Save Multiple Images", [] { return static_cast<QWidget*>(wPicExporter()); },
       {"EditField1", "PopupMenu1", "PushButton1", "PushButton2", "PushButton3"}},
      {"Picture Settings", [] { return static_cast<QWidget*>(wPicProperties()); },
       {"CheckBox1", "EditField2", "CheckBox2", "PopupMenu1", "EditField3", "PushButton2", "PushButton1"}},
      {"Delete Images", [] { return static_cast<QWidget*>(new wAskDelete()); }, {"CheckBox1", "PushButton2", "PushButton1"}},
      {"Quit prompt", [] { return static_cast<QWidget*>(wAskQuit()); }, {"CheckBox1", "PushButton2", "PushButton1"}},
      {"Report Crash", [] { return static_cast<QWidget*>(CrashReporter()); }, {"EditField1", "PushButton2", "PushButton1"}},
      {"First Run", [] { return static_cast<QWidget*>(wSplash()); }, {"CheckBox1", "PushButton1"}},
      {"Message", [] { return static_cast<QWidget*>(new MessageWindow(QStringLiteral("A message."))); }, {}},
  };
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.window);
    PreferenceManager::SetPref(QStringLiteral("movieregion"), QByteArray());
    QPointer<QWidget> window = shown(c.open());
    const QStringList visited = TabRound(window, QLatin1String(c.window));
    for (const QString& control : c.mustVisit) EXPECT_TRUE(visited.contains(control)) << qPrintable(control);
    if (window) window->close();
    delete window.data();
  }
}

// Each page of the preferences window: the toolbar's buttons and the page's controls, the theme
// list too.
TEST_F(WindowFocus, EveryPreferencesPageShowsTheControlHoldingTheKeyboard) {
  const struct {
    const char* page;
    QStringList mustVisit;
  } pages[] = {
      {"Keys", {"EditField1", "EditField2", "EditField4", "EditField6", "PushButton8"}},
      {"Settings", {"CheckBox3", "CheckBox5", "CheckBox6", "CheckBox7"}},
      {"PostProcessing", {"PPOption", "CheckBox8", "CheckBox9"}},
      {"Pictures", {"CheckBox2", "PopupMenu1", "EditField3", "CheckBox1"}},
      {"Themes", {"ListBox2"}},
      {"Advanced", {"Slider1", "PushButton4", "PushButton1"}},
  };
  PreferenceManager::SetPref("watermarkUsed", true);
  QPointer<class wPreferences> w = wPreferences();
  shown(w);
  for (const auto& p : pages) {
    SCOPED_TRACE(p.page);
    w->SelectTab(QLatin1String(p.page));
    QTest::qWait(0);
    const QStringList visited = TabRound(w, QLatin1String(p.page));
    for (const QString& control : p.mustVisit) EXPECT_TRUE(visited.contains(control)) << qPrintable(control);
  }
  w->close();
}

// A radio group entered by Tab or by Shift+Tab gives the keyboard to its chosen button; the
// arrows move the choice and the focus together, and the group is entered at the new choice.
TEST_F(WindowFocus, RadioGroupsTakeTheFocusOnTheirChosenButton) {
  PreferenceManager::SetPref("PPFunction", int32_t(1));
  QPointer<class wPreferences> w = wPreferences();
  shown(w);
  w->SelectTab(QStringLiteral("PostProcessing"));
  QWidget* after = w->CheckBox8;
  QWidget* before = w->PrefsToolbar1->widgetForAction(w->PrefsToolbar1->findChild<QAction*>(QStringLiteral("Advanced")));
  ASSERT_TRUE(before);
  const auto enter = [&](bool forward) {
    QWidget* from = forward ? before : after;
    from->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    QTest::keyClick(from, forward ? Qt::Key_Tab : Qt::Key_Backtab, forward ? Qt::NoModifier : Qt::ShiftModifier);
    return QApplication::focusWidget();
  };
  for (bool forward : {true, false}) {
    SCOPED_TRACE(forward ? "Tab" : "Shift+Tab");
    EXPECT_EQ(enter(forward), w->PPOption[1]);
  }
  // Down from the chosen "Show Preview Window" chooses "Print Image"; out and back in by either key.
  enter(true);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  EXPECT_TRUE(w->PPOption[2]->isChecked());
  EXPECT_EQ(PreferenceManager::GetPref(QStringLiteral("PPFunction")).toInt(), 2);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(w->CheckBox8)) << "Tab leaves the group";
  for (bool forward : {true, false}) {
    SCOPED_TRACE(forward ? "Tab after the change" : "Shift+Tab after the change");
    EXPECT_EQ(enter(forward), w->PPOption[2]);
  }
  // A choice made by a click, then the program's own: the stop follows.
  w->PPOption[0]->click();
  EXPECT_EQ(enter(false), w->PPOption[0]);
  w->PPOption[3]->setChecked(true);
  EXPECT_EQ(enter(true), w->PPOption[3]);
  w->close();

  // Movie Capture's memory or disk, chosen "disk".
  PreferenceManager::SetPref(QStringLiteral("movieregion"), Rect(10, 10, 200, 100).Serialize());
  QPointer<class wMovieSetup> m = wMovieSetup();
  shown(m);
  m->RadioButton2->setChecked(true);
  QWidget* field = m->findChild<QWidget*>(QStringLiteral("EditField1"));
  ASSERT_TRUE(field);
  field->setFocus(Qt::BacktabFocusReason);
  QTest::keyClick(field, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), m->RadioButton2) << "Shift+Tab from the rate";
  // Round the window forward from the rate to the group again.
  field->setFocus(Qt::TabFocusReason);
  for (int i = 0; i < 12 && QApplication::focusWidget() != m->RadioButton1 &&
                  QApplication::focusWidget() != m->RadioButton2;
       ++i)
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), m->RadioButton2) << "Tab round the window";
  m->close();
}
}  // namespace
