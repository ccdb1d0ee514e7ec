#include "hotkeys/ThemeFixtures.h"
#include "support/ProgramSession.h"
#include "support/FocusRound.h"
#include "support/SelectionText.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>

#include <functional>

#include <gtest/gtest.h>

// The preferences window of the real program: the hot keys rest while it is open, and a key set
// on its Keys page works as soon as it closes.
namespace {
const char* const kTools = "Vellicor Tools";
const char* const kPreferences = "Preferences";

class PreferencesRun : public ::testing::Test {
protected:
  void SetUp() override { startProgram(); }
  void startProgram(bool windowManager = false) {
    if (windowManager) {
      ASSERT_TRUE(s.startWindowManager()) << s.windowManager->errors().constData();
    }
    s.setPrefs({{"PPFunction", "0"}, {"showcursor", "False"}, {"FadeDelay", "9"}});
    ASSERT_TRUE(s.start()) << s.program->stderrText().constData();
    s.input->moveTo(5, 5);
  }
  // Presses key while holding modifier, as a user does.
  void chord(const char* modifier, const char* key) {
    s.input->keyDown(modifier);
    s.input->tap(key);
    s.input->keyUp(modifier);
  }
  // Opened from the tools window's preferences area, as a user would.
  QRect openPreferences() {
    const QRect tools = s.openToolsWindow();
    if (tools.isNull()) return QRect();
    // "ButtonPreferences" = 180, 183, 140, 20.
    s.input->click(tools.left() + 250, tools.top() + 193);
    if (s.waitForWindow(kPreferences).isNull()) return QRect();
    // Clicks and keys are for a window that holds the keyboard, where it is by then.
    if (!s.waitForFocus(kPreferences)) return QRect();
    return s.input->windowGeometry(kPreferences);
  }
  // A point of a control, given at its place on the page panel, which fills the window's bottom.
  static QPoint onPage(const QRect& window, int x, int y) {
    return QPoint(window.left() + x, window.top() + window.height() - 277 + y);
  }
  // Clicks a toolbar button counted from the last ("Advanced" 0, "Themes" 1), found by the dark
  // pixels of the captions in the row just above the page panel, whatever their font's widths.
  bool showPage(const QRect& window, int fromRight) {
    const QRect row(window.left(), window.top() + window.height() - 277 - 26, window.width(), 22);
    // Captions as runs of columns holding dark pixels; letters and words are closer than buttons.
    const auto captionsIn = [](const QImage& strip) {
      const int kButtonGap = 8;
      QList<QPair<int, int>> captions;
      for (int x = 0; x < strip.width(); ++x) {
        bool dark = false;
        for (int y = 0; y < strip.height() && !dark; ++y) dark = qGray(strip.pixel(x, y)) < 80;
        if (!dark) continue;
        if (!captions.isEmpty() && x - captions.last().second <= kButtonGap) captions.last().second = x;
        else captions.append({x, x});
      }
      return captions;
    };
    // Once the window has drawn itself the row is light, with dark captions; a loaded machine may
    // show the row before its captions, so the captions must read the same twice running.
    QList<QPair<int, int>> captions, before;
    if (!VellicorProcess::waitFor([&] {
          const QImage strip = s.input->grabRoot(row);
          if (qGray(strip.pixel(2, strip.height() / 2)) <= 150) return false;
          before = captions;
          captions = captionsIn(strip);
          return captions.size() > fromRight && captions == before;
        }))
      return false;
    const auto& caption = captions[captions.size() - 1 - fromRight];
    s.input->click(row.left() + (caption.first + caption.second) / 2, row.top() + row.height() / 2);
    return true;
  }
  // Chooses a folder for the image cache through the Advanced page's folder dialog.
  bool chooseImageCacheFolder(const QRect& prefs, const QString& folder) {
    const QPoint choose = onPage(prefs, 21 + 40, 97 + 10);
    s.input->click(choose.x(), choose.y());
    if (s.waitForWindow("Select Folder").isNull() || !s.waitForFocus("Select Folder")) return false;
    s.type(folder);
    s.input->tap("Return");
    return s.waitForNoWindow("Select Folder");
  }
  ProgramSession s;
};
}  // namespace

TEST_F(PreferencesRun, HotKeysRestWhileOpenAndANewRegionKeyWorksOnClose) {
  const QRect prefs = openPreferences();
  ASSERT_FALSE(prefs.isNull());
  EXPECT_TRUE(s.waitForNoWindow(kTools)) << "opening the preferences closes the tools window";

  // The monitor is stopped: this press is never seen.
  s.input->tap("F7");

  // The field beside "Region Screenshot" (206, 88, 297 x 22) takes F9.
  const QPoint field = onPage(prefs, 206 + 148, 88 + 11);
  // Keys go to the field only once the window holds the keyboard.
  ASSERT_TRUE(s.waitForFocus(kPreferences)) << s.input->focusedWindowName().toStdString();
  s.input->click(field.x(), field.y());
  // The program's own hot keys reach the field too: while the window is open they are not grabbed.
  s.input->tap("F8");
  ASSERT_TRUE(s.waitForLog("Hot key set in EditField4: F8")) << "the field never saw the invoke key";
  // A quick tap is let go before the program reads which keys are down: the field goes by the key
  // it was sent.
  s.input->tap("F9", 0);
  ASSERT_TRUE(s.waitForLog("Hot key set in EditField4: F9"));
  ASSERT_TRUE(s.input->closeWindow(kPreferences));
  ASSERT_TRUE(s.waitForNoWindow(kPreferences));

  // The monitor is back once F7 acts (a tap before it restarts is not kept). Then F6 no longer
  // starts a region: F7, pressed after it, takes the next shot and nothing else acts.
  ASSERT_TRUE(s.tapUntilLogged("F7", "HandleKeyPress: 2"));
  ASSERT_TRUE(s.waitForCacheFiles(1));
  s.input->tap("F6");
  ASSERT_TRUE(s.tapUntilLogged("F7", "HandleKeyPress: 2"));
  ASSERT_TRUE(s.waitForCacheFiles(2));
  // Nothing pressed while the window was open acted on its closing either.
  EXPECT_EQ(s.countLog("HandleKeyPress: 3"), 0);
  // A tap made while the shot was still being processed meets the monitor's key latch; the
  // poll after it releases the latch, so a later tap acts.
  ASSERT_TRUE(s.tapUntilLogged("F9", "HandleKeyPress: 3"));
  EXPECT_EQ(s.countLog("HandleKeyPress: 2"), 2) << "F7 acted while the preferences window was open";
  EXPECT_EQ(s.countLog("HandleKeyPress: 3"), 1) << "F6 still starts a region shot";
  ASSERT_TRUE(s.waitForOverlay());
  s.input->tap("Escape");
  ASSERT_TRUE(s.waitForLog(" -- SuperSelection.Close()"));

  // The window's closing wrote the new key into the preferences file.
  QFile file(s.xdg.config() + "/Vellicor Prefs");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray content = file.readAll();
  EXPECT_TRUE(content.contains(QByteArray("regionkey") + char(0) + char(1) + char(101)));
}

// A PC keyboard's screenshot key: Print Screen set as the full-screen key, stored as the code of
// the Mac key in its place (F13, 105), takes the shot.
TEST_F(PreferencesRun, PrintScreenSetAsTheFullScreenKeyTakesTheShot) {
  const QRect prefs = openPreferences();
  ASSERT_FALSE(prefs.isNull());
  // The field beside "Full Screenshot" (206, 54, 297 x 22).
  const QPoint field = onPage(prefs, 206 + 148, 54 + 11);
  // Keys go to the field only once the window holds the keyboard.
  ASSERT_TRUE(s.waitForFocus(kPreferences)) << s.input->focusedWindowName().toStdString();
  s.input->click(field.x(), field.y());
  s.input->tap("Print");
  ASSERT_TRUE(s.waitForLog("Hot key set in EditField2: Print Screen")) << s.log().constData();
  ASSERT_TRUE(s.input->closeWindow(kPreferences));
  ASSERT_TRUE(s.waitForNoWindow(kPreferences));

  // Another program's window has the keyboard: the new key is taken from it, as the old ones were.
  s.input->createKeyWindow(QRect(100, 100, 300, 200), "Key Window");
  ASSERT_TRUE(s.waitForFocus("Key Window"));
  // A tap meeting the monitor's latch is not acted on; a later one is.
  ASSERT_TRUE(s.tapUntilLogged("Print", "HandleKeyPress: 2")) << "Print Screen took no shot";
  ASSERT_TRUE(s.waitForCacheFiles(1));
  QStringList keys;
  s.input->tap("b");
  ASSERT_TRUE(VellicorProcess::waitFor([&] {
    keys += s.input->takeKeyPresses();
    return keys.contains("b");
  }));
  EXPECT_EQ(keys, QStringList{"b"}) << "the hot key also reached the focused window";
  ASSERT_TRUE(s.quit());
  EXPECT_EQ(s.savedPref("screenshotkey"), QByteArray(1, char(105)));
}

