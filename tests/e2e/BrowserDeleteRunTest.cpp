#include "platform/pictures/PictureFile.h"
#include "support/ProgramSession.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

// The browser's delete keys pressed through the X server, the question answered by its keys.
namespace {
// Most of the picture in this colour: a shot of the screen filled with it, the browser on top.
bool mostlyIn(const QImage& picture, QRgb colour) {
  if (picture.isNull()) return false;
  const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
  int same = 0, all = 0;
  for (int y = 0; y < rgb.height(); y += 7)
    for (int x = 0; x < rgb.width(); x += 7, ++all)
      if ((rgb.pixel(x, y) & 0xffffff) == (colour & 0xffffff)) ++same;
  return same * 2 > all;
}

TEST(BrowserDeleteRun, TheDeleteKeysAskAndOnlyReturnMovesTheChosenShotToTheTrash) {
  ProgramSession s;
  s.setPrefs({{"PPFunction", "1"}, {"showcursor", "False"}, {"warndelete", "True"}});
  ASSERT_TRUE(s.startWindowManager());
  ASSERT_TRUE(s.start()) << s.program->stderrText().constData();
  const QRgb first = 0x3060c0, second = 0xc06030;
  for (QRgb colour : {first, second}) {
    s.input->fillRoot(QRect(0, 0, 1280, 1024), colour);
    ASSERT_TRUE(s.tapUntilLogged("F7", "HandleKeyPress: 2"));
    ASSERT_TRUE(s.waitForCacheFiles(colour == first ? 1 : 2));
  }
  // The newest shot is the chosen one, in the browser that has the keyboard.
  ASSERT_FALSE(s.waitForWindow("Preview").isNull());
  ASSERT_TRUE(s.waitForFocus("Preview")) << s.input->focusedWindowName().toStdString();
  const QStringList before = s.cacheFiles();
  ASSERT_EQ(before.size(), 2);
  QString newest;
  for (const QString& name : before)
    if (mostlyIn(PictureFile::Read(s.cacheFolder() + "/" + name), second)) newest = name;
  ASSERT_FALSE(newest.isEmpty());

  // The Delete key asks; Escape keeps everything.
  s.input->tap("Delete");
  ASSERT_TRUE(s.waitForFocus("Delete Images?")) << s.input->mappedWindowNames().join(", ").toStdString();
  s.input->tap("Escape");
  ASSERT_TRUE(s.waitForNoWindow("Delete Images?", 5000));
  ASSERT_TRUE(s.waitForLog("delete cancelled"));
  EXPECT_EQ(s.cacheFiles(), before);
  EXPECT_FALSE(QFileInfo::exists(s.xdg.trashFiles() + "/" + newest));

  // The keypad's Delete asks too; Return moves the chosen shot, and only it, to the Trash.
  ASSERT_TRUE(s.waitForFocus("Preview"));
  s.input->tap("KP_Delete");
  ASSERT_TRUE(s.waitForFocus("Delete Images?")) << s.input->mappedWindowNames().join(", ").toStdString();
  s.input->tap("Return");
  ASSERT_TRUE(s.waitForNoWindow("Delete Images?", 5000));
  EXPECT_TRUE(VellicorProcess::waitFor([&] { return s.cacheFiles().size() == 1; }, 5000));
  EXPECT_FALSE(s.cacheFiles().contains(newest));
  EXPECT_TRUE(mostlyIn(PictureFile::Read(s.xdg.trashFiles() + "/" + newest), second));
  EXPECT_TRUE(QFileInfo::exists(s.xdg.data() + "/Trash/info/" + newest + ".trashinfo"));
  EXPECT_FALSE(s.picdata().contains(newest.toUtf8()));
  EXPECT_TRUE(s.quit());
}

// A shot taken by the hot key while the question waits brings the browser forward with the new
// shot, but the question keeps the keyboard all along: the browser never takes it, not even for
// a moment in which a key would be lost on a window that takes none. Return then answers it.
TEST(BrowserDeleteRun, AShotWhileTheQuestionWaitsLeavesItTheKeyboard) {
  ProgramSession s;
  s.setPrefs({{"PPFunction", "1"}, {"showcursor", "False"}, {"warndelete", "True"}});
  ASSERT_TRUE(s.startWindowManager());
  ASSERT_TRUE(s.start()) << s.program->stderrText().constData();
  s.input->fillRoot(QRect(0, 0, 1280, 1024), 0x3060c0);
  ASSERT_TRUE(s.tapUntilLogged("F7", "HandleKeyPress: 2"));
  ASSERT_TRUE(s.waitForCacheFiles(1));
  ASSERT_TRUE(s.waitForFocus("Preview"));
  // The newest shot is the one on show, which Delete asks about.
  QString newest = s.cacheFiles().first();
  QString asked;
  // Twice: the question asked again after the first was answered by Escape.
  for (const char* answer : {"Escape", "Return"}) {
    SCOPED_TRACE(answer);
    ASSERT_TRUE(s.waitForFocus("Preview"));
    asked = newest;
    s.input->tap("Delete");
    ASSERT_TRUE(s.waitForFocus("Delete Images?")) << s.input->mappedWindowNames().join(", ").toStdString();
    ASSERT_TRUE(s.input->watchFocus("Preview"));
    const QStringList before = s.cacheFiles();
    s.input->fillRoot(QRect(0, 0, 1280, 1024), 0xc06030);
    ASSERT_TRUE(s.tapUntilLogged("F7", "HandleKeyPress: 2"));
    ASSERT_TRUE(s.waitForCacheFiles(before.size() + 1));
    for (const QString& name : s.cacheFiles())
      if (!before.contains(name)) newest = name;
    // Everything the shot asked of the program and of openbox has been done.
    ASSERT_TRUE(s.input->settle("Preview"));
    EXPECT_EQ(s.input->focusGainedSinceWatch(), 0) << "the browser took the keyboard from the question";
    EXPECT_TRUE(s.waitForFocus("Delete Images?"));
    s.input->tap(answer);
    ASSERT_TRUE(s.waitForNoWindow("Delete Images?", 5000));
  }
  // The shot the question was asked for, and only it, went.
  EXPECT_TRUE(VellicorProcess::waitFor([&] { return !s.cacheFiles().contains(asked); }, 5000));
  EXPECT_EQ(s.cacheFiles().size(), 2);
  EXPECT_TRUE(s.quit());
}
}  // namespace
