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
}  // namespace
