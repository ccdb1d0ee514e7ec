#include "support/ProgramSession.h"

#include <QDir>
#include <QThread>

#include <gtest/gtest.h>

#include <vector>

// The hot keys of the real program pressed through XTest, each with the modifiers a user might
// hold: a hot key fires only with exactly its own modifiers, and the lock keys do not count.
namespace {
const char* const kTools = "Vellicor Tools";

enum class Outcome { Nothing, ToolsWindow, FullScreenShot, RegionOverlay, WindowPick };

QByteArray pressLine(Outcome outcome) {
  switch (outcome) {
    case Outcome::ToolsWindow: return "HandleKeyPress: 1";
    case Outcome::FullScreenShot: return "HandleKeyPress: 2";
    case Outcome::RegionOverlay: return "HandleKeyPress: 3";
    case Outcome::WindowPick: return "HandleKeyPress: 5";
    case Outcome::Nothing: break;
  }
  return {};
}

// When the modifiers go down and up around the key.
enum class Order {
  Around,          // down before the key, up after it
  UpBeforeTheKey,  // down before the key, let go while it is still held
  DownAfterTheKey  // pressed and let go while the key, pressed alone, is held
};

struct KeyRow {
  const char* name;
  std::vector<const char*> held;
  const char* key;
  // A lock key switched on before the row and off after it (empty: none).
  const char* lock;
  Outcome outcome;
  Order order = Order::Around;
};

class HotKeysRun : public ::testing::Test {
protected:
  // The "HandleKeyPress" lines logged after the first `mark` lines of the log.
  QList<QByteArray> pressesSince(int mark) const {
    QList<QByteArray> presses;
    const QList<QByteArray> lines = s.logLines();
    for (int i = mark; i < lines.size(); ++i)
      if (lines[i].startsWith("HandleKeyPress: ")) presses.append(lines[i]);
    return presses;
  }
  int logMark() const { return int(s.logLines().size()) - 1; }

  void chord(const std::vector<const char*>& held, const char* key, Order order = Order::Around) {
    const auto down = [&] {
      for (const char* modifier : held) s.input->keyDown(modifier);
    };
    const auto up = [&] {
      for (auto it = held.rbegin(); it != held.rend(); ++it) s.input->keyUp(*it);
    };
    // How long the key is held on its own in the orders that leave it so: longer than the
    // monitor's 50 ms poll, as a hand lets go.
    constexpr unsigned long kAloneMs = 150;
    switch (order) {
      case Order::Around:
        down();
        s.input->tap(key);
        up();
        break;
      case Order::UpBeforeTheKey:
        down();
        s.input->keyDown(key);
        QThread::msleep(30);
        up();
        QThread::msleep(kAloneMs);
        s.input->keyUp(key);
        break;
      case Order::DownAfterTheKey:
        s.input->keyDown(key);
        QThread::msleep(kAloneMs);
        down();
        QThread::msleep(30);
        up();
        s.input->keyUp(key);
        break;
    }
  }
  // Presses the chord until the program logs that it acted on it: a press that comes before the
  // monitor has seen the last row's keys released belongs to that row's press.
  bool chordUntilLogged(const std::vector<const char*>& held, const char* key, const QByteArray& line, int mark,
                        Order order = Order::Around) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      chord(held, key, order);
      if (VellicorProcess::waitFor([&] { return pressesSince(mark).contains(line); }, 3000)) return true;
    }
    return false;
  }
  // Waits for what the outcome shows, and puts the program back to idle.
  void expectOutcome(Outcome outcome, int shotsBefore) {
    switch (outcome) {
      case Outcome::FullScreenShot:
        ASSERT_TRUE(VellicorProcess::waitFor([&] {
          const QStringList files = s.cacheFiles();
          return files.size() == shotsBefore + 1 &&
                 s.picdata().contains(QDir(s.cacheFolder()).filePath(files.last()).toUtf8());
        })) << "no shot listed";
        break;
      case Outcome::RegionOverlay:
        ASSERT_TRUE(s.waitForOverlay()) << "no region overlay";
        s.input->tap("Escape");
        ASSERT_TRUE(s.waitForNoWindow("Untitled"));
        ASSERT_TRUE(VellicorProcess::waitFor([&] { return !s.input->keyboardGrabbedByOther(); }));
        break;
      case Outcome::WindowPick:
        // The picker holds the keyboard while it waits for the click on a window.
        ASSERT_TRUE(VellicorProcess::waitFor([&] { return s.input->keyboardGrabbedByOther(); })) << "no pick";
        s.input->tap("Escape");
        ASSERT_TRUE(VellicorProcess::waitFor([&] { return !s.input->keyboardGrabbedByOther(); }));
        break;
      case Outcome::ToolsWindow:
        ASSERT_FALSE(s.waitForWindow(kTools).isNull()) << "no tools window";
        ASSERT_TRUE(s.waitForFocus(kTools)) << s.input->focusedWindowName().toStdString();
        s.input->tap("Escape");
        ASSERT_TRUE(s.waitForNoWindow(kTools));
        break;
      case Outcome::Nothing: break;
    }
  }
  ProgramSession s;
};
}  // namespace

