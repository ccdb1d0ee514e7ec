// A command acts on the shot it was given for: while the dialog (or the user) of each command waits,
// the full-screen key takes another shot, which the browser chooses at once. The command, finished
// afterwards by keys as a user does, must still write, print, copy or delete the first shot. Each
// shot fills the whole screen in its own colour, so the file, page or clipboard tells by its
// pixels which one it holds.
#include "e2e/BrowserRunFixture.h"
#include "support/PdfPages.h"
#include "support/ProgramSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {
// The shots the command is given for, and the one taken while it waits.
constexpr unsigned kA = 0xff00ff, kA2 = 0x00ffff, kB = 0xffff00;

enum class Command {
  SaveKey,           // Control-S, the Save As dialog
  SaveMenuRow,       // the preview's context menu, waiting open, then "Save..."
  CopyMenuRow,       // the context menu, then "Copy"
  PrintKey,          // Control-P, the print dialog
  ExportWindow,      // Save Multiple Images, its window
  ExportFolder,      // Save Multiple Images, its folder dialog
  DeleteQuestion,    // the Delete key, the question
  Drag,              // the button held down on the preview, then the drag
  // The post-processing of a shot taken with the tools window's full-screen area (a hot key's own
  // shot is taken up by the test of the waiting windows).
  SaveAfterShot,     // "PPFunction" 3: the save dialog of the shot
  PrintAfterShot,    // "PPFunction" 2: the print dialog of the shot
};

struct HeldCase {
  const char* name;
  Command command;
};
void PrintTo(const HeldCase& c, std::ostream* os) { *os << c.name; }

const HeldCase kCases[] = {
    {"SaveKey", Command::SaveKey},
    {"SaveMenuRow", Command::SaveMenuRow},
    {"CopyMenuRow", Command::CopyMenuRow},
    {"PrintKey", Command::PrintKey},
    {"ExportWindow", Command::ExportWindow},
    {"ExportFolder", Command::ExportFolder},
    {"DeleteQuestion", Command::DeleteQuestion},
    {"Drag", Command::Drag},
    {"SaveAfterShot", Command::SaveAfterShot},
    {"PrintAfterShot", Command::PrintAfterShot},
};

// The picture is the whole screen in this colour: its corners and middle are, within a JPEG's few
// steps. A shot taken over a dialog has the dialog in its middle, and another colour around it.
bool wholeScreenIn(const QImage& picture, unsigned colour) {
  return screenColourAt(picture, colour,
                        {{0, 0}, {1279, 0}, {0, 1023}, {1279, 1023}, {640, 512}, {400, 300}, {880, 700}});
}

class HeldShotRun : public BrowserRunFixture, public ::testing::WithParamInterface<HeldCase> {
protected:
  // The name typed over the one proposed in the dialog with this title, then Return; true once the
  // dialog has closed.
  bool saveAs(const QString& title, const QString& name) {
    if (s.waitForWindow(title).isNull()) return false;
    return answerTop(title, [&] {
      chord("Control_L", "a");
      s.type(name);
      s.input->tap("Return");
    });
  }

  // The first printed page holds the shot in this colour: the page's picture, shrunk to the
  // printable area at its top-left, is that colour well inside its corner.
  bool printedIn(const QString& pdf, unsigned colour) {
    const QList<QImage> pages = RenderPdfPages(pdf);
    if (pages.isEmpty()) return false;
    const QImage page = pages.first().convertToFormat(QImage::Format_RGB32);
    const QRgb pixel = page.pixel(36 + 100, 36 + 100);
    return qAbs(qRed(pixel) - qRed(colour)) <= 6 && qAbs(qGreen(pixel) - qGreen(colour)) <= 6 &&
           qAbs(qBlue(pixel) - qBlue(colour)) <= 6;
  }
};

