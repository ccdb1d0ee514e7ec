// Return, Escape and Tab in the program's windows, on the offscreen platform.
#include "browser/wAskDelete.h"
#include "browser/wPicExporter.h"
#include "browser/wPicProperties.h"
#include "movie/wMovieDisplay.h"
#include "movie/wMovieSetup.h"
#include "platform/DialogKeys.h"
#include "platform/LayoutTabOrder.h"
#include "platform/Screens.h"
#include "prefs/CrashReporter.h"
#include "prefs/wAskQuit.h"
#include "prefs/wSplash.h"
#include "shell/PreferenceManager.h"
#include "shell/Rect.h"
#include "support/FakeScreens.h"
#include "support/TempXdg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {
// The one fake screen the windows open on.
const QRect kMain(0, 0, 1000, 700);

class WindowKeys : public ::testing::Test {
protected:
  // The fake screens are set before any window is made, so each window is placed against kMain
  // rather than the offscreen platform's screen.
  void SetUp() override {
    xdg.applyToThisProcess();
    PreferenceManager::Reset();
    PreferenceManager::RestoreDefaultPrefs();
    Screens::SetCurrent(&screens);
  }
  // Windows are closed, then their deferred deletions run, before the screens and preferences go
  // away, so no window outlives what it reads.
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets()) w->close();
    QTest::qWait(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Screens::SetCurrent(nullptr);
    PreferenceManager::Reset();
  }

  // A region on the screen, so that the movie set-up window opens with Start enabled.
  static void storeMovieRegion() {
    PreferenceManager::SetPref(QStringLiteral("movieregion"), Rect(10, 10, 200, 100).Serialize());
  }

  // A window that fails to activate is reported by name but still returned, so the case goes on
  // and fails on its own checks.
  static QWidget* shown(QWidget* w) {
    w->show();
    w->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(w)) << qPrintable(w->objectName());
    return w;
  }

  // The buttons' own work is tested with each window; here a press is only written down.
  static void recordPresses(QWidget* window, QStringList& pressed) {
    // Only push buttons are rewired. All of their clicked connections are dropped, so a press
    // records its name instead of doing the window's work, such as closing it.
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
      if (!qobject_cast<QPushButton*>(b)) continue;
      QObject::disconnect(b, &QAbstractButton::clicked, nullptr, nullptr);
      // The button is the context object, so the recording goes away with the button; pressed must
      // outlive the window.
      QObject::connect(b, &QAbstractButton::clicked, b, [&pressed, b] { pressed << b->objectName(); });
    }
  }

  // A key as the user types it: to the control that has the focus, from where it travels up.
  static void type(QWidget* window, const char* focus, Qt::Key key) {
    // The control is looked up by object name; if it is missing, nothing is typed and the case
    // fails.
    QWidget* target = window->findChild<QWidget*>(QLatin1String(focus));
    EXPECT_TRUE(target) << focus;
    if (!target) return;
    // The focus is checked before the key goes out, so a key that went elsewhere is not mistaken
    // for a key the window ignored.
    target->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(QApplication::focusWidget(), target) << focus;
    QTest::keyClick(target, key);
  }

  // The controls Tab visits, from the first: what the window's focus chain holds, as the
  // toolkit's Tab walks it (shown, enabled controls that take Tab).
  static QStringList tabStops(QWidget* window, const char* first) {
    // The chain is walked from start until it comes back round. Controls of other windows, those
    // without Tab focus, hidden or disabled ones, and those handing focus to a proxy are skipped.
    QWidget* start = window->findChild<QWidget*>(QLatin1String(first));
    QStringList names;
    if (!start) return names;
    QWidget* w = start;
    int steps = 0;
    do {
      if (w->window() == window && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled() &&
          !w->focusProxy())
        names << w->objectName();
      w = w->nextInFocusChain();
    } while (w && w != start && ++steps < 1000);
    return names;
  }

  TempXdg xdg;
  FakeScreens screens{{kMain}};
};

struct KeyCase {
  const char* window;
  std::function<QWidget*()> open;
  const char* focus;
  Qt::Key key;
  // An empty string, not nullptr, since the test dereferences it.
  const char* pressed;  // "" when no button may be pressed
};

QWidget* movieSetup() { return wMovieSetup(); }
// The region is stored before the window is built, since each case clears it first.
QWidget* movieSetupWithRegion() {
  PreferenceManager::SetPref(QStringLiteral("movieregion"), Rect(10, 10, 200, 100).Serialize());
  return wMovieSetup();
}
QWidget* finishedMovie() { return wMovieDisplay(); }
// The second page (index 1) of PagePanel1, where the case expects no button to answer Return.
QWidget* finishedMovieSecondPage() {
  class wMovieDisplay* w = wMovieDisplay();
  w->PagePanel1->setCurrentIndex(1);
  return w;
}
QWidget* saveMultiple() { return wPicExporter(); }
QWidget* pictureSettings() { return wPicProperties(); }
QWidget* askDelete() { return new wAskDelete(); }
QWidget* askQuit() { return wAskQuit(); }
QWidget* crashReporter() { return CrashReporter(); }
QWidget* welcome() { return wSplash(); }

