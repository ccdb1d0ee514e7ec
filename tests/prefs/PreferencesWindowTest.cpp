/*
 * Drives the preferences window through all of its pages with real widgets and checks three
 * things: each control shows its stored preference, each change is written to the store at once,
 * and closing the window saves the store to its file. The fixture starts each test from a fresh
 * store in temporary folders and installs two themes, Ice and Triangles. It replaces message
 * boxes, the folder chooser, link opening and the file manager with recorders, so a test can
 * assert on exactly what would have been shown or opened. A fake keyboard reports which key codes
 * are held while QTest sends a key, and the hot-key fields read their combinations from it.
 * TraySwitch adds a program folder whose name holds shell-special characters, to test the tray
 * switch and its quit dialog.
 */
#include "capture/GlobalCapture.h"
#include "support/HangGuard.h"
#include "capture/ImageCache.h"
#include "hotkeys/KeyCombo.h"
#include "hotkeys/ThemeFixtures.h"
#include "hotkeys/Themes.h"
#include "support/FakeKeyboard.h"
#include "platform/desktop/FileManager.h"
#include "platform/dialogs/FolderChooser.h"
#include "platform/dialogs/MessageBoxes.h"
#include "platform/ValueText.h"
#include "platform/desktop/WebLinks.h"
#include "prefs/wAskQuit.h"
#include "prefs/wPreferences.h"
#include "shell/BetterCheckbox.h"
#include "shell/MenuBar1.h"
#include "shell/PreferenceManager.h"
#include "shell/RunTools.h"
#include "shell/StartupSettings.h"
#include "support/TempXdg.h"
#include "support/WidgetMouse.h"

#include <QUrl>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QToolBar>
#include <QUrl>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

using namespace ThemeFixtures;

namespace {
// The typed readers below convert the raw value through ValueText, so a test can store a value
// with SetPref in one type and check it back as a bool, an int or bytes.
QVariant pref(const char* key) { return PreferenceManager::GetPref(QLatin1String(key)); }
bool prefBool(const char* key) { return ValueText::ToBool(pref(key)); }
int prefInt(const char* key) { return ValueText::ToInt(pref(key)); }
QByteArray prefText(const char* key) { return ValueText::ToText(pref(key)); }

// A fresh preference store in temporary folders with two installed themes, a keyboard the test
// holds keys on, and recorded message boxes, folder choices, links and file-manager openings.
class PreferencesWindow : public ::testing::Test {
protected:
  void SetUp() override {
    // Reset comes before LoadPrefs, so each test starts from what the store loads out of this
    // test's temporary folders, not from values an earlier test left behind.
    PreferenceManager::Reset();
    PreferenceManager::LoadPrefs();
    Keyboard::SetCurrent(&keyboard);
    // Messages are collected instead of shown, so a test can check their exact text and count, and
    // an empty list proves no message appeared.
    MessageBoxes::SetHandler([this](const QString& text) { messages << text; });
    // Records the folder each dialog would open at and answers with chosenFolder. An empty
    // chosenFolder acts as Cancel, which the tests rely on to leave a location unchanged.
    FolderChooser::SetChooser([this](const QString&, const QString& start) {
      startFolders << start;
      return chosenFolder;
    });
    // Records the address and reports that it was opened, so no browser starts.
    WebLinks::SetOpener([this](const QString& url) {
      links << url;
      return true;
    });
    // Records the local path of each folder the file manager would show.
    FileManager::SetOpener([this](const QUrl& folder) {
      shownFolders << folder.toLocalFile();
      return true;
    });
    // The themes page test depends on this setup. Ice comes first and has a real link, and
    // Triangles has a link of blanks only.
    const QString bundle = xdg.root() + "/bundle/Themes";
    makeTheme(bundle, "Ice", QString(), "ThemeCopyright = \"Ice rights\";\nThemeLink = \"https://example.org/ice\";\n");
    makeTheme(bundle, "Triangles", QString(), "ThemeCopyright = \"Triangle rights\";\nThemeLink = \"   \";\n");
    Themes::SetBundleThemesFolder(bundle);
    // The theme preference is set before LoadThemes, so Ice is the current theme when the window
    // first lists the themes.
    PreferenceManager::SetPref("theme", QByteArray("Ice"));
    Themes::LoadThemes();
    // Opening the window sets the app state to 2 and closing sets it back to 0, so each test
    // starts from 0 to make that change visible.
    RunTools::SetAppState(0);
  }
  void TearDown() override {
    // The window is closed while the recorders are still installed, so a message from the save on
    // close is recorded rather than shown.
    closeWindow();
    // A TraySwitch test may have left the quit dialog open.
    if (QWidget* ask = wAskQuit()) ask->close();
    // Frees the image cache that a test created with new.
    GlobalCapture::ReleaseGlobalCache();
    StartupSettings::SetProgramFolder(QString());
    Themes::SetBundleThemesFolder(QString());
    FileManager::SetOpener({});
    WebLinks::SetOpener({});
    FolderChooser::SetChooser({});
    MessageBoxes::SetHandler({});
    Keyboard::SetCurrent(nullptr);
    // Clears the store last, after anything that closing or the hooks could still write to it.
    PreferenceManager::Reset();
    RunTools::SetAppState(0);
  }

  class wPreferences* open() {
    // w is a QPointer, so it becomes null as soon as the window is deleted. A second call to
    // wPreferences() while the window is open returns the same window.
    w = wPreferences();
    return w;
  }
  void closeWindow() {
    if (!w) return;
    w->close();
    // Flushes deferred deletes so the closed window is destroyed before this returns. The next
    // open() then builds a new window that reads the store again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Clears the pointer even if the window was only hidden and not deleted.
    w = nullptr;
  }
  void reopen() {
    closeWindow();
    open();
  }
  // A key pressed in a hot-key field while the fake keyboard holds these Mac codes.
  void press(QLineEdit* field, std::set<int> held, Qt::Key key = Qt::Key_F9) {
    // The held codes apply only to this one key click. They are cleared afterwards so that later
    // keys do not see stale modifiers.
    keyboard.held = std::move(held);
    QTest::keyClick(field, key);
    keyboard.held.clear();
  }

  TempXdg xdg;
  // Writes the log into the temporary folders, so a test can search it with has().
  Log log{xdg};
  FakeKeyboard keyboard;
  QStringList messages;
  QStringList links;
  QStringList shownFolders;
  QString chosenFolder;
  QStringList startFolders;  // where each folder dialog was asked to open
  // Guarded pointer: it reads as null once the window is gone, which is how the tray tests see
  // that the switch closed the window.
  QPointer<class wPreferences> w;
};

// A null combination reads as an empty list, the same as a hot key switched off.
std::vector<int32_t> codes(const KeyCombo* combo) { return combo ? combo->keys : std::vector<int32_t>{}; }
}  // namespace

