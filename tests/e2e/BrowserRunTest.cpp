#include "e2e/BrowserRunFixture.h"
#include "support/ProgramSession.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The full-screen key with the default post-processing: the browser comes up with the new shot.
namespace {
TEST(BrowserRun, FullScreenKeyShowsTheBrowserWithTheNewShotPreviewed) {
  ProgramSession s;
  s.setPrefs({{"PPFunction", "1"}, {"showcursor", "False"}});
  ASSERT_TRUE(s.start()) << s.program->stderrText().constData();
  s.input->fillRoot(QRect(0, 0, 1280, 1024), 0x203040);
  s.input->fillRoot(QRect(800, 100, 400, 300), 0xff0000);
  ASSERT_TRUE(s.tapUntilLogged("F7", "HandleKeyPress: 2"));
  const QRect window = s.waitForWindow("Preview");
  ASSERT_FALSE(window.isNull());
  // The preview sits right of the strip; large blocks keep their colour when shrunk.
  const QRect preview = window.adjusted(126, 0, 0, 0);
  EXPECT_TRUE(VellicorProcess::waitFor([&] { return showsColour(*s.input, preview, 0xff0000); }, 10000));

  // A second shot while the browser is open: it becomes the one chosen and previewed.
  s.input->fillRoot(QRect(800, 100, 400, 300), 0xff00ff);
  ASSERT_TRUE(s.tapUntilLogged("F7", "HandleKeyPress: 2"));
  ASSERT_TRUE(s.waitForCacheFiles(2));
  EXPECT_TRUE(VellicorProcess::waitFor([&] { return showsColour(*s.input, preview, 0xff00ff); }, 10000));
  EXPECT_TRUE(s.quit());
}

// The browser's commands driven as a user would, with openbox: shots of the whole screen in one
// colour each, so every shot is told by its pixels.
class BrowserCommandsRun : public BrowserRunFixture {
protected:
  // One shot per colour; the browser it brings up is closed (Ctrl+W) before the next, and the
  // last stays open. Its rectangle, or an empty one.
  QRect takeShots(const QList<unsigned>& colours) {
    QRect browser;
    for (int i = 0; i < colours.size(); ++i) {
      if (i > 0) {
        if (!ctrlKey("Preview", "w") || !s.waitForNoWindow("Preview", 5000)) return {};
      }
      s.input->fillRoot(QRect(0, 0, 1280, 1024), colours[i]);
      if (!s.tapUntilLogged("F7", "HandleKeyPress: 2") || !s.waitForCacheFiles(i + 1)) return {};
      browser = s.waitForWindow("Preview");
      if (browser.isNull()) return {};
      // Shown once its preview has the new shot.
      if (!VellicorProcess::waitFor([&] { return showsColour(*s.input, browser.adjusted(126, 0, 0, 0), colours[i]); }))
        return {};
    }
    return browser;
  }

  // Gives the window the keyboard (a click on its title bar when another has it) and presses
  // Ctrl with the key; false when it does not get the focus.
  bool ctrlKey(const QString& title, const char* key) {
    if (s.input->focusedWindowName() != title) {
      const QRect window = s.waitForWindow(title, 5000);
      s.input->click(window.center().x(), window.top() - 8);
    }
    if (!s.waitForFocus(title, 5000)) return false;
    s.input->keyDown("Control_L");
    s.input->tap(key);
    s.input->keyUp("Control_L");
    return true;
  }

