// A message that lists many files, in the running program under openbox: Save Multiple Images of
// 111 shots into a folder where every name is taken. On screens of several sizes the message lies
// wholly on the screen, holds the keyboard, and Return answers it.
#include "e2e/BrowserRunFixture.h"
#include "platform/pictures/PictureFile.h"
#include "shell/VectorStorage.h"
#include "support/ProgramSession.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

namespace {
constexpr int kPlanted = 110;
constexpr unsigned kFirstColour = 0x00ff00;

// Shots from before, listed in the index: the oldest green, the others grey. False when they
// could not be made.
bool plantShots(const ProgramSession& s) {
  QDir().mkpath(s.cacheFolder());
  VectorStorage index;
  for (int i = 0; i < kPlanted; ++i) {
    const QByteArray id = QByteArray::number(3000000000LL + i);
    const QString file = s.cacheFolder() + "/0" + QString::fromLatin1(id) + ".pict";
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(i == 0 ? QColor(QRgb(kFirstColour)) : QColor(Qt::gray));
    if (!PictureFile::Write(picture, file)) return false;
    VectorStorage record;
    for (const QByteArray& v : {id, QByteArray("1"), QByteArray("2"), QByteArray("False"), QFile::encodeName(file),
                                QByteArray("False"), QByteArray("0"), QByteArray("x")})
      record.Append(v);
    index.Append(record.GetVString());
  }
  QFile f(s.cacheFolder() + "/picdata.txt");
  return f.open(QIODevice::WriteOnly) && f.write(index.GetVString()) > 0;
}

class LongMessageRun : public BrowserRunFixture, public ::testing::WithParamInterface<QSize> {
protected:
  LongMessageRun() : BrowserRunFixture(GetParam()) {}
};
}  // namespace

TEST_P(LongMessageRun, TheListOfFilesNotSavedFitsTheScreenAndReturnAnswersIt) {
  const QSize screen = GetParam();
  s.setPrefs({{"PPFunction", "1"}, {"showcursor", "False"}, {"multisaveformat", "JPEG"}});
  ASSERT_TRUE(plantShots(s));
  // Every name the export will use is taken.
  for (int n = 1; n <= kPlanted + 1; ++n) {
    QFile taken(home + QStringLiteral("/Untitled Image%1.jpg").arg(n));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.write("kept");
  }
  ASSERT_TRUE(s.start()) << s.program->stderrText().constData();
  s.input->fillRoot(QRect(QPoint(0, 0), screen), 0xff00ff);
  ASSERT_TRUE(s.tapUntilLogged("F7", "HandleKeyPress: 2"));
  ASSERT_TRUE(s.waitForCacheFiles(kPlanted + 1));
  const QRect browser = s.waitForWindow("Preview");
  ASSERT_FALSE(browser.isNull());
  const auto names = [&] { return s.input->mappedWindowNames().join(", ").toStdString(); };
  // The new shot is chosen; the strip is turned back to its top, where Shift-click on the oldest
  // marks them all.
  const QPoint strip(browser.left() + 60, browser.center().y());
  s.input->moveTo(strip.x(), strip.y());
  for (int i = 0; i < kPlanted + 10; ++i) s.input->click(strip.x(), strip.y(), 4);
  const QPoint oldest = thumbnail(browser, kFirstColour);
  ASSERT_FALSE(oldest.isNull()) << "the strip did not reach its top";
  s.input->keyDown("Shift_L");
  s.input->click(oldest.x(), oldest.y());
  s.input->keyUp("Shift_L");
  ASSERT_TRUE(s.waitForFocus("Preview", 5000));
  s.input->keyDown("Control_L");
  s.input->tap("s");
  s.input->keyUp("Control_L");
  ASSERT_TRUE(s.waitForFocus("Save Multiple Images")) << names();
  s.input->tap("Return");
  const QString chooser = "Choose a folder to save the pictures to.";
  ASSERT_TRUE(s.waitForFocus(chooser)) << names();
  // The dialog opens in the home folder; Return chooses it.
  s.input->tap("Return");

  ASSERT_FALSE(s.waitForWindow("Vellicor", 20000).isNull()) << "no message; " << names();
  ASSERT_TRUE(s.waitForFocus("Vellicor")) << "the message does not have the keyboard";
  const QRect frame = s.input->windowFrameGeometry("Vellicor");
  const QRect inside = s.input->windowGeometry("Vellicor");
  EXPECT_TRUE(QRect(QPoint(0, 0), screen).contains(frame))
      << "the message at " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height()
      << " leaves the " << screen.width() << "x" << screen.height() << " screen";
  EXPECT_GE(frame.height(), inside.height());
  if (qEnvironmentVariableIsSet("VELLICOR_TEST_SCREENS"))
    s.input->grabRoot().save(qEnvironmentVariable("VELLICOR_TEST_SCREENS") +
                             QStringLiteral("/long-message-%1x%2.png").arg(screen.width()).arg(screen.height()));
  s.input->tap("Return");
  EXPECT_TRUE(s.waitForNoWindow("Vellicor", 5000)) << "Return did not answer the message";
  // Nothing was replaced.
  QFile first(home + "/Untitled Image1.jpg");
  ASSERT_TRUE(first.open(QIODevice::ReadOnly));
  EXPECT_EQ(first.readAll(), QByteArray("kept"));
  EXPECT_TRUE(s.quit());
}

INSTANTIATE_TEST_SUITE_P(Screens, LongMessageRun,
                         ::testing::Values(QSize(1920, 1080), QSize(1024, 768), QSize(800, 600)),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                           return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });
