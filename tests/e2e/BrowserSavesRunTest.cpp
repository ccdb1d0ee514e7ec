// The browser's Save and drag-out in the running program, with openbox, driven through XTest as a
// user does them: the keys with their modifiers, names typed into the real save dialog, and drags
// from the preview that end on other windows.
#include "e2e/BrowserRunFixture.h"
#include "support/ProgramSession.h"
#include "support/X11HelperProcess.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {
// One colour over the whole screen, so the shot is told by its pixels.
constexpr unsigned kShotColour = 0xff00ff;

class BrowserSavesRun : public BrowserRunFixture {
protected:
  // Takes one shot of the screen in one colour; the browser's rectangle once its preview shows it.
  QRect shotInBrowser() {
    s.input->fillRoot(QRect(0, 0, 1280, 1024), kShotColour);
    if (!s.tapUntilLogged("F7", "HandleKeyPress: 2") || !s.waitForCacheFiles(1)) return {};
    const QRect browser = s.waitForWindow("Preview");
    if (browser.isNull()) return {};
    const QRect preview = browser.adjusted(126, 0, 0, 0);
    if (!VellicorProcess::waitFor([&] { return showsColour(*s.input, preview, kShotColour); })) return {};
    return browser;
  }

  // The keys pressed together, modifiers first, on the window that has the focus.
  void chord(std::initializer_list<const char*> modifiers, const char* key) {
    for (const char* m : modifiers) s.input->keyDown(m);
    s.input->tap(key);
    for (auto m = std::rbegin(modifiers); m != std::rend(modifiers); ++m) s.input->keyUp(*m);
  }

