// Where the program's dialogs open with two monitors, under openbox: every dialog and message of a
// window's command is transient for that window (WM_TRANSIENT_FOR, read from the server) and stands
// on that window's monitor, while the pointer rests on the other one; a dialog that no window asked
// for (the save dialog after a hot key's shot) opens on the main monitor, wherever the pointer is.
#include "e2e/BrowserRunFixture.h"
#include "e2e/PlacePictures.h"
#include "support/MovieRunSteps.h"
#include "support/ProgramSession.h"
#include "shell/Rect.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <functional>

namespace {
constexpr int kWidth = 2048;
constexpr int kHeight = 768;
// Root coordinates: the main monitor on the right, the other on the left.
const QRect kMainMonitor(1024, 0, 1024, 768);
const QRect kLeftMonitor(0, 0, 1024, 768);
const QString kBrowser = QStringLiteral("Preview");

QString rect(const QRect& r) {
  return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The window with this title holds the keyboard, is transient for owner's window, and stands, frame
// included, wholly on monitor. owner empty: transient for no window that shows.
::testing::AssertionResult opensOn(ProgramSession& s, const QString& title, const QString& owner,
                                   const QRect& monitor) {
  if (!s.waitForFocus(title))
    return ::testing::AssertionFailure() << title.toStdString() << " never held the keyboard; windows: "
                                         << s.input->mappedWindowNames().join(", ").toStdString();
  const QString transient = s.input->transientFor(title);
  if (owner.isEmpty() ? !transient.isEmpty() && !transient.startsWith(QLatin1String("(hidden) ")) : transient != owner)
    return ::testing::AssertionFailure() << title.toStdString() << " is transient for \"" << transient.toStdString()
                                         << "\", not for " << (owner.isEmpty() ? "no window" : owner.toStdString());
  // Placed once the window manager framed it; a dialog elsewhere stays elsewhere.
  QRect frame;
  if (!VellicorProcess::waitFor([&] { return monitor.contains(frame = s.input->windowFrameGeometry(title)); }, 5000))
    return ::testing::AssertionFailure() << title.toStdString() << " stands at " << rect(frame).toStdString()
                                         << ", not on the monitor at " << rect(monitor).toStdString();
  return ::testing::AssertionSuccess();
}

class DialogOwnersRun : public BrowserRunFixture {
protected:
  DialogOwnersRun() : BrowserRunFixture(QSize(kWidth, kHeight)) {}
  void SetUp() override {
    s.input->setMonitors({kMainMonitor, kLeftMonitor});
    BrowserRunFixture::SetUp();
  }

  // The pointer rests on the monitor the window under test is not on.
  void restPointerOn(const QRect& monitor) { s.input->moveTo(monitor.center().x(), monitor.center().y()); }

  // Keys pressed together, modifiers first.
  void chord(std::initializer_list<const char*> modifiers, const char* key) {
    for (const char* m : modifiers) s.input->keyDown(m);
    s.input->tap(key);
    for (auto m = std::rbegin(modifiers); m != std::rend(modifiers); ++m) s.input->keyUp(*m);
  }

  // Moves a window of the program, as a user drags it, to this place on the root; its rectangle there.
  QRect moveWindow(const QString& title, const QPoint& to) {
    // Once the program has placed the window it has just shown, framed.
    if (!s.input->settle(title)) return {};
    QProcess xdotool;
    xdotool.setProcessEnvironment(s.xdg.environment(s.x.display()));
    // Every window of that name: the program may keep an unmapped one too.
    xdotool.start("xdotool", {"search", "--name", "^" + title + "$", "windowmove", "%@", QString::number(to.x()),
                              QString::number(to.y())});
    if (!xdotool.waitForFinished(10000)) return {};
    QRect place;
    VellicorProcess::waitFor([&] { return kLeftMonitor.contains(place = s.input->windowFrameGeometry(title)); }, 5000);
    // The program has seen the move, and left the window there.
    if (!s.input->settle(title)) return {};
    place = s.input->windowFrameGeometry(title);
    return kLeftMonitor.contains(place) ? s.input->windowGeometry(title) : QRect();
  }
};

// The browser on the left monitor, the pointer on the main one: each command's dialogs, one after
// another as a command opens them, open over the browser (the export window's over it).
TEST_F(DialogOwnersRun, ABrowserCommandsDialogsOpenOnItsMonitor) {
  s.setPrefs({{"PPFunction", "1"}, {"showcursor", "False"}, {"exportFormat", "NONE"}, {"warndelete", "True"}});
  {
    QFile kept(home + "/kept.jpg");
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.write("an earlier picture");
  }
  ASSERT_TRUE(s.start()) << s.program->stderrText().constData();
  // The full-screen key's chooser keeps both monitors, each in its colour; the browser then shows
  // the last shot, the left monitor's.
  constexpr unsigned kMainColour = 0xd02020, kLeftColour = 0x2020d0;
  s.input->fillRoot(kMainMonitor, kMainColour);
  s.input->fillRoot(kLeftMonitor, kLeftColour);
  ASSERT_FALSE(s.tapUntilWindow("F7", "Capture Screens").isNull());
  ASSERT_TRUE(s.waitForFocus("Capture Screens"));
  s.input->tap("Return");
  ASSERT_TRUE(s.waitForCacheFiles(2));
  ASSERT_FALSE(s.waitForWindow(kBrowser).isNull());
  const QRect browser = moveWindow(kBrowser, QPoint(40, 60));
  ASSERT_FALSE(browser.isNull()) << "the browser stands at "
                                 << rect(s.input->windowFrameGeometry(kBrowser)).toStdString();
  // The main monitor's shot in the strip, not chosen.
  const QPoint mainShot = thumbnail(browser, kMainColour);
  ASSERT_FALSE(mainShot.isNull());

  // Opens the browser's File menu with a click on the menu bar and leaves the pointer on the main
  // monitor, the menu open and no row chosen.
  const auto fileMenu = [&] {
    s.input->click(browser.x() + 18, browser.y() + 10);
    if (!VellicorProcess::waitFor([&] { return s.input->openMenus() > 0; }, 5000)) return false;
    restPointerOn(kMainMonitor);
    return true;
  };
  // The preview's context menu, the same way.
  const auto contextMenu = [&] {
    const QPoint at = browser.topLeft() + QPoint(126 + (browser.width() - 126) / 2, browser.height() / 2);
    s.input->click(at.x(), at.y(), 3);
    if (!VellicorProcess::waitFor([&] { return s.input->openMenus() > 0; }, 5000)) return false;
    restPointerOn(kMainMonitor);
    return true;
  };
  // Control-click on the main monitor's shot: chosen with the other one, or no more.
  const auto toggleMainShot = [&] {
    s.input->keyDown("Control_L");
    s.input->click(mainShot.x(), mainShot.y());
    s.input->keyUp("Control_L");
    restPointerOn(kMainMonitor);
  };
  const auto tap = [&](const char* key) { return [this, key] { s.input->tap(key); }; };
  const auto nothing = [] { return true; };
  const QString exporter = QStringLiteral("Save Multiple Images");
  const QString folderDialog = QStringLiteral("Choose a folder to save the pictures to.");

  const struct Step {
    const char* what;
    int rounds;                  // 1: the first round only, 2: the second only, 3: both
    bool fromBrowser;            // opened from the browser, rather than by the step before
    std::function<bool()> open;  // false when what opens it did not come
    QString dialog, owner;
    std::function<void()> answer;
    bool closes;  // the answer closes it, with no dialog after it
  } steps[] = {
      {"Control-S, the first save: the word on formats", 1, true, [&] { chord({"Control_L"}, "s"); return true; },
       "Vellicor", kBrowser, tap("Return"), false},
      {"then the format", 1, false, nothing, "Picture Format", kBrowser, tap("Return"), false},
      {"then the save dialog", 1, false, nothing, "Save As", kBrowser, tap("Escape"), true},
      {"Control-S, a later save: the save dialog, a taken name typed without its extension", 2, true,
       [&] { chord({"Control_L"}, "s"); return true; }, "Save As", kBrowser,
       [&] {
         chord({"Control_L"}, "a");
         s.type("kept");
         s.input->tap("Return");
       },
       false},
      {"then the question on replacing it", 2, false, nothing, "Vellicor", kBrowser, tap("Escape"), true},
      {"Control-Shift-S: the format", 3, true, [&] { chord({"Control_L", "Shift_L"}, "s"); return true; },
       "Picture Format", kBrowser, tap("Return"), false},
      {"then the save dialog", 3, false, nothing, "Save As", kBrowser, tap("Escape"), true},
      {"Control-P", 3, true, [&] { chord({"Control_L"}, "p"); return true; }, "Print", kBrowser, tap("Escape"), true},
      {"File > Page Setup", 3, true,
       [&] {
         if (!fileMenu()) return false;
         s.input->tap("Down");  // Save As
         s.input->tap("Down");  // Page Setup, past the separator
         s.input->tap("Return");
         return true;
       },
       "Page Setup", kBrowser, tap("Escape"), true},
      {"File > Save As", 3, true,
       [&] {
         if (!fileMenu()) return false;
         s.input->tap("Down");
         s.input->tap("Return");
         return true;
       },
       "Save As", kBrowser, tap("Escape"), true},
      {"Delete", 3, true, [&] { s.input->tap("Delete"); return true; }, "Delete Images?", kBrowser, tap("Escape"),
       true},
      {"Info from the context menu", 3, true,
       [&] {
         if (!contextMenu()) return false;
         s.input->tap("Down");
         s.input->tap("Return");
         return true;
       },
       "Picture Settings", kBrowser, tap("Escape"), true},
      {"two shots chosen, Control-S: the export window", 3, true,
       [&] {
         toggleMainShot();
         if (!s.waitForFocus(kBrowser)) return false;
         chord({"Control_L"}, "s");
         return true;
       },
       exporter, kBrowser, tap("Return"), false},
      {"then its Select Folder, by Return", 3, false, nothing, folderDialog, exporter, tap("Escape"), false},
      {"the export window again, closed by Escape", 3, false, nothing, exporter, kBrowser,
       [&] {
         s.input->tap("Escape");
         if (s.waitForNoWindow(exporter, 5000)) toggleMainShot();
       },
       true},
  };
  // Twice: the second time each window is made again or shown again.
  for (int round = 0; round < 2; ++round) {
    for (const Step& step : steps) {
      if (!(step.rounds & (1 << round))) continue;
      SCOPED_TRACE(QStringLiteral("round %1: %2").arg(round + 1).arg(step.what).toStdString());
      restPointerOn(kMainMonitor);
      if (step.fromBrowser) { ASSERT_TRUE(s.waitForFocus(kBrowser)) << s.input->focusedWindowName().toStdString(); }
      ASSERT_TRUE(step.open()) << "no menu opened";
      EXPECT_TRUE(opensOn(s, step.dialog, step.owner, kLeftMonitor));
      ASSERT_TRUE(s.waitForFocus(step.dialog));
      step.answer();
      if (step.closes) { ASSERT_TRUE(s.waitForNoWindow(step.dialog, 5000)); }
    }
  }
  EXPECT_EQ(QFile(home + "/kept.jpg").size(), qint64(strlen("an earlier picture")));
  EXPECT_TRUE(s.quit());
}

// A recording's result window moved to the left monitor, the pointer on the main one: its save
// dialog (Return presses Save), its compression settings and the question its close box asks open
// over it.
TEST_F(DialogOwnersRun, TheFinishedMoviesDialogsOpenOnItsMonitor) {
  s.setPrefs({{"PPFunction", "0"}, {"showcursor", "False"}, {"MovieFollowMouse", "False"},
              {"movieregion", Rect(100, 100, 160, 120).Serialize()}});
  // Frames on disk, so the test sees that some were recorded.
  ASSERT_TRUE(MovieRunSteps::startRecording(s, MovieRunSteps::FrameStore::OnDisk));
  const QDir cache(s.xdg.supportFolder() + "/Movie Cache");
  ASSERT_TRUE(VellicorProcess::waitFor([&] { return cache.entryList({"*.pict"}, QDir::Files).size() >= 3; }, 20000));
  const QString resultTitle = QStringLiteral("Finished Movie");
  ASSERT_FALSE(s.tapUntilWindow("F8", resultTitle).isNull());
  const QRect result = moveWindow(resultTitle, QPoint(200, 150));
  ASSERT_FALSE(result.isNull()) << "the result window stands at "
                                << rect(s.input->windowFrameGeometry(resultTitle)).toStdString();
  const struct Step {
    const char* what;
    std::function<void()> open;
    QString dialog;
  } steps[] = {
      {"Return: Save", [&] { s.input->tap("Return"); }, "Save As"},
      // Clicked: the pointer is on the window's monitor then, but the dialog is still its own.
      {"Settings, clicked",
       [&] { MovieRunSteps::click(s, result, MovieRunSteps::kResultHeight, QPoint(20 + 34, 232 + 10)); },
       "Compression Settings"},
      {"the close box: the question on saving", [&] { s.input->closeWindow(resultTitle); }, "Vellicor"},
  };
  for (int round = 0; round < 2; ++round)
    for (const Step& step : steps) {
      SCOPED_TRACE(QStringLiteral("round %1: %2").arg(round + 1).arg(step.what).toStdString());
      restPointerOn(kMainMonitor);
      ASSERT_TRUE(s.waitForFocus(resultTitle)) << s.input->focusedWindowName().toStdString();
      step.open();
      EXPECT_TRUE(opensOn(s, step.dialog, resultTitle, kLeftMonitor));
      ASSERT_TRUE(s.waitForFocus(step.dialog));
      // Cancel each: the recording waits, unsaved, in its window.
      s.input->tap("Escape");
      ASSERT_TRUE(s.waitForNoWindow(step.dialog, 5000));
    }
  // Delete, clicked, discards it.
  MovieRunSteps::click(s, result, MovieRunSteps::kResultHeight, MovieRunSteps::kDelete);
  ASSERT_TRUE(s.waitForNoWindow(resultTitle));
  EXPECT_TRUE(s.quit());
}

// Preferences moved to the left monitor: its folder chooser, and the message refusing the folder
// chosen (given while the pointer rests on the main monitor), open over it.
TEST_F(DialogOwnersRun, PreferencesDialogsOpenOnItsMonitor) {
  s.setPrefs({{"PPFunction", "0"}, {"showcursor", "False"}, {"FadeDelay", "9"}});
  ASSERT_TRUE(s.start()) << s.program->stderrText().constData();
  const QString prefsTitle = QStringLiteral("Preferences");
  const QRect tools = s.openToolsWindow();
  ASSERT_FALSE(tools.isNull());
  // Its preferences area ("ButtonPreferences" = 180, 183, 140, 20).
  s.input->click(tools.left() + 250, tools.top() + 193);
  ASSERT_TRUE(s.waitForFocus(prefsTitle));
  const QRect prefs = moveWindow(prefsTitle, QPoint(100, 80));
  ASSERT_FALSE(prefs.isNull()) << "Preferences stands at "
                               << rect(s.input->windowFrameGeometry(prefsTitle)).toStdString();
  // The page panel fills the window's bottom, 277 high, the toolbar's captions just above it; the
  // last caption is "Advanced".
  const QRect row(prefs.left(), prefs.bottom() + 1 - 277 - 26, prefs.width(), 22);
  int advanced = -1;
  ASSERT_TRUE(VellicorProcess::waitFor([&] {
    const QImage strip = s.input->grabRoot(row);
    for (int x = strip.width() - 1; x >= 0 && advanced < 0; --x)
      for (int y = 0; y < strip.height(); ++y)
        if (qGray(strip.pixel(x, y)) < 80) {
          advanced = x;
          break;
        }
    return advanced >= 0;
  }));
  // Inside the last caption, a few pixels left of its end.
  s.input->click(row.left() + advanced - 6, row.top() + row.height() / 2);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(s.waitForFocus(prefsTitle));
    // The image cache's Choose button, at 21, 97 on the page.
    s.input->click(prefs.left() + 21 + 40, prefs.bottom() + 1 - 277 + 97 + 10);
    ASSERT_FALSE(s.waitForWindow("Select Folder").isNull());
    restPointerOn(kMainMonitor);
    EXPECT_TRUE(opensOn(s, "Select Folder", prefsTitle, kLeftMonitor));
    // A folder where no image cache can be made.
    s.type("/proc");
    s.input->tap("Return");
    ASSERT_TRUE(s.waitForNoWindow("Select Folder"));
    EXPECT_TRUE(opensOn(s, "Vellicor", prefsTitle, kLeftMonitor));
    s.input->tap("Return");
    ASSERT_TRUE(s.waitForNoWindow("Vellicor"));
  }
  EXPECT_TRUE(s.quit());
}

// A region shot dragged on the left monitor, the pointer left there: the dialog post-processing
// opens (save or print, by "PPFunction") belongs to no window and opens on the main monitor, as the
// program's own windows do.
struct AfterShot {
  const char* ppFunction;
  const char* dialog;
};

class HotKeyDialogRun : public DialogOwnersRun, public ::testing::WithParamInterface<AfterShot> {};

TEST_P(HotKeyDialogRun, OpensOnTheMainMonitor) {
  s.setPrefs({{"PPFunction", GetParam().ppFunction}, {"showcursor", "False"}});
  ASSERT_TRUE(s.start()) << s.program->stderrText().constData();
  const QString dialog = QString::fromLatin1(GetParam().dialog);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(s.tapUntilLogged("F6", "HandleKeyPress: 3"));
    ASSERT_TRUE(s.waitForOverlay());
    ASSERT_TRUE(VellicorProcess::waitFor([&] { return s.input->windowGeometries("Untitled").size() == 2; }));
    PlacePictures::drag(*s.input, QPoint(100, 100), QPoint(300, 250));
    s.input->tap("Return");
    EXPECT_TRUE(opensOn(s, dialog, QString(), kMainMonitor));
    s.input->tap("Escape");
    ASSERT_TRUE(s.waitForNoWindow(dialog, 5000));
  }
  EXPECT_TRUE(s.quit());
}

INSTANTIATE_TEST_SUITE_P(PostProcessing, HotKeyDialogRun,
                         ::testing::Values(AfterShot{"3", "Save As"}, AfterShot{"2", "Print"}),
                         [](const ::testing::TestParamInfo<AfterShot>& info) {
                           return std::string(info.param.ppFunction[0] == '3' ? "SaveDialog" : "PrintDialog");
                         });
}  // namespace
