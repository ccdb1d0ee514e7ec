#include "e2e/BrowserRunFixture.h"
#include "support/ProgramSession.h"
#include "support/SelectionText.h"

#include <QImage>
#include <QProcess>

#include <functional>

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

  // Waits until the boxes show the ticks expected (a busy machine takes its time to redraw them),
  // reading the window where it stands now, not while it moves to the screen's centre once framed;
  // then checks what they show.
  void expectTicks(bool cursorTicked, bool watermarkTicked) {
    bool cursor = false, watermark = false;
    VellicorProcess::waitFor(
        [&] {
          const QRect now = s.input->windowGeometry(kSettings);
          cursor = ticked(now, 102);
          watermark = ticked(now, 199);
          return now == s.input->windowGeometry(kSettings) && cursor == cursorTicked &&
                 watermark == watermarkTicked;
        },
        5000);
    EXPECT_EQ(cursor, cursorTicked) << "the cursor mark's box";
    EXPECT_EQ(watermark, watermarkTicked) << "the watermark's box";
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
    // That no box was ticked is proven by Save: the index keeps what the boxes showed when the key
    // that ends the row came, after all the others.
    expectTicks(row.cursorTicked, row.watermarkTicked);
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

namespace {
// The menus of the program on screen now: their rectangles.
QList<QRect> menusOf(ProgramSession& s) {
  QList<QRect> menus;
  for (const XTestDriver::TopLevel& top : s.input->topLevelsOf(s.program->pid()))
    if (top.overrideRedirect) menus << top.rect;
  return menus;
}

struct MenuRoad {
  const char* what;
  std::function<void(ProgramSession&, const QRect& browser)> before;  // a click first
  const char* key;                                                     // then the menu's key
  QStringList toInfo;  // the keys that then choose Info, the menu's first row
};

// A menu the key opened starts on its first row; one a right click opened is still open, with no
// row chosen.
const QStringList kChosenRow{"Return"};
const QStringList kNoRow{"Down", "Return"};
}  // namespace

// The keyboard reaches the shot's context menu, and through its first row the Picture Settings:
// the Menu key or Shift+F10 opens it over the preview, on its first row. A right click on the menu
// bar opens no menu, one on the toolbar the shot's own (as anywhere in the window outside the
// strip); the toolkit's menu of the bars, one row without words that hides the toolbar, never
// opens: had it opened, the keys would have gone to it instead of to Info.
TEST_F(PictureSettingsRun, TheMenuKeyOpensTheShotsMenuAndTheBarsHaveNoMenu) {
  const auto rightClick = [](int x, int y) {
    return [x, y](ProgramSession& s, const QRect& b) {
      s.input->click(b.left() + (x < 0 ? b.width() + x : x), b.top() + y, 3);
    };
  };
  const QList<MenuRoad> roads = {
      {"the Menu key", {}, "Menu", kChosenRow},
      {"Shift+F10", {}, "Shift_L+F10", kChosenRow},
      {"a right click on the menu bar's empty end, then the Menu key", rightClick(-20, 8), "Menu", kChosenRow},
      {"a right click on the toolbar's empty end, then the Menu key", rightClick(-20, 40), "Menu", kNoRow},
      {"a right click on the toolbar's Save, then Shift+F10", rightClick(20, 40), "Shift_L+F10", kNoRow},
      {"the Menu key once more", {}, "Menu", kChosenRow},
  };
  const QRect toolbarBefore = s.input->windowGeometry("Preview");
  for (const MenuRoad& road : roads) {
    SCOPED_TRACE(road.what);
    ASSERT_TRUE(s.waitForFocus("Preview", 5000)) << s.input->focusedWindowName().toStdString();
    ASSERT_TRUE(menusOf(s).isEmpty());
    if (road.before) road.before(s, browser);
    press(*s.input, road.key);
    QList<QRect> menus;
    ASSERT_TRUE(VellicorProcess::waitFor([&] { return !(menus = menusOf(s)).isEmpty(); }, 5000)) << "no menu opened";
    EXPECT_EQ(menus.size(), 1);
    if (!road.before) {
      // Over the preview (the browser's part right of the strip), its corner at the preview's
      // middle.
      const QRect preview = browser.adjusted(126, 0, 0, 0);
      EXPECT_TRUE(preview.contains(menus.first().topLeft())) << menus.first().x() << "," << menus.first().y();
      EXPECT_LE((menus.first().topLeft() - preview.center()).manhattanLength(), 60);
    }
    for (const QString& key : road.toInfo) press(*s.input, key);
    ASSERT_FALSE(s.waitForWindow(kSettings, 5000).isNull()) << "Info did not open the Picture Settings";
    ASSERT_TRUE(s.waitForFocus(kSettings, 5000));
    press(*s.input, "Escape");
    ASSERT_TRUE(s.waitForNoWindow(kSettings, 5000));
  }
  // The browser kept its toolbar: its window has the same size, and its Save button is there to be
  // pressed by a click (Save asks where).
  EXPECT_EQ(s.input->windowGeometry("Preview").size(), toolbarBefore.size());
  EXPECT_TRUE(s.quit());
}

namespace {
// One road of text into a field of the Picture Settings, from the window as Info opens it with
// both boxes unticked.
struct TextRoad {
  const char* what;
  QByteArray clipboard;  // offered on the clipboard first, when not empty
  QByteArray primary;    // offered as the primary selection (a middle click's paste)
  QStringList keys;      // pressed in the window (the focus starts on the cursor mark's box)
  std::function<void(ProgramSession&, const QRect& window)> mouse;  // then done with the mouse
  bool cursorTicked;     // the boxes afterwards
  bool watermarkTicked;
  std::function<void(Stored&)> change;  // what Save then stores, from what was stored before
};

// The fields' places in the window: the position field at 139, 135 and the text field at
// 139, 265, both 176 x 22. A point near a field's right end is past its text.
QPoint positionFieldEnd(const QRect& w) { return w.topLeft() + QPoint(139 + 168, 135 + 11); }
QPoint textFieldEnd(const QRect& w) { return w.topLeft() + QPoint(139 + 168, 265 + 11); }

std::function<void(ProgramSession&, const QRect&)> middleClick(QPoint (*at)(const QRect&)) {
  return [at](ProgramSession& s, const QRect& w) {
    const QPoint p = at(w);
    s.input->click(p.x(), p.y(), 2);
  };
}
}  // namespace

// Every road that changes a field's text counts as an edit and ticks the field's box, as a typed
// key does: a paste by Ctrl+V, by the field's own menu (Menu key, then its row) or by a middle
// click, its menu's Undo, Cut and Delete, a text dropped on it from another program. None brings
// a tab in: what Save stores in the index has none.
TEST_F(PictureSettingsRun, EveryRoadIntoAFieldIsAnEditAndBringsNoTab) {
  SelectionText clipboard(s.xdg.environment(s.x.display()), "clipboard");
  SelectionText primary(s.xdg.environment(s.x.display()), "primary");
  const QStringList toText = {"Tab", "Tab", "Tab", "Tab"};
  // A middle click or a drop past the end of the text adds to it.
  const auto text = [](QByteArray more) { return [more](Stored& st) { st.text += more; }; };
  const QList<TextRoad> roads = {
      // Tab chooses a field's whole text, which a paste replaces. No key here but Ctrl+V ticks a
      // box by itself (the arrows and End would).
      {"Ctrl+V in the text field, tabs on the clipboard", "\tA\tB", {}, toText + QStringList{"Control_L+v"}, {},
       false, true, [](Stored& st) { st.text = "AB"; }},
      {"Paste from the text field's menu", "C\t", {}, toText + QStringList{"Menu", "p"}, {}, false, true,
       [](Stored& st) { st.text = "C"; }},
      {"a middle click in the text field", {}, "\tD", {}, middleClick(textFieldEnd), false, true, text("D")},
      {"a text dropped on the text field", {}, {}, {},
       [](ProgramSession& s, const QRect& w) { s.input->dropText(textFieldEnd(w), "E\tF"); }, false, true,
       text("EF")},
      {"Paste from the position field's menu, a tab after the comma", "7,\t8", {}, {"Tab", "Menu", "p"}, {}, true,
       false, [](Stored& st) { st.cursor = "7,8"; }},
      {"a middle click in the position field", {}, "9", {}, middleClick(positionFieldEnd), true, false,
       [](Stored& st) { st.cursor = "7,89"; }},
      {"Undo from the text field's menu, its box unticked after typing",
       {},
       {},
       toText + QStringList{"End", "x", "Shift_L+Tab", "Shift_L+Tab", "space", "Tab", "Tab", "Menu", "u"},
       {},
       false,
       true,
       [](Stored&) {}},
      {"Cut from the position field's menu", {}, {}, {"Tab", "Menu", "t"}, {}, true, false,
       [](Stored& st) { st.cursor = "0,0"; }},
      // Tab chose the whole text, so the menu's last row, Select All, is off: Up goes to Delete.
      {"Delete from the text field's menu", {}, {}, toText + QStringList{"Menu", "Up", "Return"}, {}, false,
       true, [](Stored& st) { st.text.clear(); }},
  };
  for (const TextRoad& road : roads) {
    SCOPED_TRACE(road.what);
    if (!road.clipboard.isEmpty()) { ASSERT_TRUE(clipboard.offer(road.clipboard)); }
    if (!road.primary.isEmpty()) { ASSERT_TRUE(primary.offer(road.primary)); }
    Stored expected = newestShot(s.picdata());
    ASSERT_FALSE(expected.cursorShown || expected.watermarkShown) << "a row must start with both boxes unticked";
    const QRect window = openSettings();
    ASSERT_FALSE(window.isNull()) << "Info opened no window with the keyboard";
    // Away from where the field's menu opens: a row under the pointer would be the menu's choice.
    s.input->moveTo(1, 1);
    for (const QString& key : road.keys) press(*s.input, key);
    if (road.mouse) road.mouse(s, s.input->windowGeometry(kSettings));
    expectTicks(road.cursorTicked, road.watermarkTicked);
    // Return saves, from whichever control (a field or a box) holds the keyboard.
    press(*s.input, "Return");
    ASSERT_TRUE(s.waitForNoWindow(kSettings, 5000));
    road.change(expected);
    expected.cursorShown = road.cursorTicked;
    expected.watermarkShown = road.watermarkTicked;
    EXPECT_TRUE(VellicorProcess::waitFor([&] { return newestShot(s.picdata()) == expected; }, 3000));
    EXPECT_EQ(newestShot(s.picdata()), expected);
    EXPECT_FALSE(s.picdata().contains('\t')) << "a tab was stored";

    // Both boxes unticked again for the next row, by Space on each the index has ticked.
    const Stored saved = newestShot(s.picdata());
    const QRect again = openSettings();
    ASSERT_FALSE(again.isNull());
    if (saved.cursorShown) press(*s.input, "space");
    press(*s.input, "Tab");
    press(*s.input, "Tab");
    if (saved.watermarkShown) press(*s.input, "space");
    press(*s.input, "Return");
    ASSERT_TRUE(s.waitForNoWindow(kSettings, 5000));
    Stored unticked = saved;
    unticked.cursorShown = unticked.watermarkShown = false;
    ASSERT_TRUE(VellicorProcess::waitFor([&] { return newestShot(s.picdata()) == unticked; }, 3000))
        << newestShot(s.picdata());
  }
  EXPECT_TRUE(s.quit());
}