  QStringList homeFiles() const { return QDir(home).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
};

// The picture in the file is the shot: the whole screen in its one colour (within a JPEG's few
// steps).
bool holdsTheShot(const QString& path, const char* format) {
  QImageReader reader(path);
  if (reader.format() != format) return false;
  const QImage picture = reader.read().convertToFormat(QImage::Format_RGB32);
  if (picture.size() != QSize(1280, 1024)) return false;
  const QRgb middle = picture.pixel(640, 512);
  return qAbs(qRed(middle) - 0xff) <= 4 && qGreen(middle) <= 4 && qAbs(qBlue(middle) - 0xff) <= 4;
}

// Control-S, a name typed into the save dialog, Return. The first save asks for the format, after
// a word on why. A name whose file exists is replaced only after the dialog's question is answered
// yes; typed without the extension, the program asks the same about the name that gets it.
// Control-Shift-S brings the format dialog back: Escape there saves nothing, Return goes on to the
// save dialog in the format chosen with the arrow key.
TEST_F(BrowserSavesRun, SaveAsTheUserTypesIt) {
  s.setPrefs({{"PPFunction", "1"}, {"showcursor", "False"}, {"exportFormat", "NONE"}});
  const QByteArray earlier = "an earlier picture";
  {
    QFile kept(home + "/kept.jpg");
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.write(earlier);
  }
  const auto keptBytes = [&] {
    QFile kept(home + "/kept.jpg");
    return kept.open(QIODevice::ReadOnly) ? kept.readAll() : QByteArray();
  };
  ASSERT_TRUE(s.start()) << s.program->stderrText().constData();
  ASSERT_FALSE(shotInBrowser().isNull());
  const auto names = [&] { return s.input->mappedWindowNames().join(", ").toStdString(); };
  // Control-S (or with Shift) in the browser: true when the window that comes first has the keys.
  const auto save = [&](bool shift, const char* first) {
    if (!s.waitForFocus("Preview", 5000)) return false;
    if (shift) chord({"Control_L", "Shift_L"}, "s");
    else chord({"Control_L"}, "s");
    return s.waitForFocus(first);
  };
  // The name typed over the proposed one.
  const auto typeName = [&](const char* name) {
    chord({"Control_L"}, "a");
    s.type(QString::fromLatin1(name));
    s.input->tap("Return");
  };

  {
    SCOPED_TRACE("the first save: the word on formats, the format dialog, the proposed name");
    ASSERT_TRUE(save(false, "Vellicor")) << names();
    s.input->tap("Return");
    ASSERT_TRUE(s.waitForFocus("Picture Format")) << names();
    // JPEG is offered first; Return takes it.
    s.input->tap("Return");
    ASSERT_TRUE(s.waitForFocus("Save As")) << names();
    s.input->tap("Return");
    ASSERT_TRUE(s.waitForNoWindow("Save As", 5000));
    EXPECT_TRUE(VellicorProcess::waitFor([&] { return holdsTheShot(home + "/Saved Screenshot.jpg", "jpeg"); }, 5000))
        << "home has " << homeFiles().join(", ").toStdString();
  }
  {
    SCOPED_TRACE("the name without its extension, that file there, the question answered with Return");
    ASSERT_TRUE(save(false, "Save As")) << names();
    typeName("kept");
    // The program's question about kept.jpg; Return is its No.
    ASSERT_TRUE(s.waitForFocus("Vellicor")) << "no question; windows: " << names();
    s.input->tap("Return");
    ASSERT_TRUE(s.waitForNoWindow("Vellicor", 5000));
    ASSERT_TRUE(s.waitForFocus("Preview", 5000)) << names();
    EXPECT_EQ(keptBytes(), earlier);
    EXPECT_EQ(homeFiles().join(", ").toStdString(), "Saved Screenshot.jpg, kept.jpg");
  }
  {
    SCOPED_TRACE("the whole name of a file there, the question answered with Return");
    ASSERT_TRUE(save(false, "Save As")) << names();
    typeName("kept.jpg");
    // The dialog's question comes over it, titled as the dialog; Return is its No.
    ASSERT_TRUE(VellicorProcess::waitFor([&] { return s.input->windowGeometries("Save As").size() == 2; }, 5000))
        << names();
    s.input->tap("Return");
    ASSERT_TRUE(VellicorProcess::waitFor([&] { return s.input->windowGeometries("Save As").size() == 1; }, 5000));
    ASSERT_TRUE(s.waitForFocus("Save As"));
    s.input->tap("Escape");
    ASSERT_TRUE(s.waitForNoWindow("Save As", 5000));
    EXPECT_EQ(keptBytes(), earlier);
    EXPECT_EQ(homeFiles().join(", ").toStdString(), "Saved Screenshot.jpg, kept.jpg");
  }
  {
    SCOPED_TRACE("the whole name of a file there, the question answered yes");
    ASSERT_TRUE(save(false, "Save As")) << names();
    typeName("kept.jpg");
    ASSERT_TRUE(VellicorProcess::waitFor([&] { return s.input->windowGeometries("Save As").size() == 2; }, 5000))
        << names();
    s.input->tap("y");
    ASSERT_TRUE(s.waitForNoWindow("Save As", 5000));
    EXPECT_TRUE(VellicorProcess::waitFor([&] { return holdsTheShot(home + "/kept.jpg", "jpeg"); }, 5000));
    EXPECT_EQ(homeFiles().join(", ").toStdString(), "Saved Screenshot.jpg, kept.jpg");
  }
  {
    SCOPED_TRACE("the format dialog, its keys let go at once, cancelled with Escape");
    // A quick hand: every key is up before the program reads the key press.
    ASSERT_TRUE(s.waitForFocus("Preview", 5000));
    for (const char* key : {"Control_L", "Shift_L", "s"}) s.input->keyDown(key);
    for (const char* key : {"s", "Shift_L", "Control_L"}) s.input->keyUp(key);
    ASSERT_TRUE(s.waitForFocus("Picture Format")) << names();
    s.input->tap("Escape");
    ASSERT_TRUE(s.waitForNoWindow("Picture Format", 5000));
  }
  {
    SCOPED_TRACE("another format chosen with the arrow key, then a name without extension");
    ASSERT_TRUE(save(true, "Picture Format")) << names();
    EXPECT_TRUE(s.input->windowGeometry("Save As").isNull()) << "the save dialog came after Escape";
    // JPEG is stored; the row above it is Targa.
    s.input->tap("Up");
    s.input->tap("Return");
    ASSERT_TRUE(s.waitForFocus("Save As")) << names();
    typeName("paint");
    ASSERT_TRUE(s.waitForNoWindow("Save As", 5000));
    QByteArray tga;
    EXPECT_TRUE(VellicorProcess::waitFor(
        [&] {
          QFile f(home + "/paint.tga");
          return f.open(QIODevice::ReadOnly) && (tga = f.readAll()).size() > 18 + 26;
        },
        5000))
        << "home has " << homeFiles().join(", ").toStdString();
    // A Targa file: the screen's width and height at 12 and 14 (little-endian), the format's
    // signature in its last 18 bytes.
    EXPECT_EQ(tga.mid(12, 4).toHex(), QByteArray("00050004"));
    EXPECT_EQ(tga.right(18), QByteArray("TRUEVISION-XFILE.", 18));
    EXPECT_EQ(homeFiles().join(", ").toStdString(), "Saved Screenshot.jpg, kept.jpg, paint.tga");
  }
  EXPECT_TRUE(s.input->windowGeometry("Vellicor").isNull()) << "a message came up";
  EXPECT_TRUE(s.quit());
  EXPECT_EQ(s.savedPref("exportFormat"), "TPIC");
}

// The pixel at (x, y) of an uncompressed Targa file as its own header lays it out: an 18-byte
// header, an ID field of the length in byte 0, then rows of blue, green, red (and alpha) bytes,
// from the bottom row up unless bit 5 of byte 17 says from the top.
QRgb targaPixel(const QByteArray& tga, int x, int y) {
  if (tga.size() < 18) return 0;
  const int width = uchar(tga[12]) | uchar(tga[13]) << 8, height = uchar(tga[14]) | uchar(tga[15]) << 8;
  const int bytes = uchar(tga[16]) / 8;
  const int row = (uchar(tga[17]) & 0x20) ? y : height - 1 - y;
  const qsizetype at = 18 + uchar(tga[0]) + (qsizetype(row) * width + x) * bytes;
  if (bytes < 3 || at + 3 > tga.size()) return 0;
  return qRgb(uchar(tga[at + 2]), uchar(tga[at + 1]), uchar(tga[at]));
}

// "Save Multiple Images" as a user works it: Control-S with two shots marked, a base name typed
// over the proposed one, Tab to the format list and the arrow key there, Return for Select Folder;
// Escape in the folder dialog writes nothing and keeps the window, Return there writes the files;
// Escape in the window closes it without writing.
TEST_F(BrowserSavesRun, SaveSeveralAsTheUserTypesIt) {
  s.setPrefs({{"PPFunction", "1"}, {"showcursor", "False"}, {"multisaveformat", "JPEG"}});
  // The program works in an empty folder of its own, where a folder name left empty would lead.
  const QString workFolder = s.xdg.root() + "/work";
  ASSERT_TRUE(QDir().mkpath(workFolder));
  const QString testFolder = QDir::currentPath();
  QDir::setCurrent(workFolder);
  const bool started = s.start();
  QDir::setCurrent(testFolder);
  ASSERT_TRUE(started) << s.program->stderrText().constData();
  const unsigned first = 0x00ffff;
  s.input->fillRoot(QRect(0, 0, 1280, 1024), first);
  ASSERT_TRUE(s.tapUntilLogged("F7", "HandleKeyPress: 2"));
  ASSERT_TRUE(s.waitForCacheFiles(1));
  ASSERT_FALSE(shotInBrowser().isNull());
  ASSERT_TRUE(s.waitForCacheFiles(2));
  const QRect browser = s.waitForWindow("Preview");
  const auto names = [&] { return s.input->mappedWindowNames().join(", ").toStdString(); };
  // The last shot is chosen; Shift-click on the first one's thumbnail marks both.
  const QPoint firstThumbnail = thumbnail(browser, first);
  ASSERT_FALSE(firstThumbnail.isNull());
  s.input->keyDown("Shift_L");
  s.input->click(firstThumbnail.x(), firstThumbnail.y());
  s.input->keyUp("Shift_L");
  const QString chooser = "Choose a folder to save the pictures to.";

  ASSERT_TRUE(s.waitForFocus("Preview", 5000));
  chord({"Control_L"}, "s");
  ASSERT_TRUE(s.waitForFocus("Save Multiple Images")) << names();
  // The proposed base name is selected: typing replaces it.
  s.type("batch");
  s.input->tap("Tab");
  // JPEG is stored; the row above it is Targa.
  s.input->tap("Up");
  s.input->tap("Return");
  ASSERT_TRUE(s.waitForFocus(chooser)) << names();
  s.input->tap("Escape");
  ASSERT_TRUE(s.waitForNoWindow(chooser, 5000));
  ASSERT_TRUE(s.waitForFocus("Save Multiple Images")) << "the window went with the folder dialog; " << names();
  EXPECT_TRUE(homeFiles().isEmpty()) << homeFiles().join(", ").toStdString();
  s.input->tap("Return");
  ASSERT_TRUE(s.waitForFocus(chooser)) << names();
  // The dialog opens in the home folder; Return chooses it.
  s.input->tap("Return");
  ASSERT_TRUE(s.waitForNoWindow("Save Multiple Images", 5000));
  EXPECT_EQ(homeFiles().join(", ").toStdString(), "batch1.tga, batch2.tga");
  // Numbered in the strip's order, oldest first. The second shot holds the browser that the first
  // one brought up, so only its corners are all its colour.
  const unsigned colours[] = {first, kShotColour};
  for (int n = 1; n <= 2; ++n) {
    SCOPED_TRACE(n);
    QFile f(home + QStringLiteral("/batch%1.tga").arg(n));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray tga = f.readAll();
    EXPECT_EQ(tga.mid(12, 4).toHex(), QByteArray("00050004"));
    EXPECT_EQ(tga.right(18), QByteArray("TRUEVISION-XFILE.", 18));
    EXPECT_EQ(targaPixel(tga, 1279, 0) & 0xffffff, colours[n - 1]);
    EXPECT_EQ(targaPixel(tga, 1279, 1023) & 0xffffff, colours[n - 1]);
  }

  ASSERT_TRUE(s.waitForFocus("Preview", 5000)) << names();
  chord({"Control_L"}, "s");
  ASSERT_TRUE(s.waitForFocus("Save Multiple Images")) << names();
  s.input->tap("Escape");
  ASSERT_TRUE(s.waitForNoWindow("Save Multiple Images", 5000));
  EXPECT_EQ(homeFiles().join(", ").toStdString(), "batch1.tga, batch2.tga");
  EXPECT_TRUE(s.input->windowGeometry("Vellicor").isNull()) << "a message came up";
  EXPECT_TRUE(s.quit());
  EXPECT_EQ(s.savedPref("multisaveformat"), "TPIC");
  EXPECT_TRUE(QDir(workFolder).isEmpty()) << "written where no folder was chosen: "
                                          << QDir(workFolder).entryList(QDir::Files).join(", ").toStdString();
}

// Drags from the preview: one ending on a window that takes no drops, one on the bare desktop, and
// one on another program's window that takes files. Each writes its JPEG into the user's private
// folder in the temporary folder (the program started under umask 0), and the last one hands that
// file and the picture to the other program.
TEST_F(BrowserSavesRun, DragsFromThePreviewEndOutsideTheWindow) {
  s.setPrefs({{"PPFunction", "1"}, {"showcursor", "False"}});
  const QString tmp = s.xdg.root() + "/tmp";
  ASSERT_TRUE(QDir().mkpath(tmp));
  s.setEnv("TMPDIR", tmp);
  const mode_t oldMask = ::umask(0);
  const bool started = s.start();
  ::umask(oldMask);
  ASSERT_TRUE(started) << s.program->stderrText().constData();
  ASSERT_FALSE(shotInBrowser().isNull());
  const auto names = [&] { return s.input->mappedWindowNames().join(", ").toStdString(); };
  // The desktop grey from now on, so the shot's colour near the pointer is the drag's picture.
  s.input->fillRoot(QRect(0, 0, 1280, 1024), 0x808080);

  // The browser at the top left, the other windows right of it, bare desktop at the bottom right.
  QProcess xdotool;
  xdotool.setProcessEnvironment(s.xdg.environment(s.x.display()));
  xdotool.start("xdotool", {"search", "--name", "^Preview$", "windowmove", "10", "30"});
  ASSERT_TRUE(xdotool.waitForFinished(10000));
  QRect browser;
  ASSERT_TRUE(VellicorProcess::waitFor([&] { return (browser = s.input->windowGeometry("Preview")).left() < 100; }, 5000))
      << "the browser did not move";
  s.input->createWindow(QRect(900, 40, 300, 200), 0x0000ff, "Plain Window");
  const QRect plain = s.waitForWindow("Plain Window");
  ASSERT_FALSE(plain.isNull()) << names();
  X11HelperProcess target(s.x.display(), {"drop-target", "900", "400", "300", "200"});
  ASSERT_EQ(target.ReadLine(), "ready") << qPrintable(target.Errors());
  const QRect dropTarget = s.waitForWindow("Drop Target");
  ASSERT_FALSE(dropTarget.isNull()) << names();
  const QPoint desktop(1200, 950);
  for (const QRect& window : {browser, plain, dropTarget}) {
    ASSERT_FALSE(window.adjusted(-10, -40, 10, 10).contains(desktop)) << names();
    ASSERT_TRUE(window == browser || !window.intersects(browser)) << names();
  }

  const QString folder = tmp + QStringLiteral("/vellicor-drag-%1").arg(::getuid());
  const auto dragFiles = [&] { return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name); };
  // The drag's picture (the shot, shrunk) beside the pointer at this point.
  const auto pictureNear = [&](const QPoint& p) {
    return showsColour(*s.input, QRect(p - QPoint(150, 150), QSize(300, 300)) & QRect(0, 0, 1280, 1024), kShotColour);
  };
  // The press in the preview and a first move with the button held, which writes the drag's file
  // and starts the drag; then moves to the end, where the drag's picture follows, and the release
  // there ends the drag at once.
  // The target's next line that starts with wanted, past the reports of the drag entering and
  // moving over it; the first other line, or empty when none comes in time.
  const auto nextTargetLine = [&](const QString& wanted) {
    for (;;) {
      const QString line = target.ReadLine(5000);
      if (line.startsWith(wanted) || (line != "entered" && line != "over")) return line;
    }
  };
  const QPoint start = QPoint(browser.left() + 126 + 200, browser.center().y());
  const auto dragTo = [&](const QPoint& end, bool waitForTarget) {
    const int before = int(dragFiles().size());
    s.input->moveTo(start.x(), start.y());
    s.input->buttonDown();
    s.input->moveTo(start.x() + 3, start.y() + 3);
    EXPECT_TRUE(VellicorProcess::waitFor([&] { return dragFiles().size() == before + 1; }, 5000))
        << "no drag began towards " << end.x() << "," << end.y() << "; windows: " << names();
    for (int i = 1; i <= 8; ++i)
      s.input->moveTo(start.x() + (end.x() - start.x()) * i / 8, start.y() + (end.y() - start.y()) * i / 8);
    EXPECT_TRUE(VellicorProcess::waitFor([&] { return pictureNear(end); }, 5000))
        << "the drag's picture is not at " << end.x() << "," << end.y();
    if (waitForTarget) {
      // The target has seen the drag and answered it, and the program has heard the answer: it
      // sends the next position only then. A busy machine may see the drag enter more than once.
      EXPECT_EQ(nextTargetLine(QStringLiteral("entered")), "entered");
      EXPECT_EQ(nextTargetLine(QStringLiteral("over")), "over");
      s.input->moveTo(end.x() + 2, end.y() + 2);
      EXPECT_EQ(nextTargetLine(QStringLiteral("over")), "over");
    }
    s.input->buttonUp();
    EXPECT_TRUE(VellicorProcess::waitFor([&] { return !pictureNear(end) && !s.input->pointerGrabbedByOther(); }, 3000))
        << "the drag towards " << end.x() << "," << end.y() << " did not end with the release";
  };

  dragTo(plain.center(), false);
  dragTo(desktop, false);
  // After two drags that ended where nothing took them, the program takes a third at once.
  dragTo(dropTarget.center(), true);
  const QString dropped = nextTargetLine(QStringLiteral("dropped "));
  ASSERT_TRUE(dropped.startsWith("dropped ")) << dropped.toStdString() << "; windows: " << names();
  const QStringList parts = dropped.mid(8).split('|');
  ASSERT_EQ(parts.size(), 2);
  EXPECT_EQ(parts[1].toStdString(), "1280x1024");
  const QString file = parts[0];
  ASSERT_NE(file, "none") << "the drop had no file";
  EXPECT_EQ(QFileInfo(file).absolutePath().toStdString(), folder.toStdString());
  EXPECT_EQ(dragFiles().size(), 3);
  EXPECT_TRUE(dragFiles().contains(QFileInfo(file).fileName())) << dragFiles().join(", ").toStdString();
  QImageReader reader(file);
  EXPECT_EQ(reader.format(), "jpeg");
  const QImage picture = reader.read().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(picture.size(), QSize(1280, 1024));
  const QRgb middle = picture.pixel(640, 512);
  // A JPEG of one colour is that colour within a few steps.
  EXPECT_NEAR(qRed(middle), 0xff, 4);
  EXPECT_NEAR(qGreen(middle), 0x00, 4);
  EXPECT_NEAR(qBlue(middle), 0xff, 4);

  struct stat st {};
  ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_uid, ::getuid());
  EXPECT_EQ(st.st_mode & 07777, 0700u) << std::oct << (st.st_mode & 07777);
  EXPECT_TRUE(s.input->windowGeometry("Vellicor").isNull()) << "a message came up";
  EXPECT_TRUE(s.quit());
}
}  // namespace