TEST_F(PreferencesWindow, OpensOnTheKeysPageWithItsButtonMarkedAndSavesOnClose) {
  RunTools::SetAppState(0);
  open();
  // The app state reads 2 while the preferences window is open.
  EXPECT_EQ(RunTools::AppState(), 2);
  EXPECT_EQ(w->PrefsPages->currentIndex(), 0);
  EXPECT_EQ(w->PrefsPages->size(), QSize(577, 277));
  // Collects the object names of the checked toolbar actions. Exactly one name is expected at any
  // time.
  const auto marked = [&] {
    QStringList names;
    for (QAction* item : w->PrefsToolbar1->actions())
      if (item->isChecked()) names << item->objectName();
    return names;
  };
  EXPECT_EQ(marked(), QStringList{"Keys"});
  EXPECT_EQ(w->focusWidget(), w->EditField1);
  EXPECT_EQ(wPreferences(), w.data()) << "a second call must bring the same window";

  // Each toggle button selects its page; the separator counts for none.
  const QPair<QString, int> pages[] = {{"Advanced", 5}, {"Themes", 4}, {"Settings", 1}, {"PostProcessing", 2},
                                       {"Pictures", 3}, {"Keys", 0},   {"Themes", 4}};
  // Each action is triggered twice. The second trigger checks that clicking the shown page's
  // button does not uncheck it.
  for (const auto& [name, page] : pages) {
    QAction* item = w->PrefsToolbar1->findChild<QAction*>(name);
    ASSERT_TRUE(item) << name.toStdString();
    item->trigger();
    EXPECT_EQ(w->PrefsPages->currentIndex(), page) << name.toStdString();
    EXPECT_EQ(marked(), QStringList{name});
    // A second click on the shown page's button keeps it marked.
    item->trigger();
    EXPECT_EQ(marked(), QStringList{name});
  }
  // An unknown name changes nothing, so the Themes page chosen last stays shown and marked.
  w->SelectTab("NoSuchButton");
  EXPECT_EQ(w->PrefsPages->currentIndex(), 4);
  EXPECT_EQ(marked(), QStringList{"Themes"});

  // The file is removed first, so its presence after closing proves that the close wrote it.
  QFile::remove(PreferenceManager::PrefFile());
  closeWindow();
  EXPECT_EQ(RunTools::AppState(), 0);
  // Closing stores the last page, 4, but the next open still starts on the Keys page at index 0.
  EXPECT_EQ(prefInt("ShowingPrefTab"), 4);
  EXPECT_TRUE(QFileInfo::exists(PreferenceManager::PrefFile())) << "closing always writes the file";
  EXPECT_TRUE(messages.isEmpty());
  open();
  EXPECT_EQ(w->PrefsPages->currentIndex(), 0);
}

// The keyboard alone reaches every page: Tab and Shift-Tab come to each page's button, and Space
// on it shows its page, as a click does.
TEST_F(PreferencesWindow, TabReachesEveryPagesButtonAndSpaceShowsItsPage) {
  open();
  w->activateWindow();
  // Focus and Tab only move inside an active window, so the test waits until the window is active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(w));
  const QPair<QString, int> pages[] = {{"Settings", 1}, {"PostProcessing", 2}, {"Pictures", 3},
                                       {"Themes", 4},   {"Advanced", 5},       {"Keys", 0}};
  for (const auto& [name, page] : pages) {
    SCOPED_TRACE(name.toStdString());
    // The tool button that stands for the action. It is the widget that takes the focus and
    // receives the Space key.
    QWidget* button = w->PrefsToolbar1->widgetForAction(w->PrefsToolbar1->findChild<QAction*>(name));
    ASSERT_TRUE(button);
    // Round the window's Tab chain, both ways, from the focused control until the button has it.
    for (const auto key : {Qt::Key_Tab, Qt::Key_Backtab}) {
      // Each direction starts again from the first hot-key field. The loop is capped at 40 steps,
      // so a Tab chain that never reaches the button fails instead of looping forever.
      w->EditField1->setFocus();
      for (int step = 0; step < 40 && QApplication::focusWidget() != button; ++step)
        QTest::keyClick(QApplication::focusWidget(), key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
      EXPECT_EQ(QApplication::focusWidget(), button) << "Tab never came to the button";
    }
    // Space on the focused tool button triggers its action, just as a click does.
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(w->PrefsPages->currentIndex(), page);
  }
  closeWindow();
}

// Escape closes the window, and so saves it, from a control of every page, not only from a hot-key field.
TEST_F(PreferencesWindow, EscapeClosesTheWindowFromAControlOfEveryPage) {
  // Each control is looked up through a function, because its widget only exists once the window
  // has been opened.
  const struct {
    const char* page;
    QWidget* (*control)(class wPreferences*);
  } cases[] = {
      {"Keys", [](class wPreferences* p) -> QWidget* { return p->PushButton8; }},
      {"Settings", [](class wPreferences* p) -> QWidget* { return p->CheckBox3; }},
      {"PostProcessing", [](class wPreferences* p) -> QWidget* { return p->PPOption.value(0); }},
      {"Pictures", [](class wPreferences* p) -> QWidget* { return p->EditField3; }},
      {"Themes", [](class wPreferences* p) -> QWidget* { return p->ListBox2; }},
      {"Advanced", [](class wPreferences* p) -> QWidget* { return p->Slider1; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    RunTools::SetAppState(0);
    open();
    w->SelectTab(c.page);
    QWidget* control = c.control(w);
    ASSERT_TRUE(control);
    // The control is enabled first, because a disabled widget receives no key events. The
    // watermark field, for example, is disabled while its box is unticked.
    control->setEnabled(true);
    // The file is removed, so its presence afterwards proves that Escape went through the saving
    // close.
    QFile::remove(PreferenceManager::PrefFile());
    QTest::keyClick(control, Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible()) << "Escape left the window open";
    EXPECT_EQ(RunTools::AppState(), 0);
    EXPECT_TRUE(QFileInfo::exists(PreferenceManager::PrefFile())) << "closing saves the preferences";
    // Destroys the hidden window, so the next case opens a new one.
    closeWindow();
  }
}

TEST_F(PreferencesWindow, AFailedSaveOnCloseIsShown) {
  open();
  // A folder where the file belongs cannot be replaced by the file.
  QFile::remove(PreferenceManager::PrefFile());
  // A folder is created at the file's path, so writing the file on close must fail.
  ASSERT_TRUE(QDir().mkpath(PreferenceManager::PrefFile()));
  closeWindow();
  // Exactly one message appears, and its full wording is checked on the next line.
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages.first().contains("could not be saved"));
  EXPECT_EQ(messages.first(), "The preferences could not be saved. Your changes stay in effect until Vellicor quits.");
  // A failed save still ends the open state.
  EXPECT_EQ(RunTools::AppState(), 0);
}

TEST_F(PreferencesWindow, CheckBoxesShowTheirPreferenceAndWriteEachChange) {
  const QPair<const char*, const char*> boxes[] = {
      {"CheckBox3", "warndelete"},       {"CheckBox5", "sounds"},        {"CheckBox6", "EnableDockClick"},
      {"CheckBox7", "dimscreen"},        {"CheckBox9", "PPCopyToClipboard"}, {"CheckBox1", "showcursor"},
      {"CheckBox2", "watermarkUsed"},    {"CheckBox8", "PPAddToCache"}};
  // "Add To Image Cache" is ticked by option 1 whatever it stored; option 0 leaves it alone.
  PreferenceManager::SetPref("PPFunction", 0);
  for (const bool stored : {true, false}) {
    // All the preferences are set before the window is reopened, so the window reads them when it
    // is built.
    for (const auto& [name, key] : boxes) PreferenceManager::SetPref(key, stored);
    reopen();
    for (const auto& [name, key] : boxes) {
      auto* box = w->findChild<QCheckBox*>(name);
      ASSERT_TRUE(box) << name;
      EXPECT_EQ(box->isChecked(), stored) << name;
      EXPECT_EQ(prefBool(key), stored) << name << ": opening must not change it";
      // A click must write the flipped value at once, without waiting for the window to close.
      box->click();
      EXPECT_EQ(prefBool(key), !stored) << name;
    }
  }
}

TEST_F(PreferencesWindow, WatermarkControlsAreEnabledExactlyWhenTheBoxIsTicked) {
  // In both starting states, the watermark text field and position menu are enabled exactly when
  // the box is ticked, and a click on the box flips the box, the fields and the preference
  // together.
  for (const bool used : {true, false}) {
    PreferenceManager::SetPref("watermarkUsed", used);
    reopen();
    EXPECT_EQ(w->EditField3->isEnabled(), used);
    EXPECT_EQ(w->PopupMenu1->isEnabled(), used);
    w->CheckBox2->click();
    EXPECT_EQ(w->EditField3->isEnabled(), !used);
    EXPECT_EQ(w->PopupMenu1->isEnabled(), !used);
    EXPECT_EQ(prefBool("watermarkUsed"), !used);
  }
}

TEST_F(PreferencesWindow, WatermarkPositionAndTextBothWays) {
  PreferenceManager::SetPref("watermarkPos", 4);
  PreferenceManager::SetPref("watermarkText", QByteArray("Shot <date>"));
  open();
  w->SelectTab("Pictures");
  EXPECT_EQ(w->PopupMenu1->currentIndex(), 4);
  EXPECT_EQ(w->PopupMenu1->currentText(), "Centered");
  EXPECT_EQ(w->EditField3->text(), "Shot <date>");

  w->PopupMenu1->setCurrentIndex(2);
  // The menu writes under the key spelled with a lowercase p, and reading under either spelling
  // gives the same value.
  EXPECT_EQ(prefInt("watermarkpos"), 2);
  // Read and written under two spellings, it is one preference.
  EXPECT_EQ(prefInt("watermarkPos"), 2);

  w->EditField3->clear();
  // Clearing the field writes the empty text at once.
  EXPECT_EQ(prefText("watermarkText"), QByteArray());
  // The field is enabled so the typed keys reach it, whatever watermarkUsed holds.
  w->EditField3->setEnabled(true);
  QTest::keyClicks(w->EditField3, "ab");
  EXPECT_EQ(prefText("watermarkText"), QByteArray("ab"));
  // Every edit is written, including a deletion.
  QTest::keyClick(w->EditField3, Qt::Key_Backspace);
  EXPECT_EQ(prefText("watermarkText"), QByteArray("a"));

  // The first and the last row; a position without a row, just past either end or far from it,
  // shows none and stays stored.
  const struct {
    // The menu has rows 0 to 4. Any other stored value, whether 5, -1 or 9, selects no row and is
    // not overwritten.
    int stored, row;
  } positions[] = {{0, 0}, {4, 4}, {5, -1}, {-1, -1}, {9, -1}};
  for (const auto& p : positions) {
    PreferenceManager::SetPref("watermarkPos", p.stored);
    reopen();
    EXPECT_EQ(w->PopupMenu1->currentIndex(), p.row) << p.stored;
    EXPECT_EQ(prefInt("watermarkPos"), p.stored) << p.stored;
  }
}

TEST_F(PreferencesWindow, WatermarkTextIsBoundedTo4096Characters) {
  // The stored 5000 characters are cut to 4096 when the window opens, and the shortened text is
  // written back.
  PreferenceManager::SetPref("watermarkText", QByteArray(5000, 'x'));
  open();
  w->SelectTab("Pictures");
  EXPECT_EQ(w->EditField3->text().size(), 4096);
  EXPECT_EQ(prefText("watermarkText"), QByteArray(4096, 'x'));
  w->EditField3->setEnabled(true);
  // end(false) moves the cursor to the end without selecting anything, so the typed characters
  // would be appended and are refused by the length limit.
  w->EditField3->end(false);
  QTest::keyClicks(w->EditField3, "yy");
  EXPECT_EQ(prefText("watermarkText").size(), 4096);
}

TEST_F(PreferencesWindow, PostProcessingOptionRules) {
  struct Case {
    const char* name;
    int storedOption;
    bool storedAddToCache;
    // For example, a stored 1 (preview) ticks the cache box and writes true even though false was
    // stored, while 4, 7 or -1 select no option and keep the stored number.
    int shownOption;  // -1: no button selected
    bool boxTicked;
    bool addToCacheAfter;
  };
  const Case cases[] = {
      {"preview forces the cache", 1, false, 1, true, true},
      {"print leaves it clear", 2, false, 2, false, false},
      {"nothing leaves it ticked", 0, true, 0, true, true},
      {"save dialog", 3, false, 3, false, false},
      {"just past the last option selects none", 4, false, -1, false, false},
      {"outside the range selects none", 7, false, -1, false, false},
      {"below the range selects none", -1, false, -1, false, false},
  };
  for (const Case& c : cases) {
    PreferenceManager::SetPref("PPFunction", c.storedOption);
    PreferenceManager::SetPref("PPAddToCache", c.storedAddToCache);
    reopen();
    // Exactly one of the four options is checked, or none when the stored value is outside 0 to 3.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(w->PPOption[i]->isChecked(), i == c.shownOption) << c.name << " " << i;
    EXPECT_EQ(w->CheckBox8->isChecked(), c.boxTicked) << c.name;
    EXPECT_EQ(prefBool("PPAddToCache"), c.addToCacheAfter) << c.name;
    // Showing the window never rewrites PPFunction, even when the value is out of range.
    EXPECT_EQ(prefInt("PPFunction"), c.storedOption) << c.name;
  }
  // The first click after an out-of-range value stores its index.
  w->PPOption[3]->click();
  EXPECT_EQ(prefInt("PPFunction"), 3);

  // From preview to print: 2 is stored and the cache box stays as the user left it.
  PreferenceManager::SetPref("PPFunction", 1);
  reopen();
  // With preview shown, the user unticks the cache box, and that is written.
  w->CheckBox8->click();
  EXPECT_FALSE(prefBool("PPAddToCache"));
  // Switching to print keeps the box as the user left it.
  w->PPOption[2]->click();
  EXPECT_EQ(prefInt("PPFunction"), 2);
  EXPECT_FALSE(prefBool("PPAddToCache"));
  // Switching back to preview ticks the box again and writes true.
  w->PPOption[1]->click();
  EXPECT_EQ(prefInt("PPFunction"), 1);
  EXPECT_TRUE(w->CheckBox8->isChecked());
  EXPECT_TRUE(prefBool("PPAddToCache"));
}

TEST_F(PreferencesWindow, FadeDelaySliderShowsAndStoresSeconds) {
  for (const int stored : {5, 7}) {
    PreferenceManager::SetPref("FadeDelay", stored);
    reopen();
    // The slider position and the label both come from the stored number of seconds.
    EXPECT_EQ(w->Slider1->value(), stored);
    EXPECT_EQ(w->StaticText6->text(), QString("%1 Seconds").arg(stored));
  }
  w->SelectTab("Advanced");
  // Moving the slider updates the label and the preference at once.
  w->Slider1->setValue(9);
  EXPECT_EQ(w->StaticText6->text(), "9 Seconds");
  EXPECT_EQ(prefInt("FadeDelay"), 9);
  // One second is said in the singular.
  w->Slider1->setValue(1);
  EXPECT_EQ(w->StaticText6->text(), "1 Second");
  w->Slider1->setValue(2);
  EXPECT_EQ(w->StaticText6->text(), "2 Seconds");
  w->Slider1->setValue(9);
  // One Left key from 9 steps down by a single second, to 8.
  QTest::keyClick(w->Slider1, Qt::Key_Left);
  EXPECT_EQ(prefInt("FadeDelay"), 8);
}

TEST_F(PreferencesWindow, KeyFieldsTakeTheHeldCombination) {
  open();
  // The fields start with the default combinations: F8 for invoke, F7 for the screenshot, F6 for
  // the region, and Shift with F6 for objects.
  EXPECT_EQ(w->EditField1->text(), "F8");
  EXPECT_EQ(w->EditField2->text(), "F7");
  EXPECT_EQ(w->EditField4->text(), "F6");
  EXPECT_EQ(w->EditField6->text(), "Shift-F6");

  struct Case {
    const char* name;
    QLineEdit* field;
    KeyCombo* combo;
    std::set<int> held;
    std::vector<int32_t> keys;
    QString text;
  };
  const Case cases[] = {
      {"F9 alone", w->EditField4, GlobalCapture::key_captureRegion, {101}, {101}, "F9"},
      {"Shift held with F6", w->EditField6, GlobalCapture::key_objects, {97, 56}, {56, 97}, "Shift-F6"},
      {"two keys held", w->EditField2, GlobalCapture::key_screenshot, {98, 101}, {98, 101}, "F7-F9"},
      {"Caps Lock never counts", w->EditField2, GlobalCapture::key_screenshot, {57, 0}, {0}, "A"},
      {"the invoke key", w->EditField1, GlobalCapture::key_invoke, {59, 111}, {59, 111}, "Control-F12"},
      // No named key held but modifiers: the hot key is off (Mac codes 57 Caps Lock and 64 F17 have
      // no name).
      {"Caps Lock alone switches the region key off", w->EditField4, GlobalCapture::key_captureRegion, {57}, {}, ""},
      {"an unnamed key switches the invoke key off", w->EditField1, GlobalCapture::key_invoke, {64}, {}, ""},
      {"Shift with an unnamed key switches the objects key off", w->EditField6, GlobalCapture::key_objects, {56, 64},
       {}, ""},
      {"a key set again after being off", w->EditField4, GlobalCapture::key_captureRegion, {111}, {111}, "F12"},
  };
  for (const Case& c : cases) {
    // Every case sends the A key, but the combination comes only from the held codes. For example,
    // holding {57, 0} keeps only 0 and the field shows "A", and the typed letter never appears in
    // the field.
    press(c.field, c.held, Qt::Key_A);
    // The stored codes follow the held set. For example, holding {97, 56} gives {56, 97}, which
    // the field shows as Shift-F6.
    EXPECT_EQ(codes(c.combo), c.keys) << c.name;
    EXPECT_EQ(c.field->text(), c.text) << c.name << ": typed characters never reach the field";
  }

  w->EditField2->setFocus();
  // The defaults button resets all four combinations and their fields, including those changed by
  // the cases above.
  w->PushButton8->click();
  EXPECT_EQ(codes(GlobalCapture::key_invoke), (std::vector<int32_t>{100}));
  EXPECT_EQ(codes(GlobalCapture::key_screenshot), (std::vector<int32_t>{98}));
  EXPECT_EQ(codes(GlobalCapture::key_captureRegion), (std::vector<int32_t>{97}));
  EXPECT_EQ(codes(GlobalCapture::key_objects), (std::vector<int32_t>{97, 56}));
  EXPECT_EQ(w->EditField1->text(), "F8");
  EXPECT_EQ(w->EditField4->text(), "F6");
  EXPECT_EQ(w->EditField6->text(), "Shift-F6");

  // Closing stores the new combination in the file, and a key switched off as the empty value,
  // which the next start keeps off rather than taking the default.
  press(w->EditField4, {101});
  press(w->EditField6, {57});
  closeWindow();
  // Reloading from the file proves what the close wrote, not what was already in memory.
  PreferenceManager::Reset();
  PreferenceManager::LoadPrefs();
  // Each code is stored as one byte, so the single code 101 becomes a one-byte value.
  EXPECT_EQ(prefText("regionkey"), QByteArray(1, char(101)));
  EXPECT_EQ(codes(GlobalCapture::key_captureRegion), (std::vector<int32_t>{101}));
  // A key that is switched off is stored as the empty value, and it is read back as switched off,
  // not as the default.
  EXPECT_EQ(prefText("objectkey"), QByteArray());
  EXPECT_EQ(codes(GlobalCapture::key_objects), std::vector<int32_t>{});
  open();
  EXPECT_EQ(w->EditField6->text(), "");
}

// One key press (with the modifiers QTest presses before it) in the "Region Screenshot" field,
// which holds F6, against what the field and its combination hold afterwards. The menus' Close
// Window and Quit act as the program's do: they close the window.
TEST_F(PreferencesWindow, KeyPressesInAFieldAgainstTheFieldAndItsCombination) {
  QStringList menuCommands;
  // The rules enable Close Window and Quit, so their shortcuts can act while the preferences
  // window is in front.
  MenuBar1()->SetApplicationRules([] {
    WindowCloseWindow()->setEnabled(true);
    MenuBar1()->Item(QStringLiteral("FileQuit"))->setEnabled(true);
  });
  for (const char* item : {"WindowCloseWindow", "FileQuit"})
    MenuBar1()->SetHandler(QLatin1String(item), [&menuCommands, item, this] {
      menuCommands << QLatin1String(item);
      if (w) w->close();
      return true;
    });

  enum class After { Open, Closed };
  struct Case {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    std::set<int> held;
    std::vector<int32_t> keys;
    QString text;
    After window;
    QString command;     // the menu command that ran, if any
    const char* focus;   // the field with the focus afterwards, when the window stays and it matters
  };
  // The combination the defaults button gives this field before every case. A case that expects f6
  // means the press left the combination alone.
  const std::vector<int32_t> f6{97};
  const Case cases[] = {
      {"F9", Qt::Key_F9, Qt::NoModifier, {101}, {101}, "F9", After::Open, "", "EditField4"},
      {"Shift-F6", Qt::Key_F6, Qt::ShiftModifier, {56, 97}, {56, 97}, "Shift-F6", After::Open, "", "EditField4"},
      {"Control alone", Qt::Key_Control, Qt::ControlModifier, {59}, f6, "F6", After::Open, "", "EditField4"},
      // (Alt alone may hand the focus to the menu bar, as in every window with one.)
      {"Alt alone", Qt::Key_Alt, Qt::AltModifier, {58}, f6, "F6", After::Open, "", nullptr},
      {"Super alone", Qt::Key_Super_L, Qt::MetaModifier, {55}, f6, "F6", After::Open, "", "EditField4"},
      {"Shift while Control is held", Qt::Key_Shift, Qt::ControlModifier | Qt::ShiftModifier, {56, 59}, f6, "F6",
       After::Open, "", "EditField4"},
      {"Caps Lock alone", Qt::Key_CapsLock, Qt::NoModifier, {57}, {}, "", After::Open, "", "EditField4"},
      {"F17, a key without a name", Qt::Key_F17, Qt::NoModifier, {64}, {}, "", After::Open, "", "EditField4"},
      {"Ctrl-W", Qt::Key_W, Qt::ControlModifier, {59, 13}, f6, "F6", After::Closed, "WindowCloseWindow", ""},
      {"Ctrl-Q", Qt::Key_Q, Qt::ControlModifier, {59, 12}, f6, "F6", After::Closed, "FileQuit", ""},
      {"Tab", Qt::Key_Tab, Qt::NoModifier, {48}, f6, "F6", After::Open, "", "EditField6"},
      {"Shift-Tab", Qt::Key_Backtab, Qt::ShiftModifier, {56, 48}, f6, "F6", After::Open, "", "EditField2"},
      {"Escape", Qt::Key_Escape, Qt::NoModifier, {53}, {53}, "Esc", After::Open, "", "EditField4"},
      {"Shift-Escape", Qt::Key_Escape, Qt::ShiftModifier, {56, 53}, {53, 56}, "Shift-Esc", After::Open, "",
       "EditField4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    menuCommands.clear();
    open();
    // Each case starts from the default combinations.
    w->PushButton8->click();
    w->activateWindow();
    // Shortcuts and focus moves need an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    w->EditField4->setFocus();
    // The field is guarded, so the check below fails instead of crashing if a press destroyed the
    // window.
    QPointer<QLineEdit> field = w->EditField4;
    keyboard.held = c.held;
    QTest::keyClick(field, c.key, c.modifiers);
    keyboard.held.clear();
    // Modifiers alone, Tab and Shift-Tab leave F6 unchanged. Caps Lock or F17 alone switch the key
    // off. Escape, unlike in the page controls tested earlier, is taken into the field as a key.
    EXPECT_EQ(codes(GlobalCapture::key_captureRegion), c.keys);
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), c.text);
    EXPECT_EQ(menuCommands, c.command.isEmpty() ? QStringList() : QStringList{c.command});
    if (c.window == After::Closed) {
      EXPECT_TRUE(!w || !w->isVisible()) << "the window stays open";
      // Closing saved the combination the field shows.
      EXPECT_EQ(prefText("regionkey"), QByteArray(1, char(97)));
    } else {
      ASSERT_TRUE(w && w->isVisible()) << "the window closed";
      if (c.focus) {
        ASSERT_TRUE(w->focusWidget());
        EXPECT_EQ(w->focusWidget()->objectName(), QLatin1String(c.focus));
      }
    }
    // Each case ends by destroying the window, so the next case builds a new one.
    closeWindow();
  }
  // The menu bar is shared by all tests, so its rules and handlers are removed here.
  MenuBar1()->SetApplicationRules({});
  for (const char* item : {"WindowCloseWindow", "FileQuit"}) MenuBar1()->SetHandler(QLatin1String(item), {});
}

TEST_F(PreferencesWindow, ThemesPageListsSelectsAndLinks) {
  open();
  w->SelectTab("Themes");
  ASSERT_EQ(w->ListBox2->count(), 2);
  EXPECT_EQ(w->ListBox2->item(0)->text(), "Ice");
  EXPECT_EQ(w->ListBox2->item(1)->text(), "Triangles");
  // Ice, the current theme set in SetUp, is the selected row.
  EXPECT_EQ(w->ListBox2->currentRow(), 0);
  EXPECT_EQ(w->StaticText19->text(), "Ice rights");

  QTest::mouseClick(w->StaticText19, Qt::LeftButton);
  EXPECT_EQ(links, QStringList{"https://example.org/ice"});

  // Selecting a row makes that theme current and writes its name at once.
  w->ListBox2->setCurrentRow(1);
  EXPECT_EQ(Themes::CurrentTheme()->Name(), "Triangles");
  EXPECT_EQ(prefText("theme"), QByteArray("Triangles"));
  EXPECT_EQ(w->StaticText19->text(), "Triangle rights");
  // A link of blanks only is not opened.
  QTest::mouseClick(w->StaticText19, Qt::LeftButton);
  EXPECT_EQ(links.size(), 1);

  // A theme that is not installed: the loader's choice is selected and stored.
  PreferenceManager::SetPref("theme", QByteArray("Gone"));
  // The loader falls back to a theme it has. The reopened window selects that theme and writes its
  // name over "Gone".
  Themes::LoadThemes();
  reopen();
  EXPECT_EQ(w->ListBox2->currentRow(), 0);
  EXPECT_EQ(prefText("theme"), QByteArray("Ice"));
}

TEST_F(PreferencesWindow, ADroppedFolderImportsItsNewThemesAtTheEnd) {
  const QString dropped = xdg.root() + "/download";
  makeTheme(dropped, "Aurora");
  makeTheme(dropped, "Ice", "IceAgain");
  const QString other = xdg.root() + "/other";
  makeTheme(other, "Second");
  open();
  // A row other than the first is selected, to check that the import leaves the selection alone.
  w->ListBox2->setCurrentRow(1);

  // Dragged in from a file manager: two folders, only the first is taken.
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(dropped), QUrl::fromLocalFile(other)});
  QWidget* target = w->ListBox2->viewport();
  const QPoint at(10, 10);
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  // The enter, move and drop events are sent straight to the list's viewport, in the order a drag
  // from a file manager delivers them.
  QCoreApplication::sendEvent(target, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &move);
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &drop);
  EXPECT_TRUE(drop.isAccepted());

  // Only Aurora is new, so the list grows from two themes to three and the new theme is added at
  // the end.
  ASSERT_EQ(w->ListBox2->count(), 3);
  EXPECT_EQ(w->ListBox2->item(2)->text(), "Aurora");
  EXPECT_EQ(w->ListBox2->currentRow(), 1) << "the current theme stays selected";
  // The imported theme is copied into the support folder's Themes folder.
  EXPECT_TRUE(QFileInfo(xdg.supportFolder() + "/Themes/Aurora/themedata.txt").isFile());

  // Text without a file is refused; a plain file adds nothing.
  QMimeData text;
  text.setText("Aurora");
  QDragEnterEvent refused(at, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &refused);
  EXPECT_FALSE(refused.isAccepted());
  // A path to a plain file, passed directly to the drop handler, adds no theme.
  w->ListBox2_DropObject(dropped + "/Aurora/themedata.txt");
  EXPECT_EQ(w->ListBox2->count(), 3);
}

TEST_F(PreferencesWindow, ScratchFolderIsStoredShownOrRefused) {
  // The default is read before the window opens, to check that the window shows it unchanged.
  const QString support = QFile::decodeName(prefText("scratchfolder"));
  open();
  EXPECT_EQ(w->StaticText17->text(), support);
  EXPECT_EQ(w->StaticText22->text(), QFile::decodeName(prefText("ImageCacheFolderLocation")));

  // The space in the name checks that such paths are stored and shown as they are.
  const QString scratch = xdg.root() + "/scratch space";
  QDir().mkpath(scratch);
  chosenFolder = scratch;
  w->PushButton1->click();
  EXPECT_EQ(QFile::decodeName(prefText("scratchfolder")), scratch);
  EXPECT_EQ(w->StaticText17->text(), scratch);
  EXPECT_TRUE(messages.isEmpty());

  // Cancelled: nothing changes.
  chosenFolder.clear();
  w->PushButton1->click();
  EXPECT_EQ(QFile::decodeName(prefText("scratchfolder")), scratch);

  // No one can make files in /proc, not even root.
  chosenFolder = "/proc";
  w->PushButton1->click();
  EXPECT_EQ(QFile::decodeName(prefText("scratchfolder")), scratch);
  EXPECT_EQ(w->StaticText17->text(), scratch);
  ASSERT_EQ(messages.size(), 1);
  EXPECT_EQ(messages[0], "Movie frames cannot be written to this folder. Please choose another one.");
}

TEST_F(PreferencesWindow, ANewImageCacheFolderJoinsTheShotsOrIsRefused) {
  const QString first = xdg.root() + "/first";
  const QString second = xdg.root() + "/second place";
  QImage picture(8, 8, QImage::Format_RGB32);
  picture.fill(Qt::red);
  for (const auto& [folder, name] : {QPair<QString, QString>{first, "one.png"}, {second, "two.png"}}) {
    QDir().mkpath(folder + "/Image Cache");
    ASSERT_TRUE(picture.save(folder + "/Image Cache/" + name));
  }
  PreferenceManager::SetPref("ImageCacheFolderLocation", QFile::encodeName(first));
  // Built after the location is set, the cache holds the one picture found in first.
  GlobalCapture::GlobalCache = new ImageCache();
  ASSERT_EQ(GlobalCapture::GlobalCache->ItemCount(), 1);
  open();

  chosenFolder.clear();
  // Cancelling leaves both the location and the cache unchanged.
  w->PushButton4->click();
  EXPECT_EQ(QFile::decodeName(prefText("ImageCacheFolderLocation")), first);
  EXPECT_EQ(GlobalCapture::GlobalCache->ItemCount(), 1);

  chosenFolder = second;
  w->PushButton4->click();
  EXPECT_EQ(QFile::decodeName(prefText("ImageCacheFolderLocation")), second);
  EXPECT_EQ(w->StaticText22->text(), second);
  // Moving the cache to second merges the two sets of shots: two items, both listed in the new
  // index file.
  ASSERT_EQ(GlobalCapture::GlobalCache->ItemCount(), 2);
  const QByteArray index = readFile(second + "/Image Cache/picdata.txt");
  EXPECT_TRUE(index.contains("one.png"));
  EXPECT_TRUE(index.contains("two.png"));
  // Chosen again, nothing changes.
  w->PushButton4->click();
  EXPECT_EQ(GlobalCapture::GlobalCache->ItemCount(), 2);

  // A file in the way of "Image Cache": the old place and the cache stay, the user is told.
  const QString blocked = xdg.root() + "/blocked";
  // A plain file named "Image Cache" stands where the cache folder would go.
  ASSERT_TRUE(writeFile(blocked + "/Image Cache", "not a folder"));
  chosenFolder = blocked;
  w->PushButton4->click();
  ASSERT_EQ(messages.size(), 1);
  EXPECT_EQ(messages[0], "The folder \"Image Cache\" cannot be made or written there. The image cache stays where it was.");
  EXPECT_EQ(QFile::decodeName(prefText("ImageCacheFolderLocation")), second);
  // After the refusal, the cache still stores its files in the previous folder.
  EXPECT_EQ(GlobalCapture::GlobalCache->StorageFolder(), second + "/Image Cache");
  EXPECT_EQ(GlobalCapture::GlobalCache->ItemCount(), 2);
}