  // True when the picture is the whole screen in this one colour.
  static bool wholeScreenIn(const QImage& picture, unsigned colour) {
    if (picture.size() != QSize(1280, 1024)) return false;
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
      for (int x = 0; x < rgb.width(); ++x)
        if ((rgb.pixel(x, y) & 0xffffff) != colour) return false;
    return true;
  }

};

const unsigned kFirst = 0xff00ff, kMiddle = 0xffff00, kLast = 0x00ffff;

// Deleting the middle of three shots chooses the next one, and Copy then copies that one.
TEST_F(BrowserCommandsRun, CopyAfterDeletingTheMiddleShotCopiesTheShotNowChosen) {
  s.setPrefs({{"PPFunction", "1"}, {"showcursor", "False"}, {"PPCopyToClipboard", "False"}, {"warndelete", "True"}});
  ASSERT_TRUE(s.start()) << s.program->stderrText().constData();
  const QRect browser = takeShots({kFirst, kMiddle, kLast});
  ASSERT_FALSE(browser.isNull()) << s.input->mappedWindowNames().join(", ").toStdString();
  const QPoint middle = thumbnail(browser, kMiddle);
  ASSERT_FALSE(middle.isNull());
  s.input->click(middle.x(), middle.y());
  ASSERT_TRUE(VellicorProcess::waitFor([&] { return showsColour(*s.input, browser.adjusted(126, 0, 0, 0), kMiddle); }));
  s.input->tap("BackSpace");
  ASSERT_TRUE(s.waitForFocus("Delete Images?")) << s.input->mappedWindowNames().join(", ").toStdString();
  s.input->tap("Return");
  ASSERT_TRUE(s.waitForCacheFiles(2));
  ASSERT_TRUE(s.waitForNoWindow("Delete Images?", 5000));
  ASSERT_TRUE(ctrlKey("Preview", "c"));
  QImage copied;
  EXPECT_TRUE(VellicorProcess::waitFor([&] { return !(copied = s.clipboardPicture()).isNull(); }, 5000))
      << "nothing copied; windows: " << s.input->mappedWindowNames().join(", ").toStdString();
  EXPECT_TRUE(wholeScreenIn(copied, kLast)) << "copied " << copied.width() << " x " << copied.height();
  EXPECT_TRUE(s.input->windowGeometry("Vellicor").isNull()) << "a message came up";
  EXPECT_TRUE(s.quit());
}

// The menus' keys act on the state the program is in when they are pressed, in one session as a
// user goes on: a shot chosen, unchosen with Control and chosen again with a click, two chosen
// with the export window in front, an empty cache, the browser minimised and called back, and Quit. A key that must do nothing is followed by one that shows something, by
// which time the first was handled.
TEST_F(BrowserCommandsRun, MenuKeysActOnTheStateWhenTheyArePressed) {
  QTemporaryDir out;
  const QString pdf = out.filePath("shots.pdf");
  s.setPrefs({{"PPFunction", "1"},
              {"showcursor", "False"},
              {"PPCopyToClipboard", "False"},
              {"warndelete", "False"},
              {"exportFormat", "PNGf"},
              {"printsettings", "output=" + QFile::encodeName(pdf)}});
  ASSERT_TRUE(s.start()) << s.program->stderrText().constData();
  const QRect browser = takeShots({kFirst, kLast});
  ASSERT_FALSE(browser.isNull());
  // A chosen thumbnail is drawn under grey: each is found while the other is chosen.
  const QPoint first = thumbnail(browser, kFirst);
  ASSERT_FALSE(first.isNull());
  s.input->click(first.x(), first.y());
  const QPoint last = thumbnail(browser, kLast);
  ASSERT_FALSE(last.isNull());
  const auto windows = [&] { return s.input->mappedWindowNames().join(", ").toStdString(); };
  const auto noDialog = [&] {
    for (const char* dialog : {"Save As", "Print", "Save Multiple Images"})
      if (!s.input->windowGeometry(dialog).isNull()) return false;
    return true;
  };
  const auto pressAll = [&](const char* title, std::initializer_list<const char*> keys) {
    for (const char* key : keys) ASSERT_TRUE(ctrlKey(title, key)) << key << " in " << title;
  };
  // The print dialog answered with Return writes the PDF; its page count.
  const auto printedPages = [&]() -> int {
    QFile::remove(pdf);
    if (!ctrlKey("Preview", "p") || !s.waitForFocus("Print")) return -1;
    s.input->tap("Return");
    if (!VellicorProcess::waitFor([&] { return QFileInfo(pdf).size() > 0 && s.input->windowGeometry("Print").isNull(); }))
      return -1;
    QProcess info;
    info.start("pdfinfo", {pdf});
    info.waitForFinished(10000);
    const QRegularExpressionMatch pages =
        QRegularExpression("\nPages: +(\\d+)").match(QString::fromLatin1(info.readAllStandardOutput()));
    return pages.hasMatch() ? pages.captured(1).toInt() : -1;
  };

  // Keys in the browser that must do nothing; once the preferences they are followed by have come
  // up, nothing came of them. Close Window then closes the preferences.
  const auto pressForNothing = [&](std::initializer_list<const char*> keys) {
    pressAll("Preview", keys);
    ASSERT_TRUE(ctrlKey("Preview", "comma"));
    ASSERT_TRUE(s.waitForFocus("Preferences")) << windows();
    EXPECT_TRUE(noDialog()) << windows();
    EXPECT_TRUE(s.clipboardPicture().isNull()) << "something was copied";
    ASSERT_TRUE(ctrlKey("Preferences", "w"));
    ASSERT_TRUE(s.waitForNoWindow("Preferences", 5000));
  };

  // The first shot is chosen: Undo, Cut and Paste do nothing.
  pressForNothing({"z", "x", "v"});

  // Unchosen with Control: Save, Print and Copy do nothing.
  ASSERT_TRUE(s.waitForFocus("Preview"));
  s.input->keyDown("Control_L");
  s.input->click(first.x(), first.y());
  s.input->keyUp("Control_L");
  pressForNothing({"s", "p", "c"});

  // Chosen again with a click: each acts at once, on that shot.
  s.input->click(first.x(), first.y());
  ASSERT_TRUE(ctrlKey("Preview", "s"));
  ASSERT_TRUE(s.waitForFocus("Save As")) << windows();
  s.input->tap("Escape");
  ASSERT_TRUE(s.waitForNoWindow("Save As", 5000));
  ASSERT_TRUE(ctrlKey("Preview", "c"));
  QImage copied;
  EXPECT_TRUE(VellicorProcess::waitFor([&] { return !(copied = s.clipboardPicture()).isNull(); }, 5000)) << windows();
  EXPECT_TRUE(wholeScreenIn(copied, kFirst));
  EXPECT_EQ(printedPages(), 1);

  // Both chosen: Save is the batch export, Print prints a page each.
  s.input->keyDown("Shift_L");
  s.input->click(last.x(), last.y());
  s.input->keyUp("Shift_L");
  ASSERT_TRUE(ctrlKey("Preview", "s"));
  ASSERT_TRUE(s.waitForFocus("Save Multiple Images")) << windows();
  // In front of the browser, the export window takes none of the browser's items.
  pressAll("Save Multiple Images", {"s", "p", "w"});
  ASSERT_TRUE(s.waitForNoWindow("Save Multiple Images", 5000));
  EXPECT_TRUE(noDialog()) << windows();
  EXPECT_EQ(printedPages(), 2);

  // Both deleted, the cache empty: Save, Print and Copy do nothing; Minimize acts.
  ASSERT_TRUE(s.waitForFocus("Preview"));
  s.input->tap("BackSpace");
  ASSERT_TRUE(VellicorProcess::waitFor([&] { return s.cacheFiles().isEmpty(); }, 5000));
  QFile::remove(pdf);
  pressAll("Preview", {"s", "p", "c", "m"});
  EXPECT_TRUE(VellicorProcess::waitFor([&] { return s.input->iconic("Preview"); }, 5000)) << "not minimised";
  EXPECT_TRUE(noDialog()) << windows();
  EXPECT_FALSE(QFileInfo::exists(pdf));
  EXPECT_TRUE(wholeScreenIn(s.clipboardPicture(), kFirst)) << "the clipboard changed";

  // Called back as from a task bar, then Quit ends the program.
  QProcess xdotool;
  xdotool.setProcessEnvironment(s.xdg.environment(s.x.display()));
  xdotool.start("xdotool", {"search", "--name", "^Preview$", "windowactivate"});
  ASSERT_TRUE(xdotool.waitForFinished(10000));
  ASSERT_TRUE(s.waitForFocus("Preview", 5000)) << windows();
  ASSERT_TRUE(ctrlKey("Preview", "q"));
  ASSERT_TRUE(s.program->waitForExit(10000)) << "Quit did not end the program";
  EXPECT_EQ(s.program->exitCode(), 0);
}

// A name typed with another format's extension is written in that format, whichever is stored.
struct TypedNameCase {
  const char* stored;
  const char* name;
  const char* magic;  // the first bytes of a file of the typed format
};
void PrintTo(const TypedNameCase& c, std::ostream* out) { *out << c.name << " with " << c.stored << " stored"; }

class TypedNameRun : public BrowserCommandsRun, public ::testing::WithParamInterface<TypedNameCase> {};

TEST_P(TypedNameRun, TheTypedExtensionChoosesTheFormat) {
  const TypedNameCase& c = GetParam();
  s.setPrefs({{"PPFunction", "1"}, {"showcursor", "False"}, {"exportFormat", c.stored}});
  ASSERT_TRUE(s.start()) << s.program->stderrText().constData();
  const QRect browser = takeShots({kFirst});
  ASSERT_FALSE(browser.isNull());
  ASSERT_TRUE(ctrlKey("Preview", "s"));
  ASSERT_TRUE(s.waitForFocus("Save As")) << s.input->mappedWindowNames().join(", ").toStdString();
  s.input->keyDown("Control_L");
  s.input->tap("a");
  s.input->keyUp("Control_L");
  s.type(QString::fromLatin1(c.name));
  s.input->tap("Return");
  const QString path = home + "/" + QString::fromLatin1(c.name);
  QByteArray head;
  const QByteArray magic = QByteArray::fromHex(c.magic);
  EXPECT_TRUE(VellicorProcess::waitFor(
      [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) && (head = f.read(magic.size())).size() == magic.size();
      },
      5000))
      << "nothing at " << path.toStdString() << "; home has " << QDir(home).entryList(QDir::Files).join(", ").toStdString();
  EXPECT_EQ(head.toHex(), magic.toHex());
  EXPECT_EQ(QDir(home).entryList(QDir::Files).join(", ").toStdString(), c.name);
  EXPECT_TRUE(s.input->windowGeometry("Vellicor").isNull()) << "a message came up";
  EXPECT_TRUE(s.quit());
}

