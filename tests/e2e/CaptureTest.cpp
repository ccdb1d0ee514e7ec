#include "support/ProgramSession.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

// The program with its real X server, hot keys pressed through XTest.
namespace {
// Something to recognise on the screen: coloured blocks on the root window.
void paintScreen(XTestDriver& input) {
  input.fillRoot(QRect(0, 0, 1280, 1024), 0x203040);
  input.fillRoot(QRect(100, 100, 300, 200), 0xff0000);
  input.fillRoot(QRect(700, 500, 250, 150), 0x00ff00);
  input.fillRoot(QRect(0, 900, 1280, 124), 0x0000ff);
}

QImage readPicture(const QString& path) {
  QImage picture(path, "PNG");
  return picture.convertToFormat(QImage::Format_RGB32);
}

QProcessEnvironment displayEnv(const ProgramSession& s) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", s.x.display());
  return env;
}

class Capture : public ::testing::Test {
protected:
  void start(const QList<QPair<QByteArray, QByteArray>>& prefs) {
    s.setPrefs(prefs);
    ASSERT_TRUE(s.start()) << s.program->stderrText().constData();
    paintScreen(*s.input);
  }
  // Waits until the image cache's index lists this many shots: with "Do nothing" after the
  // shot, the last thing a full-screen shot does.
  bool waitForListedShots(int count) {
    return VellicorProcess::waitFor([&] {
      const QStringList files = s.cacheFiles();
      if (files.size() < count) return false;
      const QByteArray index = s.picdata();
      for (const QString& file : files)
        if (!index.contains(QDir(s.cacheFolder()).filePath(file).toUtf8())) return false;
      return true;
    });
  }
  ProgramSession s;
};
}  // namespace

TEST_F(Capture, FullScreenKeyWritesOneShotOfTheScreen) {
  start({{"PPFunction", "0"}, {"showcursor", "False"}});
  const QImage screen = s.input->grabRoot();
  s.input->tap("F7");
  ASSERT_TRUE(s.waitForCacheFiles(1));
  ASSERT_TRUE(s.waitForLog("HandleKeyPress: 2"));
  QThread::msleep(300);
  const QStringList files = s.cacheFiles();
  ASSERT_EQ(files.size(), 1);
  EXPECT_TRUE(s.picdata().contains(QDir(s.cacheFolder()).filePath(files.first()).toUtf8()));
  EXPECT_EQ(readPicture(s.cacheFolder() + "/" + files.first()), screen);
  // "Do nothing" opens no window.
  EXPECT_TRUE(s.input->windowGeometry("Preview").isNull());
}

TEST_F(Capture, CopyToClipboardServesThePictureAsPng) {
  start({{"PPFunction", "0"}, {"showcursor", "False"}, {"PPCopyToClipboard", "True"}});
  const QImage screen = s.input->grabRoot();
  s.input->tap("F7");
  ASSERT_TRUE(s.waitForCacheFiles(1));
  QImage pasted;
  VellicorProcess::waitFor([&] {
    QProcess xclip;
    xclip.setProcessEnvironment(displayEnv(s));
    xclip.start("xclip", {"-selection", "clipboard", "-t", "image/png", "-o"});
    xclip.waitForFinished(5000);
    pasted = QImage::fromData(xclip.readAllStandardOutput(), "PNG");
    return !pasted.isNull();
  });
  ASSERT_FALSE(pasted.isNull());
  EXPECT_EQ(pasted.convertToFormat(QImage::Format_RGB32), screen);
}

QByteArray clipboardText(const ProgramSession& s) {
  QProcess xclip;
  xclip.setProcessEnvironment(displayEnv(s));
  xclip.start("xclip", {"-selection", "clipboard", "-o"});
  xclip.waitForFinished(5000);
  return xclip.readAllStandardOutput();
}

// The user's clipboard is not the way the picker hands its picture over.
TEST_F(Capture, ObjectKeyThenAClickShootsThatWindow) {
  start({{"PPFunction", "0"}, {"showcursor", "False"}, {"PPCopyToClipboard", "False"}});
  {
    // xclip serves the text from the background once its input is read.
    QProcess xclip;
    xclip.setProcessEnvironment(displayEnv(s));
    xclip.start("xclip", {"-selection", "clipboard", "-i"});
    xclip.write("copied by the user");
    xclip.closeWriteChannel();
    ASSERT_TRUE(xclip.waitForFinished(5000));
  }
  ASSERT_TRUE(VellicorProcess::waitFor([&] { return clipboardText(s) == "copied by the user"; }));
  s.input->createWindow(QRect(300, 250, 320, 180), 0xffaa00, "Target");
  ASSERT_FALSE(s.waitForWindow("Target").isNull());
  s.input->keyDown("Shift_L");
  s.input->tap("F6");
  s.input->keyUp("Shift_L");
  ASSERT_TRUE(s.waitForLog("HandleKeyPress: 5"));
  // The picker holds the pointer and the keyboard while it waits for the click.
  ASSERT_TRUE(VellicorProcess::waitFor([&] { return s.input->keyboardGrabbedByOther(); }));
  s.input->click(400, 300);
  ASSERT_TRUE(s.waitForCacheFiles(1));
  const QImage shot = readPicture(s.cacheFolder() + "/" + s.cacheFiles().first());
  EXPECT_EQ(shot.size(), QSize(320, 180));
  EXPECT_EQ(shot.pixel(10, 10), 0xffffaa00u);
  EXPECT_EQ(shot.pixel(310, 170), 0xffffaa00u);
  EXPECT_EQ(clipboardText(s), "copied by the user");
}