TEST_F(WindowKeys, ReturnAndEscapePressTheWindowsButtons) {
  const KeyCase cases[] = {
      // No region yet: Select Region is the enabled default button.
      {"Movie Capture", movieSetup, "EditField1", Qt::Key_Return, "PushButton3"},
      {"Movie Capture", movieSetup, "EditField1", Qt::Key_Enter, "PushButton3"},
      {"Movie Capture", movieSetupWithRegion, "EditField1", Qt::Key_Return, "PushButton1"},
      {"Movie Capture", movieSetupWithRegion, "CheckBox1", Qt::Key_Return, "PushButton1"},
      // No Cancel button there.
      {"Movie Capture", movieSetup, "EditField1", Qt::Key_Escape, ""},
      {"Finished Movie", finishedMovie, "PushButton6", Qt::Key_Return, "PushButton4"},
      // Save is on the first page only.
      {"Finished Movie", finishedMovieSecondPage, "PushButton2", Qt::Key_Return, ""},
      {"Save Multiple Images", saveMultiple, "EditField1", Qt::Key_Return, "PushButton2"},
      {"Save Multiple Images", saveMultiple, "PopupMenu1", Qt::Key_Return, "PushButton2"},
      {"Save Multiple Images", saveMultiple, "EditField1", Qt::Key_Escape, "PushButton3"},
      {"Picture Settings", pictureSettings, "EditField3", Qt::Key_Return, "PushButton1"},
      {"Picture Settings", pictureSettings, "CheckBox1", Qt::Key_Return, "PushButton1"},
      {"Picture Settings", pictureSettings, "EditField2", Qt::Key_Escape, "PushButton2"},
      {"Delete Images", askDelete, "CheckBox1", Qt::Key_Return, "PushButton1"},
      {"Delete Images", askDelete, "CheckBox1", Qt::Key_Escape, "PushButton2"},
      {"Quit prompt", askQuit, "CheckBox1", Qt::Key_Return, "PushButton1"},
      {"Quit prompt", askQuit, "CheckBox1", Qt::Key_Escape, "PushButton2"},
      {"Report Crash", crashReporter, "EditField1", Qt::Key_Escape, "PushButton2"},
      {"First Run", welcome, "CheckBox1", Qt::Key_Return, "PushButton1"},
      {"First Run", welcome, "CheckBox1", Qt::Key_Escape, "PushButton1"},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(std::string(c.window) + ", focus " + c.focus + ", key " +
                 QKeySequence(c.key).toString().toStdString());
    // Clears the region each time, so a case that stored one does not change the next case's
    // default button.
    PreferenceManager::SetPref(QStringLiteral("movieregion"), QByteArray());
    // A QPointer becomes null if the window deletes itself when closed, so the close and delete
    // below are skipped for a window already gone.
    QPointer<QWidget> window = shown(c.open());
    QStringList pressed;
    recordPresses(window, pressed);
    type(window, c.focus, c.key);
    // An empty pressed string expects no press at all.
    EXPECT_EQ(pressed, *c.pressed ? QStringList{QLatin1String(c.pressed)} : QStringList{});
    if (window) window->close();
    delete window.data();
  }
}

// Here the buttons keep their own work, so Escape runs the welcome window's own action, which must
// destroy the window within 2000 ms.
TEST_F(WindowKeys, EscapeClosesTheWelcomeWindow) {
  QPointer<QWidget> window = shown(wSplash());
  type(window, "CheckBox1", Qt::Key_Escape);
  EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 2000)) << "the welcome window stayed open";
}

// Only PushButton1's connections are replaced, and its clicks are counted: one Return must give
// exactly one click.
TEST_F(WindowKeys, ReturnInThePictureSettingsFieldSavesOnce) {
  QPointer<class wPicProperties> window = wPicProperties();
  shown(window);
  int saves = 0;
  QObject::disconnect(window->PushButton1, &QAbstractButton::clicked, nullptr, nullptr);
  QObject::connect(window->PushButton1, &QAbstractButton::clicked, [&] { ++saves; });
  type(window, "EditField2", Qt::Key_Return);
  EXPECT_EQ(saves, 1);
}

// A small window of the same make as the program's: a default and a cancel button, and the kinds
// of field that keep Return for themselves.
class KeyTaker : public QLineEdit {
public:
  using QLineEdit::QLineEdit;
  // Each key the field received, in order.
  QList<int> keys;

protected:
  // Every key is accepted, so none travels up to the window's default or cancel button.
  void keyPressEvent(QKeyEvent* e) override {
    keys << e->key();
    e->accept();
  }
};