INSTANTIATE_TEST_SUITE_P(Names, TypedNameRun,
                         ::testing::Values(TypedNameCase{"PNGf", "typed.jpg", "ffd8ff"},
                                           TypedNameCase{"JPEG", "typed.png", "89504e470d0a1a0a"}),
                         [](const auto& info) { return std::string(info.param.stored) + "StoredTyped" +
                                                       (info.param.name[6] == 'j' ? "Jpg" : "Png"); });

// Made taller than the rows need, the browser draws every row at once and drops its scroll bar.
TEST_F(BrowserCommandsRun, MadeTallerTheStripShowsEveryRowAtOnce) {
  s.setPrefs({{"PPFunction", "1"}, {"showcursor", "False"}});
  ASSERT_TRUE(s.start()) << s.program->stderrText().constData();
  const QList<unsigned> colours = {0xff0000, 0x00ff00, 0x0000ff, 0xffff00, 0xff00ff};
  const QRect browser = takeShots(colours);
  ASSERT_FALSE(browser.isNull());
  // Five rows do not fit the first height: the first is scrolled out of view.
  const QRect strip(browser.topLeft(), QSize(100, browser.height()));
  ASSERT_FALSE(showsColour(*s.input, strip, colours.first()));
  QProcess xdotool;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", s.x.display());
  xdotool.setProcessEnvironment(env);
  xdotool.start("xdotool", {"search", "--name", "^Preview$", "windowsize", "800", "700"});
  ASSERT_TRUE(xdotool.waitForFinished(5000));
  QRect tall;
  ASSERT_TRUE(VellicorProcess::waitFor([&] { return (tall = s.input->windowGeometry("Preview")).height() >= 650; }, 5000));
  // With no click or key after the resize, the strip shows every row (the chosen last one under
  // the selection's grey) and the scroll bar is gone: its column right of the strip holds nothing
  // but the window's background.
  const QRect tallStrip(tall.topLeft(), QSize(100, tall.height()));
  EXPECT_TRUE(VellicorProcess::waitFor(
      [&] {
        for (unsigned c : colours.mid(0, 4))
          if (!showsColour(*s.input, tallStrip, c)) return false;
        return true;
      },
      5000));
  const QImage bar = s.input->grabRoot(QRect(tall.left() + 102, tall.top() + 100, 12, 300)).convertToFormat(QImage::Format_RGB32);
  QSet<QRgb> barColours;
  for (int y = 0; y < bar.height(); ++y)
    for (int x = 0; x < bar.width(); ++x) barColours.insert(bar.pixel(x, y));
  EXPECT_EQ(barColours.size(), 1) << "the scroll bar is still drawn";
  EXPECT_TRUE(s.quit());
}