TEST_F(PreferencesRun, ImageCacheFolderJoinsTheShotsOrIsRefusedWithAMessage) {
  ASSERT_TRUE(s.tapUntilLogged("F7", "HandleKeyPress: 2"));
  ASSERT_TRUE(s.waitForCacheFiles(1));
  const QString oldShot = s.cacheFiles().first();

  // Another place that already keeps a shot of its own.
  const QString other = s.xdg.root() + "/Other Place";
  QDir().mkpath(other + "/Image Cache");
  QImage picture(16, 16, QImage::Format_RGB32);
  picture.fill(Qt::green);
  ASSERT_TRUE(picture.save(other + "/Image Cache/kept there.png"));
  const QString blocked = s.xdg.root() + "/Blocked";
  QDir().mkpath(blocked);
  QFile inTheWay(blocked + "/Image Cache");
  ASSERT_TRUE(inTheWay.open(QIODevice::WriteOnly));
  inTheWay.close();

  const QRect prefs = openPreferences();
  ASSERT_FALSE(prefs.isNull());
  ASSERT_TRUE(showPage(prefs, 0));
  ASSERT_TRUE(chooseImageCacheFolder(prefs, other));
  QByteArray index;
  EXPECT_TRUE(VellicorProcess::waitFor([&] {
    QFile file(other + "/Image Cache/picdata.txt");
    index = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    return index.contains(oldShot.toUtf8()) && index.contains("kept there.png");
  })) << "the new index lists the old and the new shots: " << index.constData();

  ASSERT_TRUE(chooseImageCacheFolder(prefs, blocked));
  EXPECT_FALSE(s.waitForWindow("Vellicor").isNull()) << "no message about the refused folder";
  EXPECT_TRUE(s.waitForLog(("Image cache location refused, cannot write there: " + blocked).toUtf8()));
  EXPECT_TRUE(s.program->running()) << "a refused folder must never quit the program";

  // The cache stayed in the place chosen before: the next shot lands there.
  ASSERT_TRUE(s.waitForFocus("Vellicor"));
  s.input->tap("Return");
  ASSERT_TRUE(s.waitForNoWindow("Vellicor"));
  ASSERT_TRUE(s.input->closeWindow(kPreferences));
  ASSERT_TRUE(s.waitForNoWindow(kPreferences));
  ASSERT_TRUE(s.tapUntilLogged("F7", "HandleKeyPress: 2"));
  EXPECT_TRUE(VellicorProcess::waitFor([&] {
    return QDir(other + "/Image Cache").entryList({"*.pict"}, QDir::Files).size() == 1;
  })) << QDir(other + "/Image Cache").entryList().join(", ").toStdString();
}

TEST_F(PreferencesRun, AThemeFolderDraggedOntoTheListIsInstalledAndListed) {
  const QString download = s.xdg.root() + "/Downloads";
  ThemeFixtures::makeTheme(download, "Dropped Theme", "dropped");
  const QRect prefs = openPreferences();
  ASSERT_FALSE(prefs.isNull());
  ASSERT_TRUE(showPage(prefs, 1)) << s.log().right(1500).constData();
  // The list (20, 20, 146 x 195) is on show once its page is.
  const QPoint list = onPage(prefs, 20 + 73, 20 + 97);
  ASSERT_TRUE(VellicorProcess::waitFor([&] {
    return qGray(s.input->grabRoot(QRect(list, QSize(1, 1))).pixel(0, 0)) > 240;
  }));
  ASSERT_TRUE(s.input->dropFiles(list, {download}));
  EXPECT_TRUE(VellicorProcess::waitFor(
      [&] { return QFile::exists(s.xdg.supportFolder() + "/Themes/dropped/themedata.txt"); }));

  // Listed last: End in the list chooses it, and closing stores its name.
  const QPoint firstRow = onPage(prefs, 20 + 40, 20 + 8);
  s.input->click(firstRow.x(), firstRow.y());
  s.input->tap("End");
  ASSERT_TRUE(s.input->closeWindow(kPreferences));
  ASSERT_TRUE(s.waitForNoWindow(kPreferences));
  QFile file(s.xdg.config() + "/Vellicor Prefs");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.readAll().contains(QByteArray("theme") + char(0) + char(13) + "Dropped Theme"));
}

namespace {
// Under openbox, which closes a window on Alt-F4.
class PreferencesRunUnderOpenbox : public PreferencesRun {
protected:
  void SetUp() override { startProgram(true); }
  // Clicks the key field at this top on the Keys page, presses F9 there and closes the window
  // with the keys users close windows with; the field's own log line tells it took F9.
  void setF9ThenClose(const QRect& prefs, int fieldTop, const char* field, const char* modifier, const char* key) {
    // A click that comes before the window manager has given the window the focus may be lost,
    // and on a loaded machine openbox may still be placing it: the field is found where the
    // window is at each try.
    const QByteArray set = QByteArray("Hot key set in ") + field + ": F9";
    bool taken = false;
    for (int attempt = 0; attempt < 3 && !taken; ++attempt) {
      s.waitForFocus(kPreferences, 3000);
      const QRect now = s.input->windowGeometry(kPreferences);
      const QPoint at = onPage(now.isNull() ? prefs : now, 206 + 148, fieldTop + 11);
      s.input->click(at.x(), at.y());
      s.input->tap("F9");
      taken = s.waitForLog(set, 1, 3000);
    }
    ASSERT_TRUE(taken) << "the field did not take F9; the keyboard is with \"" << s.input->focusedWindowName().toStdString()
                       << "\"; the log ends:\n" << s.log().right(1500).constData();
    chord(modifier, key);
  }
};
}  // namespace