TEST_F(Capture, ObjectShotCancelledWithEscapeMakesNoShot) {
  start({{"PPFunction", "0"}});
  s.input->keyDown("Shift_L");
  s.input->tap("F6");
  s.input->keyUp("Shift_L");
  ASSERT_TRUE(s.waitForLog("HandleKeyPress: 5"));
  ASSERT_TRUE(VellicorProcess::waitFor([&] { return s.input->keyboardGrabbedByOther(); }));
  s.input->tap("Escape");
  // The program is still alive and answers the next key; its full-screen shot is the only one.
  ASSERT_TRUE(VellicorProcess::waitFor([&] { return !s.input->keyboardGrabbedByOther(); }));
  // A tap before the monitor has seen the keys released counts as the press that just ended.
  ASSERT_TRUE(s.tapUntilLogged("F7", "HandleKeyPress: 2"));
  ASSERT_TRUE(s.waitForCacheFiles(1));
  const QStringList files = s.cacheFiles();
  ASSERT_EQ(files.size(), 1);
  EXPECT_EQ(readPicture(s.cacheFolder() + "/" + files.first()).size(), QSize(1280, 1024));
}

// A tap much shorter than the monitor's period is seen, and takes one shot.
TEST_F(Capture, ATapFiresOnce) {
  start({{"PPFunction", "0"}});
  s.input->tap("F7", 5);
  ASSERT_TRUE(s.waitForLog("HandleKeyPress: 2"));
  ASSERT_TRUE(waitForListedShots(1));
  // A tap read twice would act again at one of the next polls.
  EXPECT_FALSE(s.waitForLog("HandleKeyPress: 2", 2, 1000));
  EXPECT_EQ(s.cacheFiles().size(), 1);
}

// A key held through many polls takes one shot. On a program of its own: a press that begins
// before the monitor's first poll after an action still counts as that action's press (the key
// latch), and nothing outside the program shows when that poll has come.
TEST_F(Capture, AHeldKeyFiresOnce) {
  start({{"PPFunction", "0"}});
  s.input->keyDown("F7");
  ASSERT_TRUE(s.waitForLog("HandleKeyPress: 2"));
  ASSERT_TRUE(waitForListedShots(1));
  // Held on after the shot, through about twenty of the monitor's polls.
  const bool again = s.waitForLog("HandleKeyPress: 2", 2, 1000);
  s.input->keyUp("F7");
  EXPECT_FALSE(again);
  EXPECT_EQ(s.cacheFiles().size(), 1);
}

TEST_F(Capture, NoKeyActsDuringARegionSelection) {
  start({{"PPFunction", "0"}});
  s.input->tap("F6");
  ASSERT_TRUE(s.waitForLog("HandleKeyPress: 3"));
  ASSERT_TRUE(s.waitForOverlay());
  s.input->tap("F7");
  s.input->tap("F8");
  QThread::msleep(400);
  EXPECT_EQ(s.countLog("HandleKeyPress: 2"), 0);
  EXPECT_EQ(s.countLog("HandleKeyPress: 1"), 0);
  s.input->tap("Escape");
  ASSERT_TRUE(s.waitForLog(" -- SuperSelection.Close()"));
  EXPECT_TRUE(s.tapUntilLogged("F7", "HandleKeyPress: 2"));
  EXPECT_TRUE(s.waitForCacheFiles(1));
}

TEST_F(Capture, PrintingPostProcessWritesOnePage) {
  QTemporaryDir out;
  const QString pdf = out.filePath("shot.pdf");
  start({{"PPFunction", "2"}, {"printsettings", "output=" + QFile::encodeName(pdf)}});
  s.input->tap("F7");
  ASSERT_FALSE(s.waitForWindow("Print").isNull()) << s.input->mappedWindowNames().join(", ").toStdString();
  ASSERT_TRUE(s.waitForFocus("Print", 10000)) << s.input->focusedWindowName().toStdString();
  s.input->tap("Return");
  ASSERT_TRUE(VellicorProcess::waitFor([&] { return QFileInfo(pdf).size() > 0; }));
  ASSERT_TRUE(s.waitForNoWindow("Print"));
  QProcess render;
  render.start("pdftoppm", {"-png", "-r", "20", pdf, out.filePath("page")});
  ASSERT_TRUE(render.waitForFinished(20000));
  const QStringList pages = QDir(out.path()).entryList({"page*.png"});
  ASSERT_EQ(pages.size(), 1);
  const QImage page(out.filePath(pages.first()));
  // The red block of the screen is on the page (the PDF may store the picture lossily).
  bool red = false;
  for (int y = 0; y < page.height() && !red; ++y) {
    for (int x = 0; x < page.width() && !red; ++x) {
      const QRgb p = page.pixel(x, y);
      red = qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60;
    }
  }
  EXPECT_TRUE(red);
}
