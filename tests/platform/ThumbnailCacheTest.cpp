/*
 * Exercises ThumbnailCache against a temporary XDG cache: URI escaping, the path each flavour's
 * thumbnail gets, and Get, which finds a stored thumbnail or decodes the picture once and stores
 * both flavours. SetUp writes a 1920×1080 one-colour PNG, and the fixture's decoder counts its
 * calls, so the count shows whether a stored thumbnail was used. Stored thumbnails carry
 * Thumb::URI and Thumb::MTime texts; Find rejects one whose texts don't match the file, which the
 * staleness and wrong-file tests rely on. The last test checks that failed writes leave the shared
 * folder as it was.
 */
#include "platform/ThumbnailCache.h"

#include "platform/PictureFile.h"

#include "support/FileSizeLimit.h"
#include "support/TempXdg.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <memory>

// The desktop's shared thumbnail store in a temporary $XDG_CACHE_HOME.
namespace {
// Owner, group and others' read, write and execute bits.
constexpr QFileDevice::Permissions kModeBits = QFileDevice::Permissions(0x7077);

class ThumbnailCacheTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Done before any path is computed, so every thumbnail path in the test points into the
    // temporary tree.
    xdg.applyToThisProcess();
    // The blank in the name makes the file's URI carry an escaped %20.
    picturePath = xdg.root() + "/shot one.pict";
    QImage picture(1920, 1080, QImage::Format_RGB32);
    picture.fill(qRgb(10, 120, 230));
    // An ASSERT in SetUp ends the test before its body runs when the picture can't be written.
    ASSERT_TRUE(picture.save(picturePath, "PNG"));
  }
  // A decoder that counts its calls.
  std::function<QImage()> decoder() {
    // Captures this, so the count lives in the fixture; each call reads the picture file from disk
    // again.
    return [this] {
      ++decodes;
      return QImage(picturePath, "PNG");
    };
  }
  TempXdg xdg;
  QString picturePath;
  int decodes = 0;
};

struct UriCase {
  const char* path;
  const char* uri;
};
// Names the case in test listings and failure reports.
void PrintTo(const UriCase& c, std::ostream* out) { *out << c.path; }

class FileUriTable : public ::testing::TestWithParam<UriCase> {};

TEST_P(FileUriTable, EscapesAsTheDesktopDoes) {
  // Per the table, letters, digits and characters such as !$&'()*+,-.:=@_~ stay as they are;
  // others, and each byte of a UTF-8 character, become %XX with uppercase hex.
  EXPECT_EQ(ThumbnailCache::FileUri(QString::fromUtf8(GetParam().path)), QByteArray(GetParam().uri));
}