// The keys that close the window never become the hot key: the field keeps F9, closing saves it
// and F9 works at once. Each case in a program of its own, so F9 is one action's key only.
struct ClosingKeysCase {
  const char* name;
  int fieldTop;
  const char* field;
  const char* pref;
  const char* modifier;
  const char* key;
};
void PrintTo(const ClosingKeysCase& c, std::ostream* out) { *out << c.name; }

class ClosingKeys : public PreferencesRunUnderOpenbox, public ::testing::WithParamInterface<ClosingKeysCase> {};

TEST_P(ClosingKeys, F9ThenTheClosingKeysKeepsF9AndF9Works) {
  const ClosingKeysCase& c = GetParam();
  const bool region = std::string(c.pref) == "regionkey";
  const QRect prefs = openPreferences();
  ASSERT_FALSE(prefs.isNull());
  setF9ThenClose(prefs, c.fieldTop, c.field, c.modifier, c.key);
  ASSERT_TRUE(s.waitForNoWindow(kPreferences)) << "the keys did not close the window";
  EXPECT_EQ(s.savedPref(c.pref), QByteArray(1, char(101))) << "F9 is the saved key";
  EXPECT_EQ(s.countLog(QByteArray("Hot key set in ") + c.field + ": F9"), 1) << "another key was set after F9";
  // F9 now does the field's action (F8 showed the tools window before); a tap that meets the
  // monitor's latch of the closing keys is not acted on, a later one is.
  if (!region) {
    ASSERT_FALSE(s.tapUntilWindow("F9", kTools).isNull())
        << "F9 does nothing after the window closed; the log ends:\n" << s.log().right(1500).constData();
    return;
  }
  ASSERT_TRUE(s.tapUntilLogged("F9", "HandleKeyPress: 3")) << "F9 does nothing after the window closed";
  ASSERT_TRUE(s.waitForOverlay());
  s.input->tap("Escape");
  ASSERT_TRUE(s.waitForLog(" -- SuperSelection.Close()"));
  // Neither Control nor Alt alone fires now.
  const int before = s.countLog("HandleKeyPress: 1") + s.countLog("HandleKeyPress: 3");
  s.input->tap("Control_L");
  s.input->tap("Alt_L");
  ASSERT_TRUE(s.tapUntilLogged("F7", "HandleKeyPress: 2"));
  EXPECT_EQ(s.countLog("HandleKeyPress: 1") + s.countLog("HandleKeyPress: 3"), before);
}

INSTANTIATE_TEST_SUITE_P(
    PreferencesRunUnderOpenbox, ClosingKeys,
    ::testing::Values(ClosingKeysCase{"CtrlWInRegionScreenshot", 88, "EditField4", "regionkey", "Control_L", "w"},
                      ClosingKeysCase{"AltF4InShowMainWindow", 20, "EditField1", "invokekey", "Alt_L", "F4"}),
    [](const ::testing::TestParamInfo<ClosingKeysCase>& info) { return std::string(info.param.name); });

// Quit from the keyboard while a key field has the focus saves the key shown there.
TEST_F(PreferencesRunUnderOpenbox, F9ThenCtrlQQuitsAndSavesF9) {
  const QRect prefs = openPreferences();
  ASSERT_FALSE(prefs.isNull());
  setF9ThenClose(prefs, 20, "EditField1", "Control_L", "q");
  ASSERT_TRUE(VellicorProcess::waitFor([&] { return !s.program->running(); }, 10000)) << "Ctrl-Q did not quit";
  EXPECT_EQ(s.savedPref("invokekey"), QByteArray(1, char(101)));
}

namespace {
// A field of the Keys page at this top (206, top, 297 x 22), inside its border.
QRect keyFieldInside(const QRect& prefs, int top) {
  return QRect(prefs.left() + 206 + 4, prefs.top() + prefs.height() - 277 + top + 4, 297 - 8, 22 - 8);
}
// Whether the field is on the screen: its light background, at its right end where no key's name
// reaches (the desktop behind is black).
bool drawn(XTestDriver& input, const QRect& inside) {
  const QImage image = input.grabRoot(QRect(inside.right() - 2, inside.top(), 3, inside.height()));
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 200) return false;
  return true;
}
// Whether the field shows any text: dark pixels of its letters.
bool showsText(XTestDriver& input, const QRect& inside) {
  const QImage image = input.grabRoot(inside);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 80) return true;
  return false;
}
}  // namespace

// Caps Lock alone in the "Region Screenshot" field switches F6 off: the field empties, F6 takes
// no region shot, holds no grab (another program's window receives it), and stays so after a
// restart; Defaults, reached by Tab and pressed with Space, brings F6 back.
TEST_F(PreferencesRun, CapsLockAloneSwitchesTheRegionKeyOffUntilDefaultsAlsoAfterARestart) {
  QRect prefs = openPreferences();
  ASSERT_FALSE(prefs.isNull());
  const QRect field = keyFieldInside(prefs, 88);
  ASSERT_TRUE(VellicorProcess::waitFor([&] { return drawn(*s.input, field) && showsText(*s.input, field); }))
      << "F6 is not shown";
  s.input->click(field.center().x(), field.center().y());
  s.input->tap("Caps_Lock");
  ASSERT_TRUE(s.waitForLog("Hot key switched off in EditField4")) << s.log().right(1500).constData();
  // Caps Lock again, to unlock it: the key stays off.
  s.input->tap("Caps_Lock");
  ASSERT_TRUE(s.waitForLog("Hot key switched off in EditField4", 2));
  EXPECT_TRUE(VellicorProcess::waitFor([&] { return !showsText(*s.input, field); })) << "the field still shows a key";
  EXPECT_TRUE(s.input->mappedWindowNames().contains(kPreferences));
  ASSERT_TRUE(s.input->closeWindow(kPreferences));
  ASSERT_TRUE(s.waitForNoWindow(kPreferences));

  // F6 goes to the focused window of another program, and the program does nothing on it; F7,
  // before and after, shows the monitor polls.
  QStringList keys;
  const auto f6IsFree = [&](const QString& window) {
    s.input->createKeyWindow(QRect(100, 100, 300, 200), window);
    if (!s.waitForFocus(window)) return ::testing::AssertionFailure() << "no focus for " << window.toStdString();
    if (!s.tapUntilLogged("F7", "HandleKeyPress: 2")) return ::testing::AssertionFailure() << "F7 took no shot";
    keys.clear();
    s.input->keyDown("F6");
    const bool received = VellicorProcess::waitFor([&] {
      keys += s.input->takeKeyPresses();
      return keys.contains("F6");
    });
    s.input->keyUp("F6");
    if (!received) return ::testing::AssertionFailure() << "F6 is still taken: " << keys.join(", ").toStdString();
    if (!s.tapUntilLogged("F7", "HandleKeyPress: 2")) return ::testing::AssertionFailure() << "F7 took no shot";
    if (s.countLog("HandleKeyPress: 3") != 0) return ::testing::AssertionFailure() << "F6 started a region shot";
    return ::testing::AssertionSuccess();
  };
  EXPECT_TRUE(f6IsFree("Editor"));
  ASSERT_TRUE(s.quit());
  // Stored as the empty value, not left out (which would give the default back).
  QFile file(s.xdg.config() + "/Vellicor Prefs");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.readAll().contains(QByteArray("\0\x09regionkey\0\0", 13)));

  // A crash marker makes the next start log again, so start() can see it finish.
  QFile marker(s.xdg.supportFolder() + "/pidfile");
  ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
  marker.close();
  ASSERT_TRUE(s.start()) << s.program->stderrText().constData();
  EXPECT_TRUE(f6IsFree("Editor after the restart"));

  prefs = openPreferences();
  ASSERT_FALSE(prefs.isNull());
  const QRect region = keyFieldInside(prefs, 88);
  // The field is empty once the window has drawn it and the key in the field above it.
  const QRect fullScreen = keyFieldInside(prefs, 54);
  ASSERT_TRUE(VellicorProcess::waitFor([&] {
    return drawn(*s.input, fullScreen) && showsText(*s.input, fullScreen) && drawn(*s.input, region);
  }));
  EXPECT_FALSE(showsText(*s.input, region)) << "the field shows a key after the restart";
  // From the region field, Tab, Tab reaches Defaults; Space presses it.
  s.input->click(region.center().x(), region.center().y());
  s.input->tap("Tab");
  s.input->tap("Tab");
  s.input->tap("space");
  EXPECT_TRUE(VellicorProcess::waitFor([&] { return showsText(*s.input, region); })) << "Defaults showed no F6";
  ASSERT_TRUE(s.input->closeWindow(kPreferences));
  ASSERT_TRUE(s.waitForNoWindow(kPreferences));
  ASSERT_TRUE(s.tapUntilLogged("F6", "HandleKeyPress: 3")) << "F6 is not back after Defaults";
  ASSERT_TRUE(s.waitForOverlay());
  s.input->tap("Escape");
  ASSERT_TRUE(s.waitForLog(" -- SuperSelection.Close()"));
}