// Closing the browser while "Save Multiple Images" is open: the shots marked then are written.
TEST_F(BrowserCommandsRun, ExportAfterTheBrowserClosedWritesTheMarkedShots) {
  s.setPrefs({{"PPFunction", "1"}, {"showcursor", "False"}, {"multisaveformat", "PNGf"}});
  ASSERT_TRUE(s.start()) << s.program->stderrText().constData();
  const QRect browser = takeShots({kFirst, kMiddle, kLast});
  ASSERT_FALSE(browser.isNull());
  // The last shot is chosen; Shift-click on the middle one marks both.
  const QPoint middle = thumbnail(browser, kMiddle);
  ASSERT_FALSE(middle.isNull());
  s.input->keyDown("Shift_L");
  s.input->click(middle.x(), middle.y());
  s.input->keyUp("Shift_L");
  ASSERT_TRUE(ctrlKey("Preview", "s"));
  ASSERT_TRUE(s.waitForFocus("Save Multiple Images")) << s.input->mappedWindowNames().join(", ").toStdString();
  ASSERT_TRUE(ctrlKey("Preview", "w"));
  ASSERT_TRUE(s.waitForNoWindow("Preview", 5000));
  // Back to the exporter, through its title bar.
  const QRect exporter = s.waitForWindow("Save Multiple Images", 5000);
  s.input->click(exporter.center().x(), exporter.top() - 8);
  ASSERT_TRUE(s.waitForFocus("Save Multiple Images"));
  s.input->tap("Return");
  ASSERT_TRUE(s.waitForFocus("Choose a folder to save the pictures to."))
      << s.input->mappedWindowNames().join(", ").toStdString();
  // The dialog opens in the home folder; Return chooses it.
  s.input->tap("Return");
  ASSERT_TRUE(s.waitForNoWindow("Save Multiple Images", 5000));
  EXPECT_EQ(QDir(home).entryList(QDir::Files, QDir::Name).join(", ").toStdString(),
            "Untitled Image1.png, Untitled Image2.png");
  EXPECT_TRUE(wholeScreenIn(QImage(home + "/Untitled Image1.png"), kMiddle));
  EXPECT_TRUE(wholeScreenIn(QImage(home + "/Untitled Image2.png"), kLast));
  EXPECT_TRUE(s.input->windowGeometry("Preview").isNull()) << "a browser came up again";
  EXPECT_TRUE(s.quit());
}

