/*
 * Tests the clipboard code on a private Xvfb server: a helper process runs the program's copy or
 * read command and prints a line, and the xclip tool plays the other program. The helper's "ready"
 * is awaited before xclip asks, so the clipboard is owned by then. Pictures are checked as
 * image/png, text as plain text, and reading prints a picture's size and first colour, or "none"
 * for text.
 */
#include "support/X11HelperProcess.h"

#include "support/XvfbServer.h"

#include <QImage>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {
class ClipboardTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(server.ok()); }
  XvfbServer server{320, 240};
};

// Another program reads our picture as PNG, after our call has returned.
TEST_F(ClipboardTest, PictureIsServedAsPng) {
  X11HelperProcess helper(server.display(), {"copy-image", "40", "30", "12ab34"});
  ASSERT_EQ(helper.ReadLine(), "ready") << qPrintable(helper.Errors());
  // TARGETS lists the formats the clipboard's owner offers.
  const QByteArray targets = Xclip(server.display(), {"-selection", "clipboard", "-t", "TARGETS", "-o"});
  EXPECT_TRUE(targets.contains("image/png")) << targets.constData();

  const QByteArray png = Xclip(server.display(), {"-selection", "clipboard", "-t", "image/png", "-o"});
  // The PNG signature is checked before decoding, so a wrong format fails clearly.
  ASSERT_TRUE(png.startsWith("\x89PNG"));
  const QImage picture = QImage::fromData(png, "PNG");
  ASSERT_EQ(picture.size(), QSize(40, 30));
  EXPECT_EQ(picture.pixel(0, 0), qRgb(0x12, 0xAB, 0x34));
  EXPECT_EQ(picture.pixel(39, 29), qRgb(0x12, 0xAB, 0x34));
}

TEST_F(ClipboardTest, TextIsServed) {
  X11HelperProcess helper(server.display(), {"copy-text", "Vellicor"});
  ASSERT_EQ(helper.ReadLine(), "ready") << qPrintable(helper.Errors());
  EXPECT_EQ(Xclip(server.display(), {"-selection", "clipboard", "-o"}), "Vellicor");
}

// A picture that another program put on the clipboard reads back; a text is no picture.
TEST_F(ClipboardTest, ReadsAnotherProgramsPictureButNotItsText) {
  QTemporaryDir folder;
  QImage source(25, 15, QImage::Format_RGB32);
  source.fill(qRgb(0xC0, 0x10, 0x20));
  const QString file = folder.filePath("in.png");
  ASSERT_TRUE(source.save(file, "PNG"));

  QProcess owner;  // xclip -quiet stays in the foreground while it owns the clipboard
  owner.setProcessEnvironment(X11Environment(server.display()));
  owner.start("xclip", {"-quiet", "-selection", "clipboard", "-t", "image/png", "-i", file});
  ASSERT_TRUE(owner.waitForStarted(5000));
  // Polls up to 100 times, 20 ms apart, until xclip's picture is on offer.
  for (int i = 0; i < 100 && !Xclip(server.display(), {"-selection", "clipboard", "-t", "TARGETS", "-o"})
                                  .contains("image/png");
       ++i)
    QThread::msleep(20);
  {
    // Scoped so the reader ends before xclip gives up the clipboard.
    X11HelperProcess reader(server.display(), {"read-image"});
    EXPECT_EQ(reader.ReadLine(), "25 15 c01020") << qPrintable(reader.Errors());
  }
  owner.kill();
  owner.waitForFinished(5000);

  // A text now owns the clipboard in place of the picture.
  X11HelperProcess text(server.display(), {"copy-text", "Vellicor"});
  ASSERT_EQ(text.ReadLine(), "ready");
  X11HelperProcess reader(server.display(), {"read-image"});
  EXPECT_EQ(reader.ReadLine(), "none");
}
}  // namespace
