#include "e2e/BrowserRunFixture.h"
#include "support/ProgramSession.h"

#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

// The shot's Picture Settings window driven by keys sent through XTest, under openbox: what each
// "Visible" box shows after the keys, and what Save stored in the image cache's index.
namespace {
const QString kSettings = QStringLiteral("Picture Settings");
const unsigned kScreenColour = 0x3060a0;

// One shot record of the index, as its fields stand in the file: a list of texts, each behind its
// length in two bytes, high byte first.
QList<QByteArray> elements(const QByteArray& bytes) {
  QList<QByteArray> out;
  for (qsizetype at = 0; at + 2 <= bytes.size();) {
    const int length = (uchar(bytes[at]) << 8) | uchar(bytes[at + 1]);
    out << bytes.mid(at + 2, length);
    at += 2 + length;
  }
  return out;
}

// What the index keeps of the newest shot's settings.
struct Stored {
  bool cursorShown = false;
  bool watermarkShown = false;
  int watermarkPos = -1;
  QByteArray cursor;  // "x,y"
  QByteArray text;
  bool operator==(const Stored& o) const {
    return cursorShown == o.cursorShown && watermarkShown == o.watermarkShown && watermarkPos == o.watermarkPos &&
           cursor == o.cursor && text == o.text;
  }
};
std::ostream& operator<<(std::ostream& out, const Stored& s) {
  return out << "cursor mark " << (s.cursorShown ? "on" : "off") << " at " << s.cursor.constData() << ", watermark "
             << (s.watermarkShown ? "on" : "off") << " at " << s.watermarkPos << " \"" << s.text.constData() << '"';
}

bool flag(const QByteArray& text) { return text.trimmed().toLower() == "true" || text.trimmed() == "1"; }

// The record's fields: date, cursor x, cursor y, cursor mark, file, watermark, its position, its text.
Stored newestShot(const QByteArray& index) {
  const QList<QByteArray> shots = elements(index);
  if (shots.isEmpty()) return {};
  const QList<QByteArray> f = elements(shots.last());
  if (f.size() < 8) return {};
  return {flag(f[3]), flag(f[5]), f[6].toInt(), f[1] + "," + f[2], f[7]};
}

// A key as a user presses it: "Tab", or modifiers held while the last key is tapped
// ("Shift_L+Tab", "Control_L+w").
void press(XTestDriver& input, const QString& combination) {
  const QStringList keys = combination.split('+');
  for (int i = 0; i + 1 < keys.size(); ++i) input.keyDown(keys[i].toLatin1().constData());
  input.tap(keys.last().toLatin1().constData());
  for (int i = keys.size() - 2; i >= 0; --i) input.keyUp(keys[i].toLatin1().constData());
}

struct KeyRow {
  const char* what;
  QStringList keys;    // pressed in the window as it opens (the focus on the cursor mark's box)
  bool cursorTicked;   // what the boxes show afterwards
  bool watermarkTicked;
  const char* leave;   // the key that ends: Return saves, Escape cancels, Ctrl+W closes
  Stored stored;       // the shot's settings in the index afterwards
};

class PictureSettingsRun : public BrowserRunFixture {
protected:
  // One shot with the cursor mark and the watermark off, and the browser it brought up, moved to
  // where the issue had it.
  void SetUp() override {
    BrowserRunFixture::SetUp();
    if (HasFatalFailure()) return;
    s.setPrefs({{"PPFunction", "1"}, {"showcursor", "False"}, {"watermarkUsed", "False"}, {"watermarkPos", "0"},
                {"watermarkText", "Mine"}, {"PPCopyToClipboard", "False"}});
    ASSERT_TRUE(s.start()) << s.program->stderrText().constData();
    s.input->fillRoot(QRect(0, 0, 1280, 1024), kScreenColour);
    s.input->moveTo(40, 30);
    ASSERT_TRUE(s.tapUntilLogged("F7", "HandleKeyPress: 2"));
    ASSERT_TRUE(s.waitForCacheFiles(1));
    browser = s.waitForWindow("Preview");
    ASSERT_FALSE(browser.isNull());
    QProcess xdotool;
    xdotool.setProcessEnvironment(s.xdg.environment(s.x.display()));
    xdotool.start("xdotool", {"search", "--name", "^Preview$", "windowmove", "70", "307"});
    ASSERT_TRUE(xdotool.waitForFinished(10000));
    ASSERT_TRUE(VellicorProcess::waitFor(
        [&] {
          browser = s.input->windowGeometry("Preview");
          return browser.topLeft() != QPoint(0, 0) && showsColour(*s.input, browser.adjusted(126, 0, 0, 0), kScreenColour);
        },
        5000));
    ASSERT_TRUE(VellicorProcess::waitFor([&] { return !newestShot(s.picdata()).cursor.isEmpty(); }, 5000));
  }