// The batch export window opens centred over the browser; with the browser moved by the user
// partly off the screen's bottom-right corner, the window is brought wholly onto the screen, its
// frame included, as openbox finally shows it.
TEST_F(BrowserCommandsRun, AnExportWindowOverABrowserPartlyOffTheScreenOpensWhollyOnIt) {
  s.setPrefs({{"PPFunction", "1"}, {"showcursor", "False"}});
  ASSERT_TRUE(s.start()) << s.program->stderrText().constData();
  const QRect browser = takeShots({kFirst, kLast});
  ASSERT_FALSE(browser.isNull());
  const QPoint first = thumbnail(browser, kFirst);
  ASSERT_FALSE(first.isNull());
  s.input->keyDown("Shift_L");
  s.input->click(first.x(), first.y());
  s.input->keyUp("Shift_L");
  // Where the user dragged it: most of it past the right and bottom edges.
  QProcess xdotool;
  xdotool.setProcessEnvironment(s.xdg.environment(s.x.display()));
  xdotool.start("xdotool", {"search", "--name", "^Preview$", "windowmove", "1000", "800"});
  ASSERT_TRUE(xdotool.waitForFinished(10000));
  ASSERT_TRUE(VellicorProcess::waitFor([&] { return s.input->windowGeometry("Preview").x() >= 1000; }, 5000))
      << "the browser did not move";
  ASSERT_TRUE(ctrlKey("Preview", "s"));
  ASSERT_FALSE(s.waitForWindow("Save Multiple Images").isNull());
  const QRect screen(0, 0, 1280, 1024);
  QRect outer;
  EXPECT_TRUE(VellicorProcess::waitFor(
      [&] {
        outer = s.input->windowFrameGeometry("Save Multiple Images");
        return screen.contains(outer);
      },
      5000))
      << outer.x() << "," << outer.y() << " " << outer.width() << "x" << outer.height();
  // Framed by the window manager: the frame is part of what must be on the screen.
  EXPECT_GT(outer.height(), s.input->windowGeometry("Save Multiple Images").height());
  EXPECT_TRUE(s.quit());
}

// On a screen smaller than the browser, in Qt's pixels (a small screen, or a larger one scaled by
// 2), the browser that a shot brings up is made to fit, and opens wholly on the screen with its frame.
TEST(BrowserPlacementRun, TheBrowserOnASmallOrScaledScreenOpensWhollyOnIt) {
  const struct {
    const char* scale;
    int width;
    int height;
  } cases[] = {{"1", 640, 400}, {"2", 1280, 800}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("scale ") + c.scale);
    ProgramSession s(c.width, c.height);
    s.setPrefs({{"PPFunction", "1"}, {"showcursor", "False"}});
    s.setEnv("QT_SCALE_FACTOR", c.scale);
    ASSERT_TRUE(s.startWindowManager());
    ASSERT_TRUE(s.start()) << s.program->stderrText().constData();
    ASSERT_TRUE(s.tapUntilLogged("F7", "HandleKeyPress: 2"));
    ASSERT_FALSE(s.waitForWindow("Preview").isNull());
    const QRect screen(0, 0, c.width, c.height);
    QRect outer;
    EXPECT_TRUE(VellicorProcess::waitFor(
        [&] {
          outer = s.input->windowFrameGeometry("Preview");
          return screen.contains(outer);
        },
        5000))
        << outer.x() << "," << outer.y() << " " << outer.width() << "x" << outer.height();
    EXPECT_TRUE(s.quit());
  }
}
}  // namespace
