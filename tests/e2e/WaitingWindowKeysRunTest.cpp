// The hot keys while a window waits on the user: a message, or the dialog of a hot key's own shot.
// Each key pressed there acts as it does anywhere (the shot is taken, the tools window or the
// region overlay comes up, the window clicked is taken), and the window goes on waiting; a command
// finished afterwards still acts on what it was given.
#include "e2e/BrowserRunFixture.h"
#include "e2e/PlacePictures.h"
#include "support/MovieRunSteps.h"
#include "support/ProgramSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// The shot the command was given for, a second one for the batch export, and a later one.
constexpr unsigned kA = 0xff00ff, kA2 = 0x00ffff, kB = 0xffff00;

enum class Waiting {
  FirstSaveNote,     // the word on formats before a first save
  ExistingFiles,     // the batch export's list of files that were there already
  NoFileManager,     // Show In File Manager with none to show it
  NoMoviePlayer,     // a saved movie's Open In Movie Player with none to open it
  SaveAfterHotKey,   // "PPFunction" 3: the save dialog of F7's own shot
  PrintAfterHotKey,  // "PPFunction" 2: the print dialog of F7's own shot
  SaveAfterRegion,   // "PPFunction" 3: the save dialog of a region shot
};

enum class Key { F7, F8, F6, ShiftF6 };

struct WaitingCase {
  const char* name;
  Waiting waiting;
  Key key;
};
void PrintTo(const WaitingCase& c, std::ostream* os) { *os << c.name; }

const WaitingCase kCases[] = {
    {"FirstSaveNote_F7", Waiting::FirstSaveNote, Key::F7},
    {"FirstSaveNote_ShiftF6", Waiting::FirstSaveNote, Key::ShiftF6},
    {"ExistingFiles_F8", Waiting::ExistingFiles, Key::F8},
    {"NoFileManager_F6", Waiting::NoFileManager, Key::F6},
    {"NoFileManager_F7", Waiting::NoFileManager, Key::F7},
    {"NoMoviePlayer_F7", Waiting::NoMoviePlayer, Key::F7},
    {"SaveAfterHotKey_F7", Waiting::SaveAfterHotKey, Key::F7},
    {"PrintAfterHotKey_F8", Waiting::PrintAfterHotKey, Key::F8},
    {"SaveAfterRegion_F7", Waiting::SaveAfterRegion, Key::F7},
};

// The picture is the whole screen in this colour: its corners and middle are.
bool wholeScreenIn(const QImage& picture, unsigned colour) {
  return screenColourAt(picture, colour, {{0, 0}, {1279, 0}, {0, 1023}, {1279, 1023}, {640, 512}});
}

class WaitingWindowKeys : public BrowserRunFixture, public ::testing::WithParamInterface<WaitingCase> {};