TEST_F(HotKeysRun, EachHotKeyFiresOnlyWithExactlyItsModifiers) {
  // The invoke key is given Control here, so one combination needs it.
  s.setPrefs({{"PPFunction", "0"}, {"showcursor", "False"}, {"invokekey", QByteArray("\x3b\x64", 2)}});
  ASSERT_TRUE(s.start()) << s.program->stderrText().constData();
  s.input->moveTo(5, 5);

  const std::vector<const char*> none;
  const KeyRow rows[] = {
      {"F7", none, "F7", "", Outcome::FullScreenShot},
      {"Control-F7", {"Control_L"}, "F7", "", Outcome::Nothing},
      {"right Control-F7", {"Control_R"}, "F7", "", Outcome::Nothing},
      {"Shift-F7", {"Shift_L"}, "F7", "", Outcome::Nothing},
      {"Alt-F7", {"Alt_L"}, "F7", "", Outcome::Nothing},
      {"Super-F7", {"Super_L"}, "F7", "", Outcome::Nothing},
      {"F7 with Caps Lock on", none, "F7", "Caps_Lock", Outcome::FullScreenShot},
      {"F7 with Num Lock on", none, "F7", "Num_Lock", Outcome::FullScreenShot},
      {"F6", none, "F6", "", Outcome::RegionOverlay},
      {"Shift-F6", {"Shift_L"}, "F6", "", Outcome::WindowPick},
      {"right Shift-F6", {"Shift_R"}, "F6", "", Outcome::WindowPick},
      {"Shift-F6 with Caps Lock on", {"Shift_L"}, "F6", "Caps_Lock", Outcome::WindowPick},
      {"Control-F6", {"Control_L"}, "F6", "", Outcome::Nothing},
      {"Control-Shift-F6", {"Control_L", "Shift_L"}, "F6", "", Outcome::Nothing},
      {"Alt-Shift-F6", {"Alt_L", "Shift_L"}, "F6", "", Outcome::Nothing},
      {"Super-F6", {"Super_L"}, "F6", "", Outcome::Nothing},
      {"Control-F8", {"Control_L"}, "F8", "", Outcome::ToolsWindow},
      {"right Control-F8", {"Control_R"}, "F8", "", Outcome::ToolsWindow},
      {"Control-F8 with Num Lock on", {"Control_L"}, "F8", "Num_Lock", Outcome::ToolsWindow},
      {"F8 without its Control", none, "F8", "", Outcome::Nothing},
      {"Control-Shift-F8", {"Control_L", "Shift_L"}, "F8", "", Outcome::Nothing},
      {"Control-Super-F8", {"Control_L", "Super_L"}, "F8", "", Outcome::Nothing},
      // A press is the combination its key went down with, however the hand lets go.
      {"Control-F7, Control let go first", {"Control_L"}, "F7", "", Outcome::Nothing, Order::UpBeforeTheKey},
      {"Shift-F7, Shift let go first", {"Shift_L"}, "F7", "", Outcome::Nothing, Order::UpBeforeTheKey},
      {"Shift-F6, Shift let go first", {"Shift_L"}, "F6", "", Outcome::WindowPick, Order::UpBeforeTheKey},
      {"F8, Control pressed while it is held", {"Control_L"}, "F8", "", Outcome::Nothing, Order::DownAfterTheKey},
      {"F6, Shift pressed while it is held", {"Shift_L"}, "F6", "", Outcome::RegionOverlay, Order::DownAfterTheKey},
  };
  int shots = 0;
  for (const KeyRow& row : rows) {
    SCOPED_TRACE(row.name);
    const int mark = logMark();
    const bool locked = *row.lock != '\0';
    if (locked) s.input->tap(row.lock);
    QList<QByteArray> expected;
    if (row.outcome != Outcome::Nothing) {
      expected = {pressLine(row.outcome)};
      ASSERT_TRUE(chordUntilLogged(row.held, row.key, expected.first(), mark, row.order));
      expectOutcome(row.outcome, shots);
      if (HasFatalFailure()) return;
      if (row.outcome == Outcome::FullScreenShot) ++shots;
    } else {
      chord(row.held, row.key, row.order);
      // Whatever the chord set off is logged before what a later key sets off: another hot
      // key, acted on, shows that the chord has been read.
      const bool f8 = qstrcmp(row.key, "F8") == 0;
      const Outcome sentinel = f8 ? Outcome::FullScreenShot : Outcome::ToolsWindow;
      expected = {pressLine(sentinel)};
      ASSERT_TRUE(f8 ? chordUntilLogged(none, "F7", expected.first(), mark)
                     : chordUntilLogged({"Control_L"}, "F8", expected.first(), mark));
      expectOutcome(sentinel, shots);
      if (HasFatalFailure()) return;
      if (sentinel == Outcome::FullScreenShot) ++shots;
    }
    if (locked) s.input->tap(row.lock);
    EXPECT_EQ(pressesSince(mark), expected);
  }
  // Every shot came from a row that should take one.
  EXPECT_EQ(s.cacheFiles().size(), shots);
  EXPECT_EQ(s.countLog("state error"), 0);
}

