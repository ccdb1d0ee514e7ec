#include "platform/desktop/ThumbnailCache.h"

#include "platform/pictures/PictureFile.h"

#include "support/FileSizeLimit.h"
#include "support/TempXdg.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

// The desktop's shared thumbnail store in a temporary $XDG_CACHE_HOME.
namespace {
// Owner, group and others' read, write and execute bits.
constexpr QFileDevice::Permissions kModeBits = QFileDevice::Permissions(0x7077);

class ThumbnailCacheTest : public ::testing::Test {
protected:
  void SetUp() override {
    xdg.applyToThisProcess();
    picturePath = xdg.root() + "/shot one.pict";
    QImage picture(1920, 1080, QImage::Format_RGB32);
    picture.fill(qRgb(10, 120, 230));
    ASSERT_TRUE(picture.save(picturePath, "PNG"));
  }
  // A decoder that counts its calls.
  std::function<QImage()> decoder() {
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
  EXPECT_EQ(ThumbnailCache::FileUri(QString::fromUtf8(GetParam().path)), QByteArray(GetParam().uri));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, FileUriTable,
    ::testing::Values(UriCase{"/home/jens/photos/me.png", "file:///home/jens/photos/me.png"},
                      UriCase{"/a b/Image Cache/1.pict", "file:///a%20b/Image%20Cache/1.pict"},
                      UriCase{"/x/!$&'()*+,-.:=@_~", "file:///x/!$&'()*+,-.:=@_~"},
                      UriCase{"/x/#%;?[]^`{|}\"<>\\", "file:///x/%23%25%3B%3F%5B%5D%5E%60%7B%7C%7D%22%3C%3E%5C"},
                      UriCase{"/x/Bild \xC3\xA4.png", "file:///x/Bild%20%C3%A4.png"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(ThumbnailCacheTest, NamesAreTheMd5OfTheUriInTheFlavoursFolder) {
  // The example of the thumbnail rules.
  EXPECT_EQ(ThumbnailCache::ThumbnailPath("/home/jens/photos/me.png", ThumbnailCache::Flavour::Normal),
            xdg.cache() + "/thumbnails/normal/c6ee772d9e49320e97ec29a7eb5b1697.png");
  EXPECT_EQ(ThumbnailCache::ThumbnailPath("/home/jens/photos/me.png", ThumbnailCache::Flavour::Large),
            xdg.cache() + "/thumbnails/large/c6ee772d9e49320e97ec29a7eb5b1697.png");
}

TEST_F(ThumbnailCacheTest, GetMakesBothFlavoursOnceWithTheirKeysAndPrivately) {
  const QImage normal = ThumbnailCache::Get(picturePath, 80, decoder());
  EXPECT_EQ(decodes, 1);
  EXPECT_EQ(normal.size(), QSize(128, 72));
  EXPECT_EQ(normal.pixel(64, 36), qRgb(10, 120, 230));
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
    EXPECT_EQ(QFileInfo(path).permissions() & kModeBits, QFile::ReadOwner | QFile::WriteOwner) << path.toStdString();
    EXPECT_EQ(QFileInfo(QFileInfo(path).path()).permissions() & kModeBits,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  // No temporary file is left beside them.
  EXPECT_EQ(QDir(xdg.cache() + "/thumbnails/normal").entryList(QDir::Files).size(), 1);

  // Found again, by this or another run: nothing decoded.
  EXPECT_EQ(ThumbnailCache::Get(picturePath, 128, decoder()).size(), QSize(128, 72));
  EXPECT_EQ(ThumbnailCache::Get(picturePath, 160, decoder()).size(), QSize(256, 144));
  EXPECT_EQ(decodes, 1);
  // No flavour is large enough: the caller uses the picture itself.
  EXPECT_TRUE(ThumbnailCache::Get(picturePath, 300, decoder()).isNull());
  EXPECT_EQ(decodes, 1);
}

// A missing cache folder is made private to the user, with any missing folder above it, as the
// desktop's rules ask of whoever writes there first.
TEST_F(ThumbnailCacheTest, AMissingCacheFolderIsMadePrivate) {
  const QString above = xdg.root() + "/fresh", cache = above + "/cache";
  qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
  const mode_t umaskBefore = ::umask(022);
  EXPECT_EQ(ThumbnailCache::Get(picturePath, 80, decoder()).size(), QSize(128, 72));
  ::umask(umaskBefore);
  EXPECT_TRUE(QFileInfo::exists(ThumbnailCache::ThumbnailPath(picturePath, ThumbnailCache::Flavour::Normal)));
  for (const QString& folder : {above, cache}) {
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode_t(0700)) << folder.toStdString();
  }
}

TEST_F(ThumbnailCacheTest, AChangedFileMakesItsThumbnailStale) {
  ThumbnailCache::Get(picturePath, 80, decoder());
  ASSERT_FALSE(ThumbnailCache::Find(picturePath, ThumbnailCache::Flavour::Normal).isNull());
  QFile file(picturePath);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600), QFileDevice::FileModificationTime));
  file.close();
  EXPECT_TRUE(ThumbnailCache::Find(picturePath, ThumbnailCache::Flavour::Normal).isNull());
  ThumbnailCache::Get(picturePath, 80, decoder());
  EXPECT_EQ(decodes, 2);
  EXPECT_FALSE(ThumbnailCache::Find(picturePath, ThumbnailCache::Flavour::Normal).isNull());
}

TEST_F(ThumbnailCacheTest, AThumbnailOfAnotherFileIsNotTaken) {
  const QString other = xdg.root() + "/other.pict";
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
  EXPECT_TRUE(ThumbnailCache::Get(picturePath, 80, [] { return QImage(); }).isNull());
  EXPECT_TRUE(ThumbnailCache::Get(xdg.root() + "/missing.pict", 80, decoder()).isNull());
  EXPECT_EQ(decodes, 0);
  EXPECT_FALSE(QFileInfo::exists(ThumbnailCache::ThumbnailPath(picturePath, ThumbnailCache::Flavour::Normal)));
}

TEST_F(ThumbnailCacheTest, SmallPicturesAreStoredAtTheirOwnSize) {
  QImage small(40, 30, QImage::Format_RGB32);
  small.fill(qRgb(200, 30, 60));
  small.setPixel(39, 29, qRgb(1, 250, 3));
  bool stored = false;
  const QImage thumb = ThumbnailCache::Store(picturePath, small, ThumbnailCache::Flavour::Normal, &stored);
  EXPECT_EQ(thumb.size(), QSize(40, 30));
  EXPECT_TRUE(stored);
  // The file on disk holds the picture itself, not a scaled copy.
  const QImage onDisk(ThumbnailCache::ThumbnailPath(picturePath, ThumbnailCache::Flavour::Normal), "PNG");
  ASSERT_EQ(onDisk.size(), QSize(40, 30));
  EXPECT_EQ(onDisk.pixel(0, 0), qRgb(200, 30, 60));
  EXPECT_EQ(onDisk.pixel(39, 29), qRgb(1, 250, 3));
}

// A picture larger than a flavour in one direction only is shrunk into it with its shape kept,
// as one larger in both directions is.
TEST_F(ThumbnailCacheTest, PicturesTooLargeInOneDirectionAreShrunkToTheFlavour) {
  const struct {
    QSize picture;
    QSize normal, large;
  } cases[] = {
      {{512, 64}, {128, 16}, {256, 32}},
      {{64, 512}, {16, 128}, {32, 256}},
      {{200, 100}, {128, 64}, {200, 100}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.picture.width()) + "x" + std::to_string(c.picture.height()));
    QImage picture(c.picture, QImage::Format_RGB32);
    picture.fill(qRgb(200, 30, 60));
    for (auto [flavour, size] : {std::pair{ThumbnailCache::Flavour::Normal, c.normal},
                                 std::pair{ThumbnailCache::Flavour::Large, c.large}}) {
      bool stored = false;
      EXPECT_EQ(ThumbnailCache::Store(picturePath, picture, flavour, &stored).size(), size);
      EXPECT_TRUE(stored);
      EXPECT_EQ(QImage(ThumbnailCache::ThumbnailPath(picturePath, flavour), "PNG").size(), size);
    }
  }
}

// A thumbnail that cannot be written is reported as not stored, and leaves neither a temporary
// file nor a cut-off thumbnail in the shared store. A small thumbnail fails only when its file is
// closed, a large one already while it is written.
TEST_F(ThumbnailCacheTest, AFailedWriteLeavesNothingBehind) {
  const QString normalFolder = xdg.cache() + "/thumbnails/normal";
  const QString target = ThumbnailCache::ThumbnailPath(picturePath, ThumbnailCache::Flavour::Normal);
  const auto busy = [](QSize size) {
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, qRgb(x * 7, y * 13, x * y));
    return picture;
  };
  const struct {
    const char* what;
    std::function<void()> arrange;
    qint64 fileLimit;
    QSize picture;
    QStringList left;  // what the folder holds afterwards
  } cases[] = {
      {"disk full", [] {}, 200, {300, 200}, {}},
      {"disk full, small thumbnail", [] {}, 200, {40, 30}, {}},
      {"a folder holds the thumbnail's name", [&] { QDir().mkpath(target); }, -1, {300, 200},
       {QFileInfo(target).fileName()}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QDir(normalFolder).removeRecursively();
    QDir().mkpath(normalFolder);
    c.arrange();
    bool stored = true;
    {
      std::unique_ptr<FileSizeLimit> limit;
      if (c.fileLimit > 0) limit = std::make_unique<FileSizeLimit>(rlim_t(c.fileLimit));
      ThumbnailCache::Store(picturePath, busy(c.picture), ThumbnailCache::Flavour::Normal, &stored);
    }
    EXPECT_FALSE(stored);
    EXPECT_EQ(QDir(normalFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), c.left);
    EXPECT_TRUE(ThumbnailCache::Find(picturePath, ThumbnailCache::Flavour::Normal).isNull());
  }
}

// A thumbnail of the picture as another program would store it, with its keys, at path.
void writeThumbnailFor(const QString& picture, const QString& path, QSize size) {
  QImage thumb(size, QImage::Format_RGB32);
  thumb.fill(qRgb(1, 2, 3));
  thumb.setText("Thumb::URI", QString::fromUtf8(ThumbnailCache::FileUri(picture)));
  thumb.setText("Thumb::MTime",
                QString::number(QFileInfo(picture).fileTime(QFileDevice::FileModificationTime).toSecsSinceEpoch()));
  QDir().mkpath(QFileInfo(path).path());
  ASSERT_TRUE(QImageWriter(path, "png").write(thumb));
}

// What stands at a thumbnail's name and is no thumbnail to read: nothing is taken from it, a fresh
// one is made and stored over it.
struct NotAThumbnail {
  const char* name;
  void (*plant)(const QString& picture, const QString& path);
};
void PrintTo(const NotAThumbnail& c, std::ostream* out) { *out << c.name; }

const NotAThumbnail kNotThumbnails[] = {
    {"LinkToDevZero", [](const QString&, const QString& path) { ASSERT_TRUE(QFile::link("/dev/zero", path)); }},
    {"Folder", [](const QString&, const QString& path) { ASSERT_TRUE(QDir().mkpath(path)); }},
    {"TwoMegabytes",
     [](const QString&, const QString& path) {
       QFile f(path);
       ASSERT_TRUE(f.open(QIODevice::WriteOnly));
       ASSERT_TRUE(f.resize(2 * 1024 * 1024));
     }},
    // A real thumbnail, but the file is longer than any thumbnail: not read at all.
    {"ThumbnailPastTheSizeBound",
     [](const QString& picture, const QString& path) {
       writeThumbnailFor(picture, path, QSize(128, 72));
       QFile f(path);
       ASSERT_TRUE(f.open(QIODevice::Append));
       ASSERT_TRUE(f.resize(f.size() + 2 * 1024 * 1024));
     }},
    {"PictureLargerThanItsFlavour",
     [](const QString& picture, const QString& path) { writeThumbnailFor(picture, path, QSize(1000, 700)); }},
    {"PictureWiderThanItsFlavour",
     [](const QString& picture, const QString& path) { writeThumbnailFor(picture, path, QSize(1000, 60)); }},
    {"PictureTallerThanItsFlavour",
     [](const QString& picture, const QString& path) { writeThumbnailFor(picture, path, QSize(60, 1000)); }},
};

class NotAThumbnailTable : public ThumbnailCacheTest, public ::testing::WithParamInterface<NotAThumbnail> {};

TEST_P(NotAThumbnailTable, IsNotReadAndGetsReplaced) {
  const QString path = ThumbnailCache::ThumbnailPath(picturePath, ThumbnailCache::Flavour::Normal);
  QDir().mkpath(QFileInfo(path).path());
  GetParam().plant(picturePath, path);
  EXPECT_TRUE(ThumbnailCache::Find(picturePath, ThumbnailCache::Flavour::Normal).isNull());
  EXPECT_EQ(ThumbnailCache::Get(picturePath, 80, decoder()).size(), QSize(128, 72));
  EXPECT_EQ(decodes, 1);
  if (QFileInfo(path).isSymLink() || QFileInfo(path).isFile()) {
    EXPECT_EQ(QImage(path, "PNG").size(), QSize(128, 72));
  }
}

INSTANTIATE_TEST_SUITE_P(AtTheName, NotAThumbnailTable, ::testing::ValuesIn(kNotThumbnails),
                         [](const auto& info) { return std::string(info.param.name); });

// Store folders that are not private to the user: nothing in them is read, nothing is written
// there, and thumbnails are still made (for memory only).
struct StoreFolders {
  const char* name;
  // Makes the store's root and flavour folders under cache.
  void (*make)(const QString& cache, const QString& root);
  bool usable;
};
void PrintTo(const StoreFolders& c, std::ostream* out) { *out << c.name; }

void makeFolders(const QString& root, mode_t rootMode, mode_t flavourMode) {
  for (const char* flavour : {"/normal", "/large"}) {
    ASSERT_TRUE(QDir().mkpath(root + flavour));
    ASSERT_EQ(::chmod(QFile::encodeName(root + flavour).constData(), flavourMode), 0);
  }
  ASSERT_EQ(::chmod(QFile::encodeName(root).constData(), rootMode), 0);
}

const StoreFolders kStoreFolders[] = {
    {"Private", [](const QString&, const QString& root) { makeFolders(root, 0700, 0700); }, true},
    {"ReadableByOthers", [](const QString&, const QString& root) { makeFolders(root, 0755, 0755); }, true},
    {"LinkToAPrivateFolder",
     [](const QString& cache, const QString& root) {
       makeFolders(cache + "/mine", 0700, 0700);
       ASSERT_TRUE(QFile::link(cache + "/mine", root));
     },
     true},
    {"RootWritableByOthers", [](const QString&, const QString& root) { makeFolders(root, 01777, 0700); }, false},
    {"FlavoursWritableByGroup", [](const QString&, const QString& root) { makeFolders(root, 0700, 0770); }, false},
    {"LinkToAFolderWritableByAll",
     [](const QString& cache, const QString& root) {
       makeFolders(cache + "/shared", 01777, 01777);
       ASSERT_TRUE(QFile::link(cache + "/shared", root));
     },
     false},
    {"AnotherUsersFolder",
     [](const QString&, const QString& root) {
       makeFolders(root, 0700, 0700);
       // Only root can give a folder away; root could still write there, so only the owner tells.
       if (::geteuid() != 0)
         GTEST_SKIP() << "needs root to give a folder to another user; left untested: that a private (0700) "
                         "store folder owned by someone else is neither read nor written (modes and links are tested)";
       ASSERT_EQ(::chown(QFile::encodeName(root).constData(), 12345, 12345), 0);
     },
     false},
};

class StoreFoldersTable : public ThumbnailCacheTest, public ::testing::WithParamInterface<StoreFolders> {};

TEST_P(StoreFoldersTable, AreUsedOnlyWhenPrivate) {
  const QString root = xdg.cache() + "/thumbnails";
  QDir().mkpath(xdg.cache());
  GetParam().make(xdg.cache(), root);
  if (IsSkipped() || HasFatalFailure()) return;
  // Another program's thumbnail is there already.
  const QString normal = ThumbnailCache::ThumbnailPath(picturePath, ThumbnailCache::Flavour::Normal);
  writeThumbnailFor(picturePath, normal, QSize(128, 72));
  const QString large = ThumbnailCache::ThumbnailPath(picturePath, ThumbnailCache::Flavour::Large);

  EXPECT_EQ(ThumbnailCache::Find(picturePath, ThumbnailCache::Flavour::Normal).isNull(), !GetParam().usable);
  EXPECT_EQ(ThumbnailCache::Get(picturePath, 200, decoder()).size(), QSize(256, 144));
  EXPECT_EQ(decodes, 1);
  EXPECT_EQ(QFileInfo::exists(large), GetParam().usable);
  EXPECT_EQ(QDir(root + "/normal").entryList(QDir::Files).size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Folders, StoreFoldersTable, ::testing::ValuesIn(kStoreFolders),
                         [](const auto& info) { return std::string(info.param.name); });
}  // namespace