  // Info from the preview's context menu, clicked; the window's rectangle once it has the keyboard.
  QRect openSettings() {
    const QPoint at = browser.topLeft() + QPoint(126 + (browser.width() - 126) / 2, browser.height() / 2);
    s.input->click(at.x(), at.y(), 3);
    if (!VellicorProcess::waitFor([&] { return s.input->openMenus() > 0; }, 5000)) return {};
    // "Info..." is the menu's first row, the menu's corner at the pointer.
    s.input->click(at.x() + 30, at.y() + 12);
    const QRect window = s.waitForWindow(kSettings, 5000);
    if (window.isNull() || !s.waitForFocus(kSettings, 5000)) return {};
    return window;
  }

  // Whether the box whose control is at (139, top) of the window shows its tick: the tick is drawn
  // dark inside the box, which is light when it is empty (the focus colours only its edge, 3
  // pixels down from the control's top, and the caption beside it).
  bool ticked(const QRect& window, int top) {
    const QImage box = s.input->grabRoot(QRect(window.topLeft() + QPoint(139, top), QSize(20, 20)))
                           .convertToFormat(QImage::Format_RGB32);
    int dark = 0;
    for (int y = 5; y < 15; ++y)
      for (int x = 2; x < 12; ++x)
        if (qGray(box.pixel(x, y)) < 100) ++dark;
    return dark >= 6;
  }