TEST_P(WaitingWindowKeys, TheHotKeyActsAndTheWindowGoesOnWaiting) {
  const WaitingCase& c = GetParam();
  QTemporaryDir out;
  const QString pdf = out.filePath("printed.pdf");
  const bool saveAfterShot = c.waiting == Waiting::SaveAfterHotKey || c.waiting == Waiting::SaveAfterRegion;
  const QByteArray function = saveAfterShot ? "3" : c.waiting == Waiting::PrintAfterHotKey ? "2" : "1";
  s.setPrefs({{"PPFunction", function},
              {"showcursor", "False"},
              {"PPCopyToClipboard", "False"},
              {"exportFormat", c.waiting == Waiting::FirstSaveNote ? "NONE" : "PNGf"},
              {"multisaveformat", "PNGf"},
              {"printsettings", "output=" + QFile::encodeName(pdf)},
              // A movie of 200 x 150 at (100, 100), as four 16-bit numbers, high byte first.
              {"MovieFollowMouse", "False"},
              {"movieregion", QByteArray::fromHex("0064006400c80096")}});
  // No file manager on a session bus, and no program to open a folder with.
  s.program->unsetEnv("DBUS_SESSION_BUS_ADDRESS");
  s.setEnv("PATH", "/nonexistent");
  ASSERT_TRUE(s.start()) << s.program->stderrText().constData();

  // The window that waits, and its title.
  QString waiting = "Vellicor";
  if (c.waiting == Waiting::ExistingFiles) {
    QFile there(home + "/held1.png");
    ASSERT_TRUE(there.open(QIODevice::WriteOnly));
    there.write("there before");
    there.close();
    ASSERT_FALSE(shoot(kA2).isEmpty());
    ASSERT_TRUE(focus("Preview")) << qPrintable(names());
    chord("Control_L", "w");
    ASSERT_TRUE(s.waitForNoWindow("Preview", 5000));
  }
  if (c.waiting == Waiting::SaveAfterRegion) {
    // A region of the screen in the first colour, dragged out and accepted with Return.
    s.input->fillRoot(QRect(0, 0, 1280, 1024), kA);
    ASSERT_TRUE(s.tapUntilLogged("F6", "HandleKeyPress: 3"));
    ASSERT_TRUE(s.waitForOverlay()) << qPrintable(names());
    PlacePictures::drag(*s.input, {100, 100}, {500, 400});
    s.input->tap("Return");
    ASSERT_TRUE(s.waitForCacheFiles(1));
  } else {
    ASSERT_FALSE(shoot(kA).isEmpty()) << qPrintable(names());
  }
  switch (c.waiting) {
    case Waiting::FirstSaveNote:
      ASSERT_TRUE(focus("Preview")) << qPrintable(names());
      chord("Control_L", "s");
      break;
    case Waiting::ExistingFiles: {
      const QRect browser = s.waitForWindow("Preview");
      ASSERT_FALSE(browser.isNull());
      const QPoint other = thumbnail(browser, kA2);
      ASSERT_FALSE(other.isNull());
      s.input->keyDown("Shift_L");
      s.input->click(other.x(), other.y());
      s.input->keyUp("Shift_L");
      ASSERT_TRUE(focus("Preview")) << qPrintable(names());
      chord("Control_L", "s");
      ASSERT_TRUE(s.waitForFocus("Save Multiple Images")) << qPrintable(names());
      chord("Control_L", "a");
      s.type("held");
      s.input->tap("Return");
      ASSERT_TRUE(s.waitForFocus("Choose a folder to save the pictures to.")) << qPrintable(names());
      s.input->tap("Return");
      break;
    }
    case Waiting::NoFileManager: {
      const QRect browser = s.waitForWindow("Preview");
      ASSERT_FALSE(browser.isNull());
      ASSERT_TRUE(focus("Preview")) << qPrintable(names());
      s.input->click(browser.left() + 126 + 260, browser.center().y(), 3);
      ASSERT_TRUE(VellicorProcess::waitFor([&] { return s.input->openMenus() > 0 && s.input->keyboardGrabbedByOther(); },
                                           5000))
          << "no context menu";
      // Info..., Copy, Save..., Print..., Delete, Show In File Manager
      for (int i = 0; i < 6; ++i) s.input->tap("Down");
      s.input->tap("Return");
      break;
    }
    case Waiting::NoMoviePlayer: {
      // A short recording, ended by the invoke key, saved, and then opened.
      const QRect setup = MovieRunSteps::openMovieSetup(s);
      ASSERT_FALSE(setup.isNull()) << qPrintable(names());
      // On disk, where each frame kept is a file: ended once there is one.
      MovieRunSteps::pressStartOnDisk(s, setup);
      ASSERT_TRUE(s.waitForLog(" -- FrameSeries.Constructor()")) << qPrintable(names());
      const QDir frames(s.xdg.supportFolder() + "/Movie Cache");
      ASSERT_TRUE(VellicorProcess::waitFor([&] { return !frames.entryList({"*.pict"}, QDir::Files).isEmpty(); }))
          << "no frame kept";
      s.input->tap("F8", 300);
      const QRect result = s.waitForWindow("Finished Movie", 20000);
      ASSERT_FALSE(result.isNull()) << qPrintable(names());
      ASSERT_TRUE(s.waitForFocus("Finished Movie")) << qPrintable(names());
      // Typed key by key, so a folder of lower-case letters and digits.
      QDir movies(QDir::temp().filePath(QStringLiteral("vellicor-waiting-%1").arg(QCoreApplication::applicationPid())));
      movies.removeRecursively();
      ASSERT_TRUE(movies.mkpath("."));
      s.input->tap("Return");
      ASSERT_TRUE(MovieRunSteps::answerSaveDialog(s, movies.filePath("held.mov"), MovieRunSteps::SaveEnd::FileWritten));
      ASSERT_TRUE(s.waitForFocus("Finished Movie")) << qPrintable(names());
      // Open In Movie Player, at 52, 233 (132 x 18) in the window's content.
      MovieRunSteps::click(s, result, MovieRunSteps::kResultHeight, QPoint(52 + 66, 233 + 9));
      break;
    }
    case Waiting::SaveAfterHotKey:
    case Waiting::SaveAfterRegion: waiting = "Save As"; break;
    case Waiting::PrintAfterHotKey: waiting = "Print"; break;
  }
  ASSERT_TRUE(s.waitForFocus(waiting)) << qPrintable(names());
  const int waitingOpen = int(s.input->windowGeometries(waiting).size());

  // The key, while the window waits.
  switch (c.key) {
    case Key::F7: {
      const QString fileB = shoot(kB);
      ASSERT_FALSE(fileB.isEmpty()) << "no shot; windows: " << qPrintable(names());
      break;
    }
    case Key::F8: {
      // The tools window, and a click on its full-screen area.
      const QStringList before = s.cacheFiles();
      const QRect tools = s.tapUntilWindow("F8", "Vellicor Tools");
      ASSERT_FALSE(tools.isNull()) << "no tools window; windows: " << qPrintable(names());
      const QPoint area = tools.topLeft() + QPoint(180 + 70, 14 + 57);  // "ButtonScreen" = 180, 14, 140, 114
      // A click made while the window is still being drawn and placed can go unseen: made again.
      QString shot;
      for (int attempt = 0; attempt < 3 && shot.isEmpty() && !s.input->windowGeometry("Vellicor Tools").isNull();
           ++attempt) {
        s.input->click(area.x(), area.y());
        shot = added(before, 3000);
      }
      ASSERT_FALSE(shot.isEmpty()) << "the tools window took no click; windows: " << qPrintable(names());
      break;
    }
    case Key::F6: {
      // A region dragged with the mouse and accepted with Return.
      const QStringList before = s.cacheFiles();
      ASSERT_TRUE(s.tapUntilLogged("F6", "HandleKeyPress: 3")) << qPrintable(names());
      ASSERT_TRUE(s.waitForOverlay()) << "no overlay; windows: " << qPrintable(names());
      PlacePictures::drag(*s.input, {100, 100}, {300, 250});
      s.input->tap("Return");
      const QString region = added(before);
      ASSERT_FALSE(region.isEmpty()) << "no region shot; windows: " << qPrintable(names());
      EXPECT_EQ(QImage(s.cacheFolder() + "/" + region).size(), QSize(200, 150)) << "the drag did not reach the overlay";
      ASSERT_TRUE(s.waitForNoWindow("Untitled", 5000));
      break;
    }
    case Key::ShiftF6: {
      const QStringList before = s.cacheFiles();
      const QRect target = s.input->windowGeometry(waiting);
      ASSERT_FALSE(target.isNull());
      s.input->keyDown("Shift_L");
      ASSERT_TRUE(s.tapUntilLogged("F6", "HandleKeyPress: 5")) << qPrintable(names());
      s.input->keyUp("Shift_L");
      ASSERT_TRUE(VellicorProcess::waitFor([&] { return s.input->pointerGrabbedByOther(); }, 5000)) << "no pick";
      s.input->click(target.center().x(), target.center().y());
      const QString picked = added(before);
      ASSERT_FALSE(picked.isEmpty()) << "no shot of the window clicked; windows: " << qPrintable(names());
      EXPECT_EQ(QImage(s.cacheFolder() + "/" + picked).size(), target.size());
      break;
    }
  }
  // A full-screen shot's post-processing opens its own dialog over the waiting one: cancelled.
  if ((c.key == Key::F7 || c.key == Key::F8) && (saveAfterShot || c.waiting == Waiting::PrintAfterHotKey)) {
    ASSERT_TRUE(VellicorProcess::waitFor([&] { return int(s.input->windowGeometries(waiting).size()) == waitingOpen + 1; },
                                         5000))
        << qPrintable(names());
    ASSERT_TRUE(closeTop(waiting));
  }
  // Still waiting, as it was.
  EXPECT_EQ(int(s.input->windowGeometries(waiting).size()), waitingOpen) << qPrintable(names());

  // The command finished by the user, on what it was given.
  switch (c.waiting) {
    case Waiting::FirstSaveNote:
      ASSERT_TRUE(closeTop(waiting, "Return"));
      ASSERT_TRUE(focus("Picture Format")) << qPrintable(names());
      s.input->tap("Return");
      ASSERT_TRUE(focus("Save As")) << qPrintable(names());
      chord("Control_L", "a");
      s.type("held.jpg");
      s.input->tap("Return");
      ASSERT_TRUE(VellicorProcess::waitFor([&] { return QFileInfo(home + "/held.jpg").size() > 0; }, 5000))
          << qPrintable(names());
      EXPECT_TRUE(wholeScreenIn(QImage(home + "/held.jpg"), kA)) << "the file holds another shot";
      break;
    case Waiting::ExistingFiles:
    case Waiting::NoFileManager:
    case Waiting::NoMoviePlayer:
      ASSERT_TRUE(closeTop(waiting, "Return"));
      if (c.waiting == Waiting::ExistingFiles) {
        EXPECT_TRUE(s.waitForNoWindow("Save Multiple Images", 5000));
        EXPECT_TRUE(wholeScreenIn(QImage(home + "/held2.png"), kA));
      }
      break;
    case Waiting::SaveAfterHotKey:
    case Waiting::SaveAfterRegion: {
      ASSERT_TRUE(focus("Save As")) << qPrintable(names());
      chord("Control_L", "a");
      s.type("held.png");
      s.input->tap("Return");
      ASSERT_TRUE(VellicorProcess::waitFor([&] { return QFileInfo(home + "/held.png").size() > 0; }, 5000));
      const QImage held(home + "/held.png");
      if (c.waiting == Waiting::SaveAfterRegion)
        EXPECT_TRUE(held.size() == QSize(400, 300) && (held.pixel(200, 150) & 0xffffff) == kA)
            << "the file holds another shot";
      else
        EXPECT_TRUE(wholeScreenIn(held, kA)) << "the file holds another shot";
      break;
    }
    case Waiting::PrintAfterHotKey:
      ASSERT_TRUE(closeTop(waiting, "Return"));
      EXPECT_TRUE(VellicorProcess::waitFor([&] { return QFileInfo(pdf).size() > 0; })) << "nothing printed";
      break;
  }
  EXPECT_TRUE(s.quit());
}

INSTANTIATE_TEST_SUITE_P(EveryWaitingWindow, WaitingWindowKeys, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<WaitingCase>& info) { return std::string(info.param.name); });
}  // namespace