// Each location's Choose... opens at the folder the location uses now: the one chosen, else the
// support folder.
TEST_F(PreferencesWindow, ChooseOpensAtTheFolderTheLocationUsesNow) {
  const QString kept = xdg.root() + "/kept place";
  const QString picked = xdg.root() + "/picked place";
  QDir().mkpath(kept);
  QDir().mkpath(picked);
  const QString file = xdg.root() + "/a file";
  ASSERT_TRUE(writeFile(file, "not a folder"));
  const struct {
    const char* key;
    // A member pointer, so one loop drives both Choose buttons.
    QPushButton* wPreferences::*button;
  } locations[] = {{"scratchfolder", &wPreferences::PushButton1},
                   {"ImageCacheFolderLocation", &wPreferences::PushButton4}};
  const struct {
    const char* what;
    QByteArray value;
    QString start;
  } cases[] = {
      {"a chosen folder", QFile::encodeName(kept), kept},
      {"none set", QByteArray(), xdg.supportFolder()},
      {"a folder since removed", QFile::encodeName(xdg.root() + "/gone"), xdg.supportFolder()},
      {"a file, not a folder", QFile::encodeName(file), xdg.supportFolder()},
  };
  open();
  for (const auto& location : locations) {
    SCOPED_TRACE(location.key);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      PreferenceManager::SetPref(QLatin1String(location.key), c.value);
      startFolders.clear();
      // An empty choice acts as Cancel, so each click only records where the dialog would open and
      // changes nothing.
      chosenFolder.clear();
      (w->*location.button)->click();
      EXPECT_EQ(startFolders, QStringList{c.start}) << startFolders.join(", ").toStdString();
    }
    // A folder chosen through the dialog is where it opens the next time.
    chosenFolder = picked;
    (w->*location.button)->click();
    ASSERT_EQ(QFile::decodeName(prefText(location.key)), picked);
    startFolders.clear();
    chosenFolder.clear();
    (w->*location.button)->click();
    EXPECT_EQ(startFolders, QStringList{picked}) << startFolders.join(", ").toStdString();
  }
  // Neither opening a dialog nor cancelling it shows a message.
  EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