// Escape in a key field is taken as the key and the window stays open; Shift-Tab moves on, Ctrl-W
// closes it, and Escape then takes the full-screen shot.
TEST_F(PreferencesRun, EscapeInAKeyFieldBecomesTheHotKeyAndTheWindowStaysOpen) {
  const QRect prefs = openPreferences();
  ASSERT_FALSE(prefs.isNull());
  const QRect fullScreen = keyFieldInside(prefs, 54);
  s.input->click(fullScreen.center().x(), fullScreen.center().y());
  s.input->tap("Escape");
  ASSERT_TRUE(s.waitForLog("Hot key set in EditField2: Esc")) << s.log().right(1500).constData();
  EXPECT_TRUE(s.input->mappedWindowNames().contains(kPreferences)) << "Escape closed the window";
  // Shift-Tab goes back to the "Show Main Window" field, which takes F9.
  chord("Shift_L", "Tab");
  s.input->tap("F9");
  ASSERT_TRUE(s.waitForLog("Hot key set in EditField1: F9")) << s.log().right(1500).constData();
  EXPECT_EQ(s.countLog("Hot key set in EditField2: Esc"), 1) << "Shift-Tab was taken as a key";
  chord("Control_L", "w");
  ASSERT_TRUE(s.waitForNoWindow(kPreferences)) << "Ctrl-W did not close the window";

  ASSERT_TRUE(s.tapUntilLogged("Escape", "HandleKeyPress: 2")) << "Escape took no shot";
  EXPECT_TRUE(s.waitForCacheFiles(1));
  EXPECT_FALSE(s.tapUntilWindow("F9", kTools).isNull()) << "F9 does not show the tools window";
  ASSERT_TRUE(s.quit());
  EXPECT_EQ(s.savedPref("screenshotkey"), QByteArray(1, char(53)));
  EXPECT_EQ(s.savedPref("invokekey"), QByteArray(1, char(101)));
}

namespace {
// A combination pressed as a quick hand or a macro tool does: the modifiers and the key down in
// one flush, all up at once.
struct TogetherRow {
  const char* name;
  QStringList modifiers;
  const char* key;
  // The field's text, and the codes stored under "regionkey".
  const char* shown;
  QByteArray stored;
};
}  // namespace

// Each combination pressed 200 times in the "Region Screenshot" field, modifiers and key sent
// together, is taken whole every time, never as the bare key; closing stores it, and the hot-key
// monitor then starts a region shot on it and not on the bare key.
TEST_F(PreferencesRun, AModifierPressedTogetherWithTheKeyIsNeverLost) {
  const TogetherRow rows[] = {
      {"Control-S", {"Control_L"}, "s", "Control-S", QByteArray("\x01\x3b", 2)},
      {"Control-K", {"Control_L"}, "k", "Control-K", QByteArray("\x28\x3b", 2)},
      {"Control-P", {"Control_L"}, "p", "Control-P", QByteArray("\x23\x3b", 2)},
      {"right Control-S", {"Control_R"}, "s", "Control-S", QByteArray("\x01\x3b", 2)},
      {"Shift-Alt-F5", {"Shift_L", "Alt_L"}, "F5", "Shift-Alt-F5", QByteArray("\x38\x3a\x60", 3)},
      {"Super-Print", {"Super_L"}, "Print", "Super-Print Screen", QByteArray("\x37\x69", 2)},
  };
  constexpr int kPresses = 200;
  const QByteArray setPrefix = "Hot key set in EditField4: ";
  const auto setLinesSince = [&](int mark) {
    QList<QByteArray> set;
    const QList<QByteArray> lines = s.logLines();
    for (int i = mark; i < lines.size(); ++i)
      if (lines[i].startsWith(setPrefix)) set.append(lines[i].mid(setPrefix.size()));
    return set;
  };
  // Presses the combination until the monitor acts on it: a press before the monitor restarted,
  // or one that meets the latch of the last, is not acted on.
  const auto togetherUntilLogged = [&](const TogetherRow& row, const QByteArray& line) {
    const int before = s.countLog(line);
    for (int attempt = 0; attempt < 5; ++attempt) {
      s.input->tapTogether(row.modifiers, row.key);
      if (s.waitForLog(line, before + 1, 2000)) return true;
    }
    return false;
  };
  for (const TogetherRow& row : rows) {
    SCOPED_TRACE(row.name);
    const QRect prefs = openPreferences();
    ASSERT_FALSE(prefs.isNull()) << "windows: " << s.input->mappedWindowNames().join(", ").toStdString()
                                 << "; the keyboard is with \"" << s.input->focusedWindowName().toStdString() << "\"";
    const QPoint field = onPage(prefs, 206 + 148, 88 + 11);
    s.input->click(field.x(), field.y());
    const int mark = int(s.logLines().size()) - 1;
    for (int press = 0; press < kPresses; ++press) s.input->tapTogether(row.modifiers, row.key);
    QList<QByteArray> set;
    ASSERT_TRUE(VellicorProcess::waitFor([&] { return (set = setLinesSince(mark)).size() >= kPresses; }, 30000))
        << "the field took " << set.size() << " of the presses";
    EXPECT_EQ(set.size(), kPresses);
    QList<QByteArray> others;
    for (const QByteArray& shown : set)
      if (shown != row.shown && !others.contains(shown)) others.append(shown);
    EXPECT_EQ(set.count(row.shown), kPresses) << "the field also took: " << others.join(", ").constData();
    ASSERT_TRUE(s.input->closeWindow(kPreferences));
    ASSERT_TRUE(s.waitForNoWindow(kPreferences));
    ASSERT_TRUE(VellicorProcess::waitFor([&] { return s.savedPref("regionkey") == row.stored; }))
        << "stored: " << s.savedPref("regionkey").toHex().constData();

    // The monitor fires on the combination pressed the same way.
    const int regions = s.countLog("HandleKeyPress: 3");
    ASSERT_TRUE(togetherUntilLogged(row, "HandleKeyPress: 3")) << "the combination started no region shot";
    ASSERT_TRUE(s.waitForOverlay());
    s.input->tap("Escape");
    ASSERT_TRUE(s.waitForNoWindow("Untitled"));
    // Not on the bare key: a full-screen shot after it shows it has been read.
    s.input->tapTogether({}, row.key);
    ASSERT_TRUE(s.tapUntilLogged("F7", "HandleKeyPress: 2"));
    EXPECT_EQ(s.countLog("HandleKeyPress: 3"), regions + 1) << "the bare key started a region shot";
  }
}

