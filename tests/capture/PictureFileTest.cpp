#include "platform/pictures/PictureFile.h"
#include "support/FileSizeLimit.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {
QImage pattern(int w, int h, bool alpha) {
  QImage img(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < w; ++x)
      line[x] = qRgba((x * 13 + y) & 255, (y * 7) & 255, (x * y) & 255, alpha ? (x + y) & 255 : 255);
  }
  return img;
}

struct RoundTrip {
  int w, h;
  bool alpha;
};
// Names the case in test listings and failure reports.
void PrintTo(const RoundTrip& c, std::ostream* out) { *out << c.w << "x" << c.h << (c.alpha ? " with alpha" : " opaque"); }

class PictureRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

// Small pictures take one strip; large ones are deflated in strips on several threads.
TEST_P(PictureRoundTrip, ReadingBackGivesTheSamePixels) {
  const RoundTrip c = GetParam();
  QTemporaryDir dir;
  const QString path = dir.filePath("shot.pict");
  const QImage original = pattern(c.w, c.h, c.alpha);
  QString why;
  ASSERT_TRUE(PictureFile::Write(original, path, &why)) << why.toStdString();
  EXPECT_TRUE(PictureFile::IsPicture(path));
  const QImage back = PictureFile::Read(path);
  ASSERT_FALSE(back.isNull());
  EXPECT_EQ(back.format(), c.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  EXPECT_EQ(back, original);
  // Any PNG reader opens it: the signature is PNG's.
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.read(8), QByteArray("\x89PNG\r\n\x1a\n", 8));
}

INSTANTIATE_TEST_SUITE_P(Sizes, PictureRoundTrip,
                         ::testing::Values(RoundTrip{1, 1, false}, RoundTrip{40, 30, false}, RoundTrip{37, 11, true},
                                           RoundTrip{1024, 513, false}, RoundTrip{700, 400, true},
                                           RoundTrip{300000, 1, false}));

TEST(PictureFile, NeverReplacesAnExistingFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath("taken.pict");
  QFile existing(path);
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.write("someone else's");
  existing.close();
  QString why;
  EXPECT_FALSE(PictureFile::Write(pattern(10, 10, false), path, &why));
  EXPECT_FALSE(why.isEmpty());
  QFile again(path);
  ASSERT_TRUE(again.open(QIODevice::ReadOnly));
  EXPECT_EQ(again.readAll(), QByteArray("someone else's"));
  // Nor is the refused picture left under a name of its own.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"taken.pict"});
}

TEST(PictureFile, FailedWriteLeavesNothingBehind) {
  QTemporaryDir dir;
  EXPECT_FALSE(PictureFile::Write(pattern(10, 10, false), dir.filePath("missing/folder/x.pict")));
  EXPECT_FALSE(PictureFile::Write(QImage(), dir.filePath("null.pict")));
  EXPECT_FALSE(QFile::exists(dir.filePath("null.pict")));
  // A disk that fills up part-way.
  {
    FileSizeLimit full(1000);
    EXPECT_FALSE(PictureFile::Write(pattern(300, 200, false), dir.filePath("full.pict")));
  }
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST(PictureFile, TellsPicturesFromOtherThings) {
  QTemporaryDir dir;
  QFile text(dir.filePath("notes.txt"));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("just some words, not a picture");
  text.close();
  QDir(dir.path()).mkdir("sub");
  EXPECT_FALSE(PictureFile::IsPicture(dir.filePath("notes.txt")));
  EXPECT_FALSE(PictureFile::IsPicture(dir.filePath("sub")));
  EXPECT_FALSE(PictureFile::IsPicture(dir.filePath("absent")));
  EXPECT_TRUE(PictureFile::Read(dir.filePath("notes.txt")).isNull());

  // A picture cut short keeps its header but does not decode.
  const QByteArray png = PictureFile::EncodePng(pattern(200, 200, false));
  QFile cut(dir.filePath("cut.pict"));
  ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
  cut.write(png.left(png.size() / 2));
  cut.close();
  EXPECT_TRUE(PictureFile::Read(dir.filePath("cut.pict")).isNull());
}
}  // namespace

// The writer keeps its buffers between pictures: one after another, large and small, with and
// without alpha, each file holds its own picture and nothing of the one before, nor of the
// buffers readied ahead of a first shot.
TEST(PictureFile, KeptBuffersCarryNothingOver) {
  QTemporaryDir dir;
  const QImage pictures[] = {pattern(1024, 513, false), pattern(40, 30, true), pattern(1024, 513, true),
                             pattern(700, 400, false), pattern(1024, 513, false).mirrored(true, false)};
  PictureFile::PrepareFor(QSize(1024, 513));
  for (int i = 0; i < int(std::size(pictures)); ++i) {
    if (i == 3) PictureFile::PrepareFor(QSize(1500, 900));
    const QString path = dir.filePath(QStringLiteral("%1.pict").arg(i));
    ASSERT_TRUE(PictureFile::Write(pictures[i], path)) << i;
    EXPECT_EQ(PictureFile::Read(path), pictures[i]) << i;
    EXPECT_EQ(PictureFile::EncodePng(pictures[i]), [&] {
      QFile f(path);
      return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }()) << i;
  }
}

// Killed after the file was made and before its bytes were written: nothing has the shot's name,
// and only a temporary of the program's own kind is left, which the store removes.
TEST(PictureFile, AKillWhileWritingLeavesNoShotBehind) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/03000000001.pict";
  QImage picture(16, 16, QImage::Format_RGB32);
  picture.fill(Qt::green);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    PictureFile::SetBeforeWriteHook([] { ::raise(SIGKILL); });
    PictureFile::Write(picture, path);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_FALSE(QFileInfo::exists(path));
  const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
  ASSERT_EQ(left.size(), 1);
  EXPECT_TRUE(left.first().startsWith(PictureFile::kPartialPrefix));
  // A later write of the same name works and leaves no temporary.
  ASSERT_TRUE(PictureFile::Write(picture, path));
  EXPECT_EQ(PictureFile::Read(path), picture);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}