  QRect browser;
};

// Every row starts from the window as Info opens it; each row's keys and the key that ends it, and
// then what the boxes showed and what the index holds. Rows run in order on the one shot, so a
// row that saves a mark leaves it on for the rows after it.
TEST_F(PictureSettingsRun, KeysThatMoveOrCloseTickNothingAndKeysTypedIntoAFieldTickItsBox) {
  const QStringList tenTabs(10, QStringLiteral("Tab"));
  const Stored untouched = newestShot(s.picdata());
  ASSERT_EQ(untouched.cursorShown, false);
  ASSERT_EQ(untouched.watermarkShown, false);
  Stored topLeft = untouched;
  topLeft.watermarkPos = 1;
  Stored cursorOn = topLeft;
  cursorOn.cursorShown = true;
  Stored bothOn = cursorOn;
  bothOn.watermarkShown = true;
  Stored typed = bothOn;
  typed.text = "Minex";

  // The focus starts on the cursor mark's box; Tab goes on to its position field, the watermark's
  // box, its position, its text, Cancel, Save, and round again.
  const QList<KeyRow> rows = {
      {"Tab ten times", tenTabs, false, false, "Return", untouched},
      {"Shift+Tab", {"Shift_L+Tab"}, false, false, "Return", untouched},
      {"Shift+Tab three times", {"Shift_L+Tab", "Shift_L+Tab", "Shift_L+Tab"}, false, false, "Return", untouched},
      {"Tab into the position field and on", {"Tab", "Tab"}, false, false, "Return", untouched},
      {"Tab into the text field and back", {"Tab", "Tab", "Tab", "Tab", "Shift_L+Tab"}, false, false, "Return",
       untouched},
      {"Escape in the position field", {"Tab"}, false, false, "Escape", untouched},
      {"modifiers alone in the position field", {"Tab", "Shift_L", "Control_L", "Alt_L", "Super_L"}, false, false,
       "Return", untouched},
      {"modifiers alone in the text field", {"Tab", "Tab", "Tab", "Tab", "Shift_R", "Control_R"}, false, false,
       "Return", untouched},
      {"a function key in the text field", {"Tab", "Tab", "Tab", "Tab", "F2"}, false, false, "Return", untouched},
      {"Ctrl+W in the position field", {"Tab"}, false, false, "Control_L+w", untouched},
      {"Ctrl+W in the text field", {"Tab", "Tab", "Tab", "Tab"}, false, false, "Control_L+w", untouched},
      {"Tab to the watermark position, Down", {"Tab", "Tab", "Tab", "Down"}, false, false, "Return", topLeft},
      {"Left in the position field", {"Tab", "Left"}, true, false, "Escape", topLeft},
      {"Right in the position field", {"Tab", "Right"}, true, false, "Escape", topLeft},
      {"Up in the position field", {"Tab", "Up"}, true, false, "Escape", topLeft},
      {"Down in the position field", {"Tab", "Down"}, true, false, "Escape", topLeft},
      {"Home in the position field", {"Tab", "Home"}, true, false, "Escape", topLeft},
      {"End in the text field", {"Tab", "Tab", "Tab", "Tab", "End"}, false, true, "Escape", topLeft},
      {"Delete at the end of the text field", {"Tab", "Tab", "Tab", "Tab", "End", "Delete"}, false, true, "Escape",
       topLeft},
      {"BackSpace in the text field, then Tab", {"Tab", "Tab", "Tab", "Tab", "BackSpace", "Tab"}, false, true,
       "Escape", topLeft},
      {"Shift+Left in the text field", {"Tab", "Tab", "Tab", "Tab", "Shift_L+Left"}, false, true, "Escape", topLeft},
      {"End in the position field, then Tab on", {"Tab", "End", "Tab", "Tab"}, true, false, "Return", cursorOn},
      {"Home in the text field, then Shift+Tab back", {"Tab", "Tab", "Tab", "Tab", "Home", "Shift_L+Tab"}, true, true,
       "Return", bothOn},
      {"a letter typed at the end of the text", {"Tab", "Tab", "Tab", "Tab", "End", "x"}, true, true, "Return",
       typed},
  };
  for (const KeyRow& row : rows) {
    SCOPED_TRACE(row.what);
    const QRect window = openSettings();
    ASSERT_FALSE(window.isNull()) << "Info opened no window with the keyboard; windows: "
                                  << s.input->mappedWindowNames().join(", ").toStdString();
    const QByteArray before = s.picdata();
    for (const QString& key : row.keys) press(*s.input, key);
    // A tick shows once the keys are handled and the box redrawn, which a busy machine takes its
    // time over. That no box was ticked is proven by Save: the index keeps what the boxes showed
    // when the key that ends the row came, after all the others.
    bool cursor = false, watermark = false;
    VellicorProcess::waitFor(
        [&] {
          // Read where the window is now, and not while it moves (to the screen's centre, once
          // it is framed).
          const QRect now = s.input->windowGeometry(kSettings);
          cursor = ticked(now, 102);
          watermark = ticked(now, 199);
          return now == s.input->windowGeometry(kSettings) && cursor == row.cursorTicked &&
                 watermark == row.watermarkTicked;
        },
        5000);
    EXPECT_EQ(cursor, row.cursorTicked) << "the cursor mark's box";
    EXPECT_EQ(watermark, row.watermarkTicked) << "the watermark's box";
    press(*s.input, row.leave);
    ASSERT_TRUE(s.waitForNoWindow(kSettings, 5000)) << row.leave << " left the window open";
    const bool saves = QByteArray(row.leave) == "Return";
    if (saves) {
      // Save writes the index at once.
      VellicorProcess::waitFor([&] { return newestShot(s.picdata()) == row.stored; }, 3000);
    } else {
      EXPECT_EQ(s.picdata(), before) << "closing without Save changed the index";
    }
    EXPECT_EQ(newestShot(s.picdata()), row.stored);
  }
  EXPECT_TRUE(s.quit());
  // What the program wrote as it quit holds the same.
  EXPECT_EQ(newestShot(s.picdata()), typed);
}

// Info opens the window centred on the main screen, frame included, wherever the browser stands.
TEST_F(PictureSettingsRun, OpensCentredOnTheMainScreen) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const QRect window = openSettings();
    ASSERT_FALSE(window.isNull());
    EXPECT_EQ(window.size(), QSize(342, 338));
    QRect outer;
    EXPECT_TRUE(VellicorProcess::waitFor(
        [&] {
          outer = s.input->windowFrameGeometry(kSettings);
          return outer.height() > window.height() && qAbs(outer.center().x() - 640) <= 1 &&
                 qAbs(outer.center().y() - 512) <= 1;
        },
        5000))
        << outer.x() << "," << outer.y() << " " << outer.width() << "x" << outer.height() << ", the browser at "
        << browser.x() << "," << browser.y();
    press(*s.input, "Escape");
    ASSERT_TRUE(s.waitForNoWindow(kSettings, 5000));
  }
}
}  // namespace