// A start-up settings file whose value is not understood is told on standard error, with the file.
TEST(StartupSettingsRun, AValueNotUnderstoodIsToldOnStandardError) {
  ProgramSession s;
  const QString copy = s.xdg.config() + "/Vellicor Startup.conf";
  QFile file(copy);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("TrayIcon=off\n");
  file.close();
  ASSERT_TRUE(s.start()) << s.program->stderrText().constData();
  EXPECT_TRUE(VellicorProcess::waitFor([&] {
    return s.program->stderrText().contains(
        ("vellicor: " + copy + ": the TrayIcon value \"off\" is not understood (True or False); the tray icon shows")
            .toUtf8());
  })) << s.program->stderrText().constData();
  EXPECT_TRUE(s.program->running());
}

namespace {
// The preferences window with "Show Preview Window" chosen after a shot and the watermark on.
class PreferencesFocusRun : public PreferencesRun {
protected:
  void SetUp() override {
    s.setPrefs({{"PPFunction", "1"}, {"showcursor", "False"}, {"FadeDelay", "9"}, {"watermarkUsed", "True"},
                {"watermarkText", "Mine"}});
    ASSERT_TRUE(s.start()) << s.program->stderrText().constData();
    s.input->moveTo(5, 5);
  }
  // A key as a user presses it: "Tab", or a modifier held while the key is tapped ("Shift_L+Tab").
  void press(const QString& combination) {
    const QStringList keys = combination.split('+');
    if (keys.size() == 2) chord(keys[0].toLatin1().constData(), keys[1].toLatin1().constData());
    else s.input->tap(keys[0].toLatin1().constData());
  }
};

struct GroupRow {
  const char* what;
  QStringList keys;  // pressed once the Post Processing page was clicked open
  const char* stored;  // "PPFunction" afterwards
};
}  // namespace

// The Post Processing group takes the focus on its chosen option, entered by the page's opening,
// by Tab from before it or Shift+Tab from after it; the arrows then move the choice from there.
// Each row in a newly opened window, the choice left by the row before; checked in the
// preferences file the window writes as it closes.
TEST_F(PreferencesFocusRun, ThePostProcessingGroupTakesTheFocusOnItsChosenOption) {
  const QList<GroupRow> rows = {
      {"Space on the page as it opens", {"space"}, "1"},
      {"out by Shift+Tab, in by Tab, Down, Down", {"Shift_L+Tab", "Tab", "Down", "Down"}, "3"},
      {"out by Tab, in by Shift+Tab, Up", {"Tab", "Shift_L+Tab", "Up"}, "2"},
      {"Up, out by Tab and in by Shift+Tab, Up, out by Shift+Tab and in by Tab, Space",
       {"Up", "Tab", "Shift_L+Tab", "Up", "Shift_L+Tab", "Tab", "space"}, "0"},
      {"out by Shift+Tab, in by Tab, Down", {"Shift_L+Tab", "Tab", "Down"}, "1"},
  };
  for (const GroupRow& row : rows) {
    SCOPED_TRACE(row.what);
    const QRect prefs = openPreferences();
    ASSERT_FALSE(prefs.isNull());
    // "PostProcessing", the fourth button from the right.
    ASSERT_TRUE(showPage(prefs, 3));
    for (const QString& key : row.keys) press(key);
    chord("Control_L", "w");
    ASSERT_TRUE(s.waitForNoWindow(kPreferences));
    EXPECT_TRUE(VellicorProcess::waitFor([&] { return s.savedPref("PPFunction") == row.stored; }, 3000))
        << "stored " << s.savedPref("PPFunction").constData();
  }
  ASSERT_TRUE(s.quit());
  EXPECT_EQ(s.savedPref("PPFunction"), QByteArray("1"));
}