namespace {
// A program folder whose name a shell would split, quote or end a command at.
class TraySwitch : public PreferencesWindow {
protected:
  void SetUp() override {
    PreferencesWindow::SetUp();
    // If the path went through a shell, the quotes and the semicolon would split it and run "touch
    // hacked" in the working folder. The test later checks that no such file appears.
    program = xdg.root() + "/my program's \"best\"; touch hacked";
    QDir().mkpath(program + "/Resources");
    // The two prepared variants that the switch copies over Startup.conf.
    ASSERT_TRUE(writeFile(program + "/Resources/Startup_Tray.conf", "TrayIcon=True\n"));
    ASSERT_TRUE(writeFile(program + "/Resources/Startup_NoTray.conf", "TrayIcon=False\n"));
    StartupSettings::SetProgramFolder(program);
  }
  void ageProgramFolder() {
    // Sets the folder's times to a fixed old value, so a later touch can be seen as a newer
    // modification time.
    const utimbuf old{1000000000, 1000000000};
    ASSERT_EQ(utime(QFile::encodeName(program).constData(), &old), 0);
  }
  QDateTime programTime() const { return QFileInfo(program).lastModified(); }
  void flip() {
    open();
    w->dockiconvisible->click();
    // The switch closes the preferences window. Flushing deferred deletes destroys it, so w reads
    // as null afterwards.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  QString program;
};
}  // namespace

TEST_F(TraySwitch, SwapsTheStartupFileTouchesTheFolderAndAsks) {
  // Before any Startup.conf exists, the tray icon counts as wanted.
  EXPECT_TRUE(StartupSettings::TrayIconWanted()) << "a missing file shows the icon";
  EXPECT_FALSE(w);
  ageProgramFolder();
  flip();
  EXPECT_FALSE(w) << "the switch closes the preferences window";
  EXPECT_EQ(RunTools::AppState(), 0);
  EXPECT_TRUE(prefBool("dockicon"));
  // The tray variant was copied in as the new Startup.conf.
  EXPECT_EQ(readFile(program + "/Startup.conf"), QByteArray("TrayIcon=True\n"));
  EXPECT_TRUE(StartupSettings::TrayIconWanted());
  // A modification time after the aged one shows that the touch reached the whole path.
  EXPECT_GT(programTime(), QDateTime::fromSecsSinceEpoch(1000000000)) << "touch got the path as one argument";
  EXPECT_FALSE(QFileInfo::exists("hacked"));
  EXPECT_TRUE(wAskQuit()->isVisible());

  // Cancel keeps the change for the next start.
  wAskQuit()->PushButton2->click();
  EXPECT_FALSE(wAskQuit()->isVisible());

  // The second switch goes the other way, to the variant without the tray.
  flip();
  EXPECT_FALSE(prefBool("dockicon"));
  EXPECT_EQ(readFile(program + "/Startup.conf"), QByteArray("TrayIcon=False\n"));
  EXPECT_FALSE(StartupSettings::TrayIconWanted());
}

TEST_F(TraySwitch, WithoutItsVariantTheFileStaysAndTheErrorIsLogged) {
  // The current file already wants no tray, and the variant the switch needs is removed, so there
  // is nothing to copy.
  ASSERT_TRUE(writeFile(program + "/Startup.conf", "TrayIcon=False\n"));
  QFile::remove(program + "/Resources/Startup_Tray.conf");
  flip();
  EXPECT_EQ(readFile(program + "/Startup.conf"), QByteArray("TrayIcon=False\n"));
  EXPECT_TRUE(log.has("Error locating Startup.conf or its prepared variant"));
}

TEST_F(TraySwitch, QuitShowsTheProgramFolderOnlyWhenTicked) {
  for (const bool ticked : {false, true}) {
    shownFolders.clear();
    wAskQuit()->CheckBox1->setChecked(ticked);
    wAskQuit()->Show();
    // The quit button opens the program folder in the file manager only when the box is ticked.
    wAskQuit()->PushButton1->click();
    EXPECT_EQ(shownFolders, ticked ? QStringList{program} : QStringList{});
  }
}

TEST_F(TraySwitch, AStartupFileThatIsNotAFileIsNotWaitedFor) {
  // Opening a FIFO for reading blocks until a writer opens it. HangGuard fails the test if the
  // read hangs, and a startup file that is not a regular file counts as missing, so the icon is
  // wanted.
  ASSERT_EQ(::mkfifo(QFile::encodeName(program + "/Startup.conf").constData(), 0600), 0);
  HangGuard guard("reading a FIFO in place of the startup file");
  EXPECT_TRUE(StartupSettings::TrayIconWanted());
}

// The tools window fades after one to nine seconds: the slider goes no further either way, and a
// stored value outside that range is shown at the nearest end.
TEST_F(PreferencesWindow, FadeDelayStaysBetweenOneAndNineSeconds) {
  const struct {
    const char* what;
    int stored;
    Qt::Key key;
    int expected;
  } cases[] = {
      {"Home goes to the shortest", 5, Qt::Key_Home, 1},
      {"Left stops at the shortest", 1, Qt::Key_Left, 1},
      {"PageDown stops at the shortest", 2, Qt::Key_PageDown, 1},
      {"End goes to the longest", 5, Qt::Key_End, 9},
      {"Right stops at the longest", 9, Qt::Key_Right, 9},
      {"stored 0 shows the shortest", 0, Qt::Key_unknown, 1},
      {"stored 30 shows the longest", 30, Qt::Key_unknown, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PreferenceManager::SetPref("FadeDelay", c.stored);
    reopen();
    w->SelectTab("Advanced");
    // Key_unknown means no key is sent, and the case checks only how the stored value is shown.
    if (c.key != Qt::Key_unknown) QTest::keyClick(w->Slider1, c.key);
    EXPECT_EQ(w->Slider1->value(), c.expected);
    // A stored value outside 1 to 9 is clamped and written back. For example, a stored 0 becomes 1
    // and a stored 30 becomes 9.
    EXPECT_EQ(prefInt("FadeDelay"), c.expected);
    EXPECT_EQ(w->StaticText6->text(), c.expected == 1 ? QString("1 Second") : QString("%1 Seconds").arg(c.expected));
  }
}

// Each control clicked with the mouse where the layout puts it on its page (a box or option by its
// mark at the left, a button in its middle), its page shown by a click on its toolbar button: the
// click reaches that control and changes its preference. A press on a box dragged off it before
// the release changes nothing.
TEST_F(PreferencesWindow, AClickAtEachControlsLaidOutPlaceChangesItsPreference) {
  enum class Kind { Box, Option, Defaults, DragOff };
  const struct {
    const char* page;
    QRect place;  // on the page panel
    Kind kind;
    const char* key;
    int option;  // the "PPFunction" an option stands for
  } cases[] = {
      {"Keys", {406, 156, 97, 20}, Kind::Defaults, "", 0},
      {"Settings", {20, 23, 231, 20}, Kind::Box, "warndelete", 0},
      {"Settings", {20, 55, 142, 20}, Kind::Box, "sounds", 0},
      {"Settings", {20, 87, 314, 18}, Kind::Box, "EnableDockClick", 0},
      {"Settings", {20, 117, 261, 20}, Kind::Box, "dimscreen", 0},
      {"Settings", {20, 55, 142, 20}, Kind::DragOff, "sounds", 0},
      {"PostProcessing", {43, 148, 178, 20}, Kind::Option, "PPFunction", 3},
      {"PostProcessing", {43, 118, 178, 20}, Kind::Option, "PPFunction", 2},
      {"PostProcessing", {43, 58, 178, 20}, Kind::Option, "PPFunction", 0},
      {"PostProcessing", {43, 88, 178, 20}, Kind::Option, "PPFunction", 1},
      {"PostProcessing", {323, 24, 169, 20}, Kind::Box, "PPAddToCache", 0},
      {"PostProcessing", {323, 56, 169, 20}, Kind::Box, "PPCopyToClipboard", 0},
      {"Pictures", {20, 25, 152, 20}, Kind::Box, "watermarkUsed", 0},
      {"Pictures", {20, 137, 137, 20}, Kind::Box, "showcursor", 0},
  };
  // Starting from option 0 makes each option click below a change: 3, 2, 0 and then 1.
  PreferenceManager::SetPref("PPFunction", 0);
  open();
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w));
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.page) + " " + std::to_string(c.place.x()) + "," + std::to_string(c.place.y()));
    QWidget* tab = w->PrefsToolbar1->widgetForAction(w->PrefsToolbar1->findChild<QAction*>(c.page));
    ASSERT_TRUE(tab);
    // The page is chosen by a mouse click on its toolbar button, as a user would do.
    QTest::mouseClick(tab, Qt::LeftButton);
    QWidget* page = w->PrefsPages->currentWidget();
    // Boxes and options are hit 8 pixels right of their left edge, on their middle line. For
    // example, {20, 23, 231, 20} gives (28, 32), since QRect::center averages 23 and 42 with
    // integer division. The defaults button is hit at its center.
    const QPoint at = c.kind == Kind::Defaults ? c.place.center() : QPoint(c.place.left() + 8, c.place.center().y());
    // childAt returns the deepest child under the point, and it fails if the layout put nothing
    // there.
    QWidget* target = page->childAt(at);
    ASSERT_TRUE(target) << "nothing at the control's place";
    const QPoint local = target->mapFrom(page, at);
    switch (c.kind) {
      case Kind::Defaults:
        // The screenshot key is set to 101, and showKeys updates the fields, so the click on the
        // defaults button must bring back 98, shown as F7.
        GlobalCapture::key_screenshot->Reset();
        GlobalCapture::key_screenshot->AddKey(101);
        w->showKeys();
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, local);
        EXPECT_EQ(codes(GlobalCapture::key_screenshot), std::vector<int32_t>{98});
        EXPECT_EQ(w->EditField2->text(), "F7");
        break;
      case Kind::Box: {
        const bool before = prefBool(c.key);
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, local);
        EXPECT_EQ(prefBool(c.key), !before) << c.key;
        break;
      }
      case Kind::DragOff: {
        const bool before = prefBool(c.key);
        QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, local);
        // The release happens far outside the box, and a button released off itself does not
        // click, so the value must stay as it was.
        const QPoint off = target->mapFrom(page, QPoint(540, 250));
        QTest::mouseMove(target, off);
        QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, off);
        EXPECT_EQ(prefBool(c.key), before) << c.key;
        break;
      }
      case Kind::Option:
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, local);
        EXPECT_EQ(prefInt(c.key), c.option);
        break;
    }
  }
}