TEST_F(WindowKeys, FieldsThatTakeReturnKeepIt) {
  QWidget window;
  window.setObjectName(QStringLiteral("window"));
  // A multi-line field: Return there starts a new line and must not press OK.
  auto* text = new QPlainTextEdit(&window);
  text->setObjectName(QStringLiteral("text"));
  auto* keyField = new KeyTaker(&window);
  keyField->setObjectName(QStringLiteral("keyField"));
  keyField->setGeometry(0, 100, 100, 20);
  auto* line = new QLineEdit(&window);
  line->setObjectName(QStringLiteral("line"));
  line->setGeometry(0, 130, 100, 20);
  auto* ok = new QPushButton(QStringLiteral("OK"), &window);
  ok->setObjectName(QStringLiteral("ok"));
  ok->setDefault(true);
  ok->setGeometry(100, 160, 60, 20);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), &window);
  cancel->setObjectName(QStringLiteral("cancel"));
  cancel->setGeometry(0, 160, 60, 20);
  // With the cancel button given, the cases show Return in a plain line field pressing the default
  // button and Escape pressing cancel.
  DialogKeys::Install(&window, cancel);
  shown(&window);
  QStringList pressed;
  // Recorded after the window is shown, on the buttons made above.
  recordPresses(&window, pressed);

  const struct {
    const char* focus;
    Qt::Key key;
    QStringList pressed;
  } cases[] = {
      {"text", Qt::Key_Return, {}},
      {"keyField", Qt::Key_Return, {}},
      {"keyField", Qt::Key_Escape, {}},
      {"line", Qt::Key_Return, {"ok"}},
      {"line", Qt::Key_Escape, {"cancel"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.focus) + " " + QKeySequence(c.key).toString().toStdString());
    pressed.clear();
    type(&window, c.focus, c.key);
    EXPECT_EQ(pressed, c.pressed);
  }
  // The Return typed in the first case.
  EXPECT_EQ(text->toPlainText(), QStringLiteral("\n")) << "Return starts a new line in a multi-line field";
  // Both the Return and the Escape reached the key field, and neither button was pressed.
  EXPECT_EQ(keyField->keys, (QList<int>{Qt::Key_Return, Qt::Key_Escape})) << "the key field sees its keys";

  // Shift-Return is no plain Return; a disabled default or cancel button answers nothing.
  pressed.clear();
  line->setFocus();
  QTest::keyClick(line, Qt::Key_Return, Qt::ShiftModifier);
  // Both buttons are disabled after the Shift-Return, so the next two keys find no button able to
  // answer.
  ok->setEnabled(false);
  cancel->setEnabled(false);
  QTest::keyClick(line, Qt::Key_Return);
  QTest::keyClick(line, Qt::Key_Escape);
  EXPECT_TRUE(pressed.isEmpty()) << qPrintable(pressed.join(' '));
}

TEST_F(WindowKeys, TabFollowsTheLayout) {
  // With a region stored, Start (PushButton1) is enabled, and so is among the stops that tabStops
  // keeps.
  storeMovieRegion();
  const struct {
    const char* window;
    std::function<QWidget*()> open;
    QStringList order;
  } cases[] = {
      // Memory and disk on the left, then the settings box row by row, then the buttons.
      {"Movie Capture", movieSetup,
       {"RadioButton1", "RadioButton2", "EditField1", "followmouse", "PopupMenu1", "CheckBox1", "PushButton3",
        "PushButton1"}},
      {"Finished Movie", finishedMovie, {"PushButton6", "PushButton5", "PushButton4"}},
      {"Save Multiple Images", saveMultiple, {"EditField1", "PopupMenu1", "PushButton1", "PushButton2", "PushButton3"}},
      {"Picture Settings", pictureSettings,
       {"CheckBox1", "EditField2", "CheckBox2", "PopupMenu1", "EditField3", "PushButton2", "PushButton1"}},
      {"Delete Images", askDelete, {"CheckBox1", "PushButton2", "PushButton1"}},
      {"Quit prompt", askQuit, {"CheckBox1", "PushButton2", "PushButton1"}},
      {"Report Crash", crashReporter, {"EditField1", "PushButton2", "PushButton1"}},
      {"First Run", welcome, {"CheckBox1", "PushButton1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.window);
    QPointer<QWidget> window = shown(c.open());
    // The walk starts at the first expected control, so stops can be compared from the front.
    QStringList stops = tabStops(window, qPrintable(c.order.first()));
    // Other controls of the window (a menu bar, a toolbar) may follow the last one of the list.
    EXPECT_EQ(stops.mid(0, c.order.size()), c.order);
    if (window) window->close();
    delete window.data();
  }
}
}  // namespace