// One press at a time: while the invoke key is still held from opening the tools window, the
// full-screen key does nothing; once it is let go, the full-screen key acts again.
TEST_F(HotKeysRun, AKeyPressedWhileTheInvokeKeyIsHeldDoesNothing) {
  s.setPrefs({{"PPFunction", "0"}, {"showcursor", "False"}, {"FadeDelay", "9"}});
  ASSERT_TRUE(s.start()) << s.program->stderrText().constData();
  s.input->moveTo(5, 5);
  s.input->keyDown("F8");
  ASSERT_FALSE(s.waitForWindow(kTools).isNull());
  s.input->tap("F7");
  s.input->keyUp("F8");
  // A region shot started afterwards shows that the taps before it have been read.
  ASSERT_TRUE(s.tapUntilLogged("F6", "HandleKeyPress: 3"));
  ASSERT_TRUE(s.waitForOverlay());
  EXPECT_EQ(s.countLog("HandleKeyPress: 2"), 0) << "F7 acted while F8 was held";
  s.input->tap("Escape");
  ASSERT_TRUE(s.waitForNoWindow("Untitled"));
  ASSERT_TRUE(s.tapUntilLogged("F7", "HandleKeyPress: 2"));
  EXPECT_TRUE(s.waitForCacheFiles(1));
  EXPECT_EQ(s.countLog("HandleKeyPress: 1"), 1);
}

// The key's grab ends with its press: the overlay the region key opens takes the keyboard while
// the key is still held, so an Escape typed before letting go closes it.
TEST_F(HotKeysRun, TheWindowAHeldKeyOpensTakesTheKeysTypedMeanwhile) {
  s.setPrefs({{"PPFunction", "0"}, {"showcursor", "False"}});
  ASSERT_TRUE(s.start()) << s.program->stderrText().constData();
  s.input->keyDown("F6");
  ASSERT_FALSE(s.waitForWindow("Untitled").isNull());
  // Typed again until the overlay, which takes the keyboard once it is mapped, has it.
  bool closed = false;
  for (int attempt = 0; attempt < 5 && !closed; ++attempt) {
    s.input->tap("Escape");
    closed = s.waitForLog(" -- SuperSelection.Close()", 1, 1000);
  }
  s.input->keyUp("F6");
  EXPECT_TRUE(closed);
  EXPECT_TRUE(s.waitForNoWindow("Untitled"));
}

// A hot key set on a digit fires on that digit only: not on the digits beside it, nor on the keypad
// key of the same name. The full-screen key here is the key 5 (its published code, 0x17).
TEST_F(HotKeysRun, AHotKeyOnADigitFiresOnThatDigitOnly) {
  s.setPrefs({{"PPFunction", "0"}, {"showcursor", "False"}, {"screenshotkey", QByteArray("\x17", 1)}});
  ASSERT_TRUE(s.start()) << s.program->stderrText().constData();
  s.input->moveTo(5, 5);
  const std::vector<const char*> none;
  for (const char* other : {"4", "6", "KP_5"}) {
    SCOPED_TRACE(other);
    const int mark = logMark();
    chord(none, other);
    // The tools window, opened after it, shows that the key has been read.
    const QByteArray tools = pressLine(Outcome::ToolsWindow);
    ASSERT_TRUE(chordUntilLogged(none, "F8", tools, mark));
    expectOutcome(Outcome::ToolsWindow, 0);
    if (HasFatalFailure()) return;
    EXPECT_EQ(pressesSince(mark), QList<QByteArray>{tools});
  }
  const int mark = logMark();
  const QByteArray shot = pressLine(Outcome::FullScreenShot);
  ASSERT_TRUE(chordUntilLogged(none, "5", shot, mark));
  expectOutcome(Outcome::FullScreenShot, 0);
  EXPECT_EQ(pressesSince(mark), QList<QByteArray>{shot});
  EXPECT_EQ(s.cacheFiles().size(), 1);
}