// The theme list holds the keyboard once its page is clicked open, and shows it: its picture
// changes when Shift+Tab takes the keyboard away to the toolbar, and again when Tab returns it.
TEST_F(PreferencesFocusRun, TheThemeListShowsWhenItHoldsTheKeyboard) {
  const QRect prefs = openPreferences();
  ASSERT_FALSE(prefs.isNull());
  ASSERT_TRUE(showPage(prefs, 1));
  // "ListBox2" = 20, 20, 146 x 195 on the page, with the pixels round it.
  const QRect list(onPage(prefs, 20 - 3, 20 - 3), QSize(146 + 6, 195 + 6));
  const auto grab = [&] { return s.input->grabRoot(list).convertToFormat(QImage::Format_RGB32); };
  // The page as it opened (the list with the keyboard), once it reads the same twice running.
  QImage holding, before;
  ASSERT_TRUE(VellicorProcess::waitFor([&] {
    before = holding;
    holding = grab();
    return !before.isNull() && holding == before && qGray(holding.pixel(1, 1)) > 150;
  }));
  press("Shift_L+Tab");
  // Once the list is drawn again, reading the same twice running.
  QImage without, last;
  EXPECT_TRUE(VellicorProcess::waitFor(
      [&] {
        last = without;
        without = grab();
        return VisiblyChanged(holding, without) >= 12 && without == last;
      },
      5000))
      << "the list looks the same without the keyboard";
  press("Tab");
  EXPECT_TRUE(VellicorProcess::waitFor([&] { return VisiblyChanged(grab(), without) >= 12; }, 5000))
      << "the list did not show the keyboard again";
  chord("Control_L", "w");
  ASSERT_TRUE(s.waitForNoWindow(kPreferences));
}

namespace {
struct WatermarkRoad {
  const char* what;
  const char* selection;  // "clipboard" or "primary", offered this text first; none when null
  QByteArray offered;
  std::function<void(ProgramSession&, const QPoint& fieldEnd)> road;
  QByteArray stored;  // "watermarkText" in the file the closed window wrote
};
}  // namespace

// The Pictures page's watermark text takes no tab by any road: a paste by Ctrl+V, by its menu or by
// a middle click, a drop. Each row in a newly opened window, from a click past the end of the text.
TEST_F(PreferencesFocusRun, TheWatermarkTextTakesNoTabByAnyRoad) {
  SelectionText clipboard(s.xdg.environment(s.x.display()), "clipboard");
  SelectionText primary(s.xdg.environment(s.x.display()), "primary");
  const auto keys = [](QStringList pressed) {
    return [pressed](ProgramSession& s, const QPoint&) {
      for (const QString& key : pressed) {
        const QStringList parts = key.split('+');
        if (parts.size() == 2) s.input->keyDown(parts[0].toLatin1().constData());
        s.input->tap(parts.last().toLatin1().constData());
        if (parts.size() == 2) s.input->keyUp(parts[0].toLatin1().constData());
      }
    };
  };
  const QList<WatermarkRoad> roads = {
      {"Ctrl+V", "clipboard", "\tX", keys({"Control_L+v"}), "MineX"},
      {"Paste from the field's menu", "clipboard", "Y\t", keys({"Menu", "p"}), "MineXY"},
      {"a middle click", "primary", "\tZ",
       [](ProgramSession& s, const QPoint& end) { s.input->click(end.x(), end.y(), 2); }, "MineXYZ"},
      {"a drop", nullptr, {}, [](ProgramSession& s, const QPoint& end) { s.input->dropText(end, "\tW\t"); },
       "MineXYZW"},
  };
  for (const WatermarkRoad& row : roads) {
    SCOPED_TRACE(row.what);
    if (row.selection) { ASSERT_TRUE((QByteArray(row.selection) == "primary" ? primary : clipboard).offer(row.offered)); }
    const QRect prefs = openPreferences();
    ASSERT_FALSE(prefs.isNull());
    // "Pictures", the third button from the right; "EditField3" = 120, 88, 146 x 22 on it.
    ASSERT_TRUE(showPage(prefs, 2));
    const QPoint end = onPage(prefs, 120 + 140, 88 + 11);
    s.input->click(end.x(), end.y());
    s.input->moveTo(1, 1);
    row.road(s, end);
    chord("Control_L", "w");
    ASSERT_TRUE(s.waitForNoWindow(kPreferences));
    EXPECT_TRUE(VellicorProcess::waitFor([&] { return s.savedPref("watermarkText") == row.stored; }, 3000))
        << "stored \"" << s.savedPref("watermarkText").constData() << '"';
  }
  ASSERT_TRUE(s.quit());
}

// The Menu key pressed in a key field is the hot key it sets, and opens no menu: the key after it
// reaches the field too (an open menu would have taken it).
TEST_F(PreferencesFocusRun, TheMenuKeyInAKeyFieldSetsItAndOpensNoMenu) {
  const QRect prefs = openPreferences();
  ASSERT_FALSE(prefs.isNull());
  // The focus starts in the "Show Main Window" field.
  s.input->tap("Menu");
  s.input->tap("F9");
  EXPECT_TRUE(s.waitForLog("Hot key set in EditField1: F9", 1, 5000)) << "the key after Menu did not reach the field";
  EXPECT_EQ(s.countLog("Hot key set in EditField1: Menu"), 1) << s.log().right(300).constData();
  EXPECT_EQ(s.input->openMenus(), 0);
  chord("Control_L", "w");
  ASSERT_TRUE(s.waitForNoWindow(kPreferences));
}