// Tests are named by index, since the paths hold characters a test name can't.
INSTANTIATE_TEST_SUITE_P(
    Paths, FileUriTable,
    ::testing::Values(UriCase{"/home/jens/photos/me.png", "file:///home/jens/photos/me.png"},
                      UriCase{"/a b/Image Cache/1.pict", "file:///a%20b/Image%20Cache/1.pict"},
                      UriCase{"/x/!$&'()*+,-.:=@_~", "file:///x/!$&'()*+,-.:=@_~"},
                      UriCase{"/x/#%;?[]^`{|}\"<>\\", "file:///x/%23%25%3B%3F%5B%5D%5E%60%7B%7C%7D%22%3C%3E%5C"},
                      UriCase{"/x/Bild \xC3\xA4.png", "file:///x/Bild%20%C3%A4.png"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// The same file gets the same name in both flavours; only the folder differs.
TEST_F(ThumbnailCacheTest, NamesAreTheMd5OfTheUriInTheFlavoursFolder) {
  // The example of the thumbnail rules.
  EXPECT_EQ(ThumbnailCache::ThumbnailPath("/home/jens/photos/me.png", ThumbnailCache::Flavour::Normal),
            xdg.cache() + "/thumbnails/normal/c6ee772d9e49320e97ec29a7eb5b1697.png");
  EXPECT_EQ(ThumbnailCache::ThumbnailPath("/home/jens/photos/me.png", ThumbnailCache::Flavour::Large),
            xdg.cache() + "/thumbnails/large/c6ee772d9e49320e97ec29a7eb5b1697.png");
}

TEST_F(ThumbnailCacheTest, GetMakesBothFlavoursOnceWithTheirKeysAndPrivately) {
  // Asking for 80 px scales the 1920×1080 picture to fit 128 for the normal flavour, keeping 16:9:
  // 128×72; the large one gets 256×144.
  const QImage normal = ThumbnailCache::Get(picturePath, 80, decoder());
  EXPECT_EQ(decodes, 1);
  EXPECT_EQ(normal.size(), QSize(128, 72));
  EXPECT_EQ(normal.pixel(64, 36), qRgb(10, 120, 230));
  // Whole seconds, as the Thumb::MTime text holds them.
  const qint64 mtime = QFileInfo(picturePath).fileTime(QFileDevice::FileModificationTime).toSecsSinceEpoch();
  for (auto [flavour, size] : {std::pair{ThumbnailCache::Flavour::Normal, QSize(128, 72)},
                               std::pair{ThumbnailCache::Flavour::Large, QSize(256, 144)}}) {
    const QString path = ThumbnailCache::ThumbnailPath(picturePath, flavour);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray png = file.readAll();
    const auto texts = PictureFile::PngTexts(png);
    EXPECT_EQ(texts.value("Thumb::URI"), ThumbnailCache::FileUri(picturePath));
    EXPECT_EQ(texts.value("Thumb::MTime").toLongLong(), mtime);
    EXPECT_EQ(QImage::fromData(png, "PNG").size(), size);
    // Masking with kModeBits leaves only the owner's and others' bits, so the file must be owner
    // read and write only, and its folder adds the owner's execute bit.
    EXPECT_EQ(QFileInfo(path).permissions() & kModeBits, QFile::ReadOwner | QFile::WriteOwner) << path.toStdString();
    EXPECT_EQ(QFileInfo(QFileInfo(path).path()).permissions() & kModeBits,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  // No temporary file is left beside them.
  EXPECT_EQ(QDir(xdg.cache() + "/thumbnails/normal").entryList(QDir::Files).size(), 1);

  // Found again, by this or another run: nothing decoded.
  EXPECT_EQ(ThumbnailCache::Get(picturePath, 128, decoder()).size(), QSize(128, 72));
  // 160 is more than the normal flavour's 128, so the large thumbnail is taken; 300 exceeds the
  // large one's 256 as well.
  EXPECT_EQ(ThumbnailCache::Get(picturePath, 160, decoder()).size(), QSize(256, 144));
  EXPECT_EQ(decodes, 1);
  // No flavour is large enough: the caller uses the picture itself.
  EXPECT_TRUE(ThumbnailCache::Get(picturePath, 300, decoder()).isNull());
  EXPECT_EQ(decodes, 1);
}

TEST_F(ThumbnailCacheTest, AChangedFileMakesItsThumbnailStale) {
  ThumbnailCache::Get(picturePath, 80, decoder());
  ASSERT_FALSE(ThumbnailCache::Find(picturePath, ThumbnailCache::Flavour::Normal).isNull());
  QFile file(picturePath);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  // An hour back differs from the stored Thumb::MTime, so Find drops the thumbnail and the next
  // Get decodes again, making decodes 2, and stores a fresh one.
  ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600), QFileDevice::FileModificationTime));
  file.close();
  EXPECT_TRUE(ThumbnailCache::Find(picturePath, ThumbnailCache::Flavour::Normal).isNull());
  ThumbnailCache::Get(picturePath, 80, decoder());
  EXPECT_EQ(decodes, 2);
  EXPECT_FALSE(ThumbnailCache::Find(picturePath, ThumbnailCache::Flavour::Normal).isNull());
}

TEST_F(ThumbnailCacheTest, AThumbnailOfAnotherFileIsNotTaken) {
  const QString other = xdg.root() + "/other.pict";
  // The copy has the same pixels, so only the Thumb::URI text tells the two thumbnails apart.
  ASSERT_TRUE(QFile::copy(picturePath, other));
  ThumbnailCache::Get(other, 80, decoder());
  // The other file's thumbnail put under this file's name: its URI gives it away.
  QDir().mkpath(QFileInfo(ThumbnailCache::ThumbnailPath(picturePath, ThumbnailCache::Flavour::Normal)).path());
  ASSERT_TRUE(QFile::copy(ThumbnailCache::ThumbnailPath(other, ThumbnailCache::Flavour::Normal),
                          ThumbnailCache::ThumbnailPath(picturePath, ThumbnailCache::Flavour::Normal)));
  EXPECT_TRUE(ThumbnailCache::Find(picturePath, ThumbnailCache::Flavour::Normal).isNull());
}

TEST_F(ThumbnailCacheTest, AnotherProgramsThumbnailIsTakenWithCompressedKeys) {
  // Qt, as other thumbnailers do, compresses longer texts (zTXt).
  QImage thumb(128, 72, QImage::Format_RGB32);
  // A colour unlike the picture's: reading it back with no decode proves the stored file was used.
  thumb.fill(qRgb(1, 2, 3));
  thumb.setText("Thumb::URI", QString::fromUtf8(ThumbnailCache::FileUri(picturePath)));
  thumb.setText("Thumb::MTime",
                QString::number(QFileInfo(picturePath).fileTime(QFileDevice::FileModificationTime).toSecsSinceEpoch()));
  const QString path = ThumbnailCache::ThumbnailPath(picturePath, ThumbnailCache::Flavour::Normal);
  QDir().mkpath(QFileInfo(path).path());
  ASSERT_TRUE(QImageWriter(path, "png").write(thumb));
  const QImage found = ThumbnailCache::Get(picturePath, 80, decoder());
  EXPECT_EQ(decodes, 0);
  EXPECT_EQ(found.pixel(0, 0), qRgb(1, 2, 3));
}

TEST_F(ThumbnailCacheTest, NothingIsStoredForAPictureThatCannotBeHad) {
  // A decoder that gives a null image yields null; for a missing file the counting decoder is
  // never called.
  EXPECT_TRUE(ThumbnailCache::Get(picturePath, 80, [] { return QImage(); }).isNull());
  EXPECT_TRUE(ThumbnailCache::Get(xdg.root() + "/missing.pict", 80, decoder()).isNull());
  EXPECT_EQ(decodes, 0);
  EXPECT_FALSE(QFileInfo::exists(ThumbnailCache::ThumbnailPath(picturePath, ThumbnailCache::Flavour::Normal)));
}

TEST_F(ThumbnailCacheTest, SmallPicturesAreStoredAtTheirOwnSize) {
  QImage small(40, 30, QImage::Format_RGB32);
  small.fill(qRgb(200, 30, 60));
  // A corner pixel unlike the fill shows that no scaling blurred the edge.
  small.setPixel(39, 29, qRgb(1, 250, 3));
  bool stored = false;
  // 40×30 is smaller than the normal flavour's 128 bound, so it is not scaled up.
  const QImage thumb = ThumbnailCache::Store(picturePath, small, ThumbnailCache::Flavour::Normal, &stored);
  EXPECT_EQ(thumb.size(), QSize(40, 30));
  EXPECT_TRUE(stored);
  // The file on disk holds the picture itself, not a scaled copy.
  const QImage onDisk(ThumbnailCache::ThumbnailPath(picturePath, ThumbnailCache::Flavour::Normal), "PNG");
  ASSERT_EQ(onDisk.size(), QSize(40, 30));
  EXPECT_EQ(onDisk.pixel(0, 0), qRgb(200, 30, 60));
  EXPECT_EQ(onDisk.pixel(39, 29), qRgb(1, 250, 3));
}

// A thumbnail that cannot be written is reported as not stored, and leaves neither a temporary
// file nor a cut-off thumbnail in the shared store.
TEST_F(ThumbnailCacheTest, AFailedWriteLeavesNothingBehind) {
  const QString normalFolder = xdg.cache() + "/thumbnails/normal";
  const QString target = ThumbnailCache::ThumbnailPath(picturePath, ThumbnailCache::Flavour::Normal);
  // Pixels that vary everywhere (qRgb keeps only each channel's low byte) make a PNG well over the
  // 200-byte limit below.
  QImage busy(300, 200, QImage::Format_RGB32);
  for (int y = 0; y < busy.height(); ++y)
    for (int x = 0; x < busy.width(); ++x) busy.setPixel(x, y, qRgb(x * 7, y * 13, x * y));
  // The first case cuts writes off at 200 bytes; in the second a folder holds the target name, and
  // that folder is all that must remain.
  const struct {
    const char* what;
    std::function<void()> arrange;
    qint64 fileLimit;
    QStringList left;  // what the folder holds afterwards
  } cases[] = {
      {"disk full", [] {}, 200, {}},
      {"a folder holds the thumbnail's name", [&] { QDir().mkpath(target); }, -1,
       {QFileInfo(target).fileName()}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Emptied before each case, so one case's leftovers can't count in the next.
    QDir(normalFolder).removeRecursively();
    QDir().mkpath(normalFolder);
    c.arrange();
    bool stored = true;
    {
      std::unique_ptr<FileSizeLimit> limit;
      // The limit lives only within this block and ends before the folder is listed.
      if (c.fileLimit > 0) limit = std::make_unique<FileSizeLimit>(rlim_t(c.fileLimit));
      ThumbnailCache::Store(picturePath, busy, ThumbnailCache::Flavour::Normal, &stored);
    }
    EXPECT_FALSE(stored);
    // Hidden entries are included, so a dot-named temporary file left behind would show.
    EXPECT_EQ(QDir(normalFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), c.left);
    EXPECT_TRUE(ThumbnailCache::Find(picturePath, ThumbnailCache::Flavour::Normal).isNull());
  }
}
}  // namespace