TEST_P(HeldShotRun, TheCommandKeepsTheShotItWasGivenFor) {
  const Command command = GetParam().command;
  QTemporaryDir out;
  const QString pdf = out.filePath("printed.pdf");
  const QString tmp = s.xdg.root() + "/tmp";
  ASSERT_TRUE(QDir().mkpath(tmp));
  s.setEnv("TMPDIR", tmp);
  const QByteArray function =
      command == Command::SaveAfterShot ? "3" : command == Command::PrintAfterShot ? "2" : "1";
  s.setPrefs({{"PPFunction", function},
              {"showcursor", "False"},
              {"PPCopyToClipboard", "False"},
              {"warndelete", "True"},
              {"exportFormat", "PNGf"},
              {"multisaveformat", "PNGf"},
              {"printsettings", QByteArray(kA4HalfInchMargins) + ";output=" + QFile::encodeName(pdf)}});
  ASSERT_TRUE(s.start()) << s.program->stderrText().constData();
  const bool exporting = command == Command::ExportWindow || command == Command::ExportFolder;

  // The first shot (two for the batch export, both marked); the browser chooses it.
  QString fileA, fileA2;
  QRect browser;
  if (command == Command::SaveAfterShot || command == Command::PrintAfterShot) {
    // The tools window, and a click on its full-screen area once its theme is drawn there. The
    // screen is repainted in the colour where the window goes away.
    s.input->setRootBackground(kA);
    s.input->fillRoot(QRect(0, 0, 1280, 1024), kA);
    s.input->moveTo(5, 5);
    ASSERT_TRUE(s.tapUntilLogged("F8", "HandleKeyPress: 1"));
    const QRect tools = s.waitForWindow("Vellicor Tools");
    ASSERT_FALSE(tools.isNull());
    const QPoint area = tools.topLeft() + QPoint(180 + 70, 14 + 57);  // "ButtonScreen" = 180, 14, 140, 114
    ASSERT_TRUE(VellicorProcess::waitFor([&] { return !showsColour(*s.input, QRect(area, QSize(1, 1)), kA); }));
    s.input->click(area.x(), area.y());
  } else {
    if (exporting) {
      fileA2 = shoot(kA2);
      ASSERT_FALSE(fileA2.isEmpty());
      ASSERT_TRUE(focus("Preview")) << qPrintable(names());
      chord("Control_L", "w");
      ASSERT_TRUE(s.waitForNoWindow("Preview", 5000));
    }
    fileA = shoot(kA);
    ASSERT_FALSE(fileA.isEmpty()) << qPrintable(names());
    browser = s.waitForWindow("Preview");
    ASSERT_FALSE(browser.isNull());
    ASSERT_TRUE(VellicorProcess::waitFor([&] { return showsColour(*s.input, browser.adjusted(126, 0, 0, 0), kA); }));
    if (exporting) {
      // Shift-click on the other's thumbnail marks both.
      const QPoint other = thumbnail(browser, kA2);
      ASSERT_FALSE(other.isNull());
      s.input->keyDown("Shift_L");
      s.input->click(other.x(), other.y());
      s.input->keyUp("Shift_L");
    }
    ASSERT_TRUE(focus("Preview")) << qPrintable(names());
  }
  const QPoint preview = browser.isNull() ? QPoint() : QPoint(browser.left() + 126 + 260, browser.center().y());
  const QString chooser = "Choose a folder to save the pictures to.";

  // The command given, up to where it waits.
  QString waiting;
  switch (command) {
    case Command::SaveKey:
      chord("Control_L", "s");
      waiting = "Save As";
      break;
    case Command::SaveMenuRow:
    case Command::CopyMenuRow:
      s.input->click(preview.x(), preview.y(), 3);
      // Open, and holding the keyboard.
      ASSERT_TRUE(VellicorProcess::waitFor([&] { return s.input->openMenus() > 0 && s.input->keyboardGrabbedByOther(); },
                                           5000))
          << "no context menu";
      break;
    case Command::PrintKey:
      chord("Control_L", "p");
      waiting = "Print";
      break;
    case Command::ExportWindow:
      chord("Control_L", "s");
      waiting = "Save Multiple Images";
      break;
    case Command::ExportFolder:
      chord("Control_L", "s");
      ASSERT_TRUE(s.waitForFocus("Save Multiple Images")) << qPrintable(names());
      s.type("held");
      s.input->tap("Return");
      waiting = chooser;
      break;
    case Command::DeleteQuestion:
      s.input->tap("BackSpace");
      waiting = "Delete Images?";
      break;
    case Command::Drag:
      s.input->moveTo(preview.x(), preview.y());
      s.input->buttonDown();
      // The hot key is seen by polling the keyboard, not in the stream of the program's events:
      // the press must have been handled before it, as a user's press is long before the next key.
      ASSERT_TRUE(s.input->settle("Preview")) << "the program did not answer";
      break;
    case Command::SaveAfterShot: waiting = "Save As"; break;
    case Command::PrintAfterShot: waiting = "Print"; break;
  }
  if (!waiting.isEmpty()) { ASSERT_TRUE(s.waitForFocus(waiting)) << qPrintable(names()); }
  if (fileA.isEmpty()) {
    ASSERT_TRUE(s.waitForCacheFiles(1));
    fileA = s.cacheFiles().first();
  }

  // While it waits, the hot key takes another shot: over the dialog, in another colour.
  const QString fileB = shoot(kB);
  ASSERT_FALSE(fileB.isEmpty()) << qPrintable(names());
  if (command == Command::SaveMenuRow || command == Command::CopyMenuRow || command == Command::Drag) {
    // The browser has chosen it and shows it, beside the open menu or under the held button.
    ASSERT_TRUE(VellicorProcess::waitFor([&] { return showsColour(*s.input, browser.adjusted(126, 0, 0, 0), kB); }))
        << qPrintable(names());
  }

  // The command finished by the user.
  switch (command) {
    case Command::SaveKey:
      ASSERT_TRUE(saveAs("Save As", "held.png")) << qPrintable(names());
      ASSERT_TRUE(VellicorProcess::waitFor([&] { return QFileInfo(home + "/held.png").size() > 0; }, 5000));
      EXPECT_TRUE(wholeScreenIn(QImage(home + "/held.png"), kA)) << "the file holds the later shot";
      break;
    case Command::SaveMenuRow:
    case Command::CopyMenuRow: {
      ASSERT_GT(s.input->openMenus(), 0) << "the shot closed the menu";
      ASSERT_TRUE(s.input->keyboardGrabbedByOther()) << "the menu let go of the keyboard";
      // Info..., Copy, Save...
      const int rows = command == Command::CopyMenuRow ? 2 : 3;
      ASSERT_TRUE(s.typeIntoMenu(QList<const char*>(rows, "Down") << "Return")) << "the menu closed under the keys";
      ASSERT_TRUE(VellicorProcess::waitFor([&] { return s.input->openMenus() == 0; }, 5000));
      if (command == Command::CopyMenuRow) {
        QImage copied;
        EXPECT_TRUE(VellicorProcess::waitFor([&] { return wholeScreenIn(copied = s.clipboardPicture(), kA); }, 5000))
            << "copied " << copied.width() << " x " << copied.height();
      } else {
        ASSERT_TRUE(saveAs("Save As", "held.png")) << qPrintable(names());
        ASSERT_TRUE(VellicorProcess::waitFor([&] { return QFileInfo(home + "/held.png").size() > 0; }, 5000));
        EXPECT_TRUE(wholeScreenIn(QImage(home + "/held.png"), kA)) << "the file holds the later shot";
      }
      break;
    }
    case Command::PrintKey:
    case Command::PrintAfterShot:
      if (command == Command::PrintAfterShot) {
        // The later shot's own print dialog came over the first one's; cancelled.
        ASSERT_TRUE(VellicorProcess::waitFor([&] { return s.input->windowGeometries("Print").size() == 2; }, 5000))
            << qPrintable(names());
        ASSERT_TRUE(closeTop("Print"));
        EXPECT_FALSE(QFileInfo::exists(pdf)) << "the cancelled dialog printed";
      }
      // Return again when the browser's coming forward took the keys just as it was typed.
      for (int attempt = 0; attempt < 3 && !s.input->windowGeometry("Print").isNull(); ++attempt) {
        ASSERT_TRUE(focus("Print")) << qPrintable(names());
        s.input->tap("Return");
        VellicorProcess::waitFor([&] { return s.input->windowGeometry("Print").isNull(); }, 3000);
      }
      ASSERT_TRUE(VellicorProcess::waitFor([&] { return QFileInfo(pdf).size() > 0 && s.input->windowGeometry("Print").isNull(); }))
          << "nothing printed";
      ASSERT_TRUE(HavePdfRenderer());
      EXPECT_TRUE(VellicorProcess::waitFor([&] { return printedIn(pdf, kA); }, 5000)) << "the page holds the later shot";
      break;
    case Command::ExportWindow:
      // The new shot brings the browser to the front, over the export window; the user brings
      // that back.
      ASSERT_TRUE(VellicorProcess::waitFor([&] { return s.input->isActive("Preview"); }, 5000)) << qPrintable(names());
      // The base name typed over the proposed one, wherever the focus came back, and Return.
      for (int attempt = 0; attempt < 3; ++attempt) {
        ASSERT_TRUE(focus("Save Multiple Images")) << qPrintable(names());
        chord("Control_L", "a");
        s.type("held");
        s.input->tap("Return");
        if (s.waitForFocus(chooser, 3000)) break;
      }
      ASSERT_TRUE(s.waitForFocus(chooser)) << qPrintable(names());
      s.input->tap("Return");
      [[fallthrough]];
    case Command::ExportFolder: {
      if (command == Command::ExportFolder) {
        ASSERT_TRUE(focus(chooser)) << qPrintable(names());
        s.input->tap("Return");
      }
      ASSERT_TRUE(s.waitForNoWindow("Save Multiple Images", 15000)) << qPrintable(names());
      // Numbered in the strip's order: the older shot first.
      EXPECT_EQ(QDir(home).entryList(QDir::Files).join(", ").toStdString(), "held1.png, held2.png");
      EXPECT_TRUE(wholeScreenIn(QImage(home + "/held1.png"), kA2));
      EXPECT_TRUE(wholeScreenIn(QImage(home + "/held2.png"), kA));
      break;
    }
    case Command::DeleteQuestion:
      ASSERT_TRUE(focus("Delete Images?")) << qPrintable(names());
      s.input->tap("Return");
      ASSERT_TRUE(s.waitForNoWindow("Delete Images?", 5000));
      EXPECT_TRUE(VellicorProcess::waitFor([&] { return s.cacheFiles() == QStringList{fileB}; }, 5000))
          << "the cache holds " << s.cacheFiles().join(", ").toStdString() << "; the first shot was "
          << fileA.toStdString();
      break;
    case Command::Drag: {
      // The drag starts with the first move, writing its file; then it ends on the bare desktop.
      const QString folder = tmp + QStringLiteral("/vellicor-drag-%1").arg(::getuid());
      s.input->moveTo(preview.x() + 3, preview.y() + 3);
      // Written beside its name and renamed into place: a file under its own name is whole. (The
      // pointer grab tells nothing here: the press on the preview holds the pointer already.)
      QStringList written;
      EXPECT_TRUE(VellicorProcess::waitFor(
          [&] { return (written = QDir(folder).entryList({QStringLiteral("*.jpg")}, QDir::Files)).size() == 1; }, 5000))
          << "no drag began";
      for (int i = 1; i <= 4; ++i) s.input->moveTo(preview.x() - 60 * i, preview.y() + 20 * i);
      s.input->buttonUp();
      EXPECT_TRUE(VellicorProcess::waitFor([&] { return !s.input->pointerGrabbedByOther(); }, 5000));
      ASSERT_EQ(written.size(), 1);
      const QImage dragged(folder + "/" + written.first());
      EXPECT_TRUE(wholeScreenIn(dragged, kA))
          << "the drag carries another picture: " << dragged.width() << " x " << dragged.height() << ", corner "
          << std::hex << (dragged.isNull() ? 0u : dragged.pixel(0, 0) & 0xffffffu) << ", bottom corner "
          << (dragged.isNull() ? 0u : dragged.pixel(dragged.width() - 1, dragged.height() - 1) & 0xffffffu);
      break;
    }
    case Command::SaveAfterShot:
      // The later shot's own save dialog came over the first one's; cancelled.
      ASSERT_TRUE(VellicorProcess::waitFor([&] { return s.input->windowGeometries("Save As").size() == 2; }, 5000))
          << qPrintable(names());
      ASSERT_TRUE(closeTop("Save As"));
      ASSERT_TRUE(saveAs("Save As", "held.png")) << qPrintable(names());
      ASSERT_TRUE(VellicorProcess::waitFor([&] { return QFileInfo(home + "/held.png").size() > 0; }, 5000));
      EXPECT_TRUE(wholeScreenIn(QImage(home + "/held.png"), kA)) << "the file holds the later shot";
      break;
  }
  EXPECT_TRUE(s.input->windowGeometry("Vellicor").isNull()) << "a message came up: " << qPrintable(names());
  EXPECT_TRUE(s.quit());
}

INSTANTIATE_TEST_SUITE_P(EveryWaitingCommand, HeldShotRun, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HeldCase>& info) { return std::string(info.param.name); });
}  // namespace