// The fade delay dragged with the mouse: the label and the preference follow while the handle
// moves, and a drag that ends beyond the slider's end stops at nine seconds.
TEST_F(PreferencesWindow, TheFadeDelayFollowsADragOfItsHandle) {
  // Starting at 1 puts the handle at the left end of the slider.
  PreferenceManager::SetPref("FadeDelay", 1);
  open();
  QTest::mouseClick(w->PrefsToolbar1->widgetForAction(w->PrefsToolbar1->findChild<QAction*>("Advanced")), Qt::LeftButton);
  QSlider* slider = w->Slider1;
  QStyleOptionSlider option;
  option.initFrom(slider);
  option.orientation = slider->orientation();
  option.minimum = slider->minimum();
  option.maximum = slider->maximum();
  option.sliderPosition = option.sliderValue = slider->value();
  // Asks the style for the handle's rectangle, built from the same options the slider uses to
  // paint itself, so the press lands on the handle.
  const QRect handle = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
  ASSERT_TRUE(handle.isValid());
  SendMouse(slider, QEvent::MouseButtonPress, handle.center());
  // Half way along, the handle held: already stored and shown.
  SendMouse(slider, QEvent::MouseMove, QPoint(slider->width() / 2, handle.center().y()));
  const int halfway = prefInt("FadeDelay");
  EXPECT_GT(halfway, 2);
  EXPECT_LT(halfway, 8);
  EXPECT_EQ(w->StaticText6->text(), QString("%1 Seconds").arg(halfway));
  // Let go far to the right of the slider, outside it.
  const QPoint beyond(slider->width() + 200, handle.center().y() + 40);
  SendMouse(slider, QEvent::MouseMove, beyond);
  SendMouse(slider, QEvent::MouseButtonRelease, beyond);
  EXPECT_EQ(prefInt("FadeDelay"), 9);
  EXPECT_EQ(w->StaticText6->text(), "9 Seconds");
}

// The window opens in the middle of the main screen, and it is not resizable: asked for a larger
// or a smaller size, it keeps its own.
TEST_F(PreferencesWindow, OpensCentredOnTheMainScreenAndKeepsItsSize) {
  open();
  // Where it is once shown, after the window system's part in placing it.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
  // The wait and the event processing let the window system finish placing the window before its
  // position is read.
  QCoreApplication::processEvents();
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  const QRect placed = w->geometry();
  // As much room on the left as on the right, and above as below, to within the frame around it.
  const int slackX = w->frameGeometry().width() - placed.width() + 1;
  const int slackY = w->frameGeometry().height() - placed.height() + 1;
  const auto where = [&] {
    return QString("placed at %1,%2 %3x%4 on %5,%6 %7x%8")
        .arg(placed.x()).arg(placed.y()).arg(placed.width()).arg(placed.height())
        .arg(screen.x()).arg(screen.y()).arg(screen.width()).arg(screen.height()).toStdString();
  };
  // Compares the gap on the left with the gap on the right. Both sides use QRect's inclusive right
  // edge, so the comparison is even.
  EXPECT_LE(std::abs((placed.left() - screen.left()) - (screen.right() - placed.right())), slackX) << where();
  EXPECT_LE(std::abs((placed.top() - screen.top()) - (screen.bottom() - placed.bottom())), slackY) << where();
  const QSize size = w->size();
  // A request for a larger size and a request for a smaller size both leave the window and its
  // page panel at their own size.
  for (const QSize asked : {size + QSize(300, 200), QSize(200, 100)}) {
    w->resize(asked);
    EXPECT_EQ(w->size(), size) << asked.width() << "x" << asked.height();
    EXPECT_EQ(w->PrefsPages->size(), QSize(577, 277));
  }
}
