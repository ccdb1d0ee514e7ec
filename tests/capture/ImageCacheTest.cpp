#include "support/FileSizeLimit.h"
#include "support/HangGuard.h"
#include "StoreFixture.h"

#include "platform/desktop/Trash.h"
#include "platform/pictures/PictureFile.h"
#include "shell/VectorStorage.h"

#include <QFileInfo>

#include <sys/stat.h>

namespace {
class ImageCacheTest : public StoreFixture {
protected:
  // A picture file in the cache folder, as if saved by an earlier run.
  QString putPicture(const QString& name, int seed) {
    QDir().mkpath(cacheFolder());
    const QString path = cacheFolder() + "/" + name;
    EXPECT_TRUE(PictureFile::Write(picture(seed), path));
    return path;
  }
  // The record an earlier run would have written for that file.
  QByteArray recordFor(const QString& path, qint64 seconds, int cursorX = 1) {
    return element(QByteArray::number(seconds)) + element(QByteArray::number(cursorX)) + element("2") +
           element("False") + element(QFile::encodeName(path)) + element("True") + element("4") + element("mark");
  }
  QStringList keptCopies() const {
    return QDir(cacheFolder()).entryList({"picdata.txt.damaged-*"}, QDir::Files);
  }
  QStringList names() {
    QStringList out;
    for (int i = 0; i < cache().ItemCount(); ++i) out << QFileInfo(cache().GetShot(i)->Location()).fileName();
    return out;
  }
};

TEST_F(ImageCacheTest, FirstStartMakesTheFolderAndAnEmptyIndex) {
  makeCache();
  EXPECT_EQ(logCount("ImageCache Being Built"), 1);
  EXPECT_EQ(logCount("Failed loading picdata.txt (File doesn't exist)"), 1);
  EXPECT_EQ(logCount("ImageCache Ready"), 1);
  EXPECT_EQ(cache().StorageFolder(), cacheFolder());
  EXPECT_TRUE(QFileInfo::exists(indexPath()));
  EXPECT_EQ(readFile(indexPath()), QByteArray());
  EXPECT_EQ(PreferenceManager::GetPref("ImageCacheFolderLocation").toByteArray(), xdg.supportFolder().toUtf8());
  EXPECT_EQ(cache().ItemCount(), 0);
  EXPECT_EQ(cache().GetShot(0), nullptr);
}

TEST_F(ImageCacheTest, AMissingLocationFallsBackToTheSupportFolder) {
  PreferenceManager::SetPref("ImageCacheFolderLocation", QByteArray("/no/such/folder/anywhere"));
  makeCache();
  EXPECT_EQ(cache().StorageFolder(), cacheFolder());
  EXPECT_EQ(PreferenceManager::GetPref("ImageCacheFolderLocation").toByteArray(), xdg.supportFolder().toUtf8());
}

TEST_F(ImageCacheTest, IndexIsWrittenAndReadBack) {
  makeCache();
  std::vector<std::shared_ptr<FinalShot>> added;
  for (int i = 0; i < 3; ++i) {
    clock.now += 10;
    auto shot = std::make_shared<FinalShot>(picture(i), true);
    shot->WatermarkString = QStringLiteral("shot %1").arg(i);
    ASSERT_TRUE(cache().AddItem(shot));
    added.push_back(shot);
  }
  QByteArray expected;
  for (const auto& shot : added) expected += element(shot->MakeDataString());
  EXPECT_EQ(readFile(indexPath()), expected);
  EXPECT_EQ(cache().GetShot(2), added[2]);
  EXPECT_EQ(cache().GetShot(-1), nullptr);
  EXPECT_EQ(cache().GetShot(3), nullptr);

  GlobalCapture::ReleaseGlobalCache();
  makeCache();
  ASSERT_EQ(cache().ItemCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(cache().GetShot(i)->MakeDataString(), added[size_t(i)]->MakeDataString());
  EXPECT_EQ(readFile(indexPath()), expected);
  EXPECT_EQ(logCount("3 elements in vectorStorage"), 1);
  EXPECT_TRUE(keptCopies().isEmpty());
}

TEST_F(ImageCacheTest, ZeroByteIndexIsAnEmptyStore) {
  QDir().mkpath(cacheFolder());
  writeFile(indexPath(), QByteArray());
  makeCache();
  EXPECT_EQ(logCount("1 elements in vectorStorage"), 1);
  EXPECT_EQ(cache().ItemCount(), 0);
  EXPECT_TRUE(keptCopies().isEmpty());
}

// Damaged indexes: the readable shots load, the files are adopted, and the old index is kept.
struct Damage {
  const char* name;
  int cut;           // bytes cut from the end of the index
  bool sevenValues;  // the last record lacks its eighth value
};
// Names the case in test listings and failure reports.
void PrintTo(const Damage& c, std::ostream* out) { *out << c.name; }

class DamagedIndex : public ImageCacheTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedIndex, OldFileIsKeptAndNothingIsLost) {
  const Damage d = GetParam();
  const QString a = putPicture("03000000001.pict", 1);
  const QString b = putPicture("03000000002.pict", 2);
  QByteArray second = recordFor(b, 3000000002);
  if (d.sevenValues) second.chop(element("mark").size());
  QByteArray index = element(recordFor(a, 3000000001)) + element(second);
  index.chop(d.cut);
  writeFile(indexPath(), index);

  makeCache();
  ASSERT_EQ(cache().ItemCount(), 2);
  EXPECT_EQ(cache().GetShot(0)->TotalSeconds(), 3000000001);
  EXPECT_EQ(cache().GetShot(1)->Location(), b);  // adopted, so its picture stays in the store
  const QStringList kept = keptCopies();
  ASSERT_EQ(kept.size(), 1);
  EXPECT_EQ(readFile(cacheFolder() + "/" + kept[0]), index);
  EXPECT_TRUE(logHas("picdata.txt could not be read whole"));
  // The rewritten index is whole again, and the next start keeps no further copy.
  GlobalCapture::ReleaseGlobalCache();
  makeCache();
  EXPECT_EQ(cache().ItemCount(), 2);
  EXPECT_EQ(keptCopies().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedIndex,
                         ::testing::Values(Damage{"truncated", 3, false}, Damage{"seven", 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImageCacheTest, BadEntriesAreLoggedAndLeftAlone) {
  const QString a = putPicture("03000000001.pict", 1);
  const QString gone = cacheFolder() + "/03000000009.pict";
  writeFile(indexPath(), element(recordFor(a, 3000000001)) + element(recordFor(gone, 3000000009)) +
                             element(recordFor(a, 3000000001)));
  writeFile(cacheFolder() + "/notes.txt", "not a picture");
  QDir(cacheFolder()).mkdir("Sub Folder");
  clock.now = 3100000000;
  putPicture("zz by hand.png", 7);
  putPicture("aa by hand.png", 8);

  makeCache();
  EXPECT_TRUE(logHas("is gone; dropped"));
  EXPECT_TRUE(logHas("repeats a listed shot"));
  EXPECT_TRUE(logHas("not a whole picture, left in place: notes.txt"));
  EXPECT_TRUE(logHas("a folder, left in place: Sub Folder"));
  // Indexed first, then strays from the last name to the first.
  EXPECT_EQ(names(), (QStringList{"03000000001.pict", "zz by hand.png", "aa by hand.png"}));
  EXPECT_EQ(cache().GetShot(1)->TotalSeconds(), 3100000000);
  EXPECT_FALSE(cache().GetShot(1)->DoShowCursor);
  EXPECT_TRUE(QFileInfo::exists(cacheFolder() + "/notes.txt"));
  EXPECT_TRUE(QFileInfo(cacheFolder() + "/Sub Folder").isDir());
  EXPECT_TRUE(keptCopies().isEmpty());  // an exact repeat and a deleted file lose nothing

  VectorStorage written;
  written.SetVString(readFile(indexPath()));
  EXPECT_EQ(written.Elements.size(), 3);
}

TEST_F(ImageCacheTest, ReinitialisingNeverListsAFileTwice) {
  makeCache();
  auto shot = std::make_shared<FinalShot>(picture(1), true);
  ASSERT_TRUE(cache().AddItem(shot));
  EXPECT_FALSE(cache().AddItem(shot));
  cache().Initialize();  // same folder
  EXPECT_EQ(cache().ItemCount(), 1);
  EXPECT_EQ(cache().GetShot(0), shot);

  // A new location: its shots are appended, and a file named like a listed one counts as owned.
  const QString other = xdg.root() + "/elsewhere";
  QDir().mkpath(other + "/Image Cache");
  PictureFile::Write(picture(5), other + "/Image Cache/" + QFileInfo(shot->Location()).fileName());
  PictureFile::Write(picture(6), other + "/Image Cache/new.pict");
  PreferenceManager::SetPref("ImageCacheFolderLocation", other.toUtf8());
  cache().Initialize();
  EXPECT_EQ(cache().StorageFolder(), other + "/Image Cache");
  EXPECT_EQ(names(), (QStringList{QFileInfo(shot->Location()).fileName(), "new.pict"}));
  VectorStorage written;
  written.SetVString(readFile(other + "/Image Cache/picdata.txt"));
  EXPECT_EQ(written.Elements.size(), 2);

  // And back again: the old folder's index lists a shot that is already there.
  PreferenceManager::SetPref("ImageCacheFolderLocation", xdg.supportFolder().toUtf8());
  cache().Initialize();
  EXPECT_EQ(cache().ItemCount(), 2);
}

TEST_F(ImageCacheTest, DeleteItemTrashesAndUnlistsWithoutRewritingTheIndex) {
  makeCache();
  auto a = std::make_shared<FinalShot>(picture(1), true);
  clock.now += 1;
  auto b = std::make_shared<FinalShot>(picture(2), true);
  cache().AddItem(a);
  cache().AddItem(b);
  const QByteArray before = readFile(indexPath());
  cache().DeleteItem(a);
  EXPECT_EQ(logCount("globalCache.removeshot"), 1);
  EXPECT_EQ(cache().ItemCount(), 1);
  EXPECT_EQ(cache().GetShot(0), b);
  EXPECT_FALSE(QFileInfo::exists(a->Location()));
  EXPECT_EQ(readFile(indexPath()), before);

  FinalShot unlisted;
  cache().DeleteItem(std::make_shared<FinalShot>());
  EXPECT_EQ(logCount("globalCache.removeshot"), 2);
  EXPECT_EQ(cache().ItemCount(), 1);

  // After a restart the deleted shot's record is dropped: its file is in the Trash.
  GlobalCapture::ReleaseGlobalCache();
  makeCache();
  EXPECT_EQ(cache().ItemCount(), 1);
}

TEST_F(ImageCacheTest, AFailedIndexWriteIsLoggedNotTakenAsDone) {
  makeCache();
  ASSERT_TRUE(QFile::remove(indexPath()));
  QDir().mkpath(indexPath());  // a folder where the index should go: the rename over it fails
  auto shot = std::make_shared<FinalShot>(picture(1), true);
  EXPECT_TRUE(cache().AddItem(shot));
  EXPECT_FALSE(cache().SavePicData());
  EXPECT_TRUE(logHas("error writing picdata"));
  EXPECT_TRUE(QFileInfo(indexPath()).isDir());
  // No stray temporary files are left beside it.
  EXPECT_EQ(QDir(cacheFolder()).entryList(QDir::Files).size(), 1);
}
}  // namespace

// Listed files are not opened at load, so a record naming a regular file of any kind is listed;
// what a stat tells apart (a FIFO, a device) is dropped at once. Deleting a listed file that is not
// a picture unlists it and leaves the file where it is: only pictures go to the Trash.
TEST_F(ImageCacheTest, OnlyPicturesAreTrashedWhateverTheIndexNames) {
  const QString a = putPicture("03000000001.pict", 1);
  const QString document = xdg.root() + "/report.odt";
  writeFile(document, "a document of the user's");
  const QString fifo = xdg.root() + "/pipe";
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString zero = xdg.root() + "/zero";
  ASSERT_TRUE(QFile::link("/dev/zero", zero));
  QByteArray index = element(recordFor(a, 3000000001));
  for (const QString& other : {fifo, zero, document}) index += element(recordFor(other, 3000000002));
  writeFile(indexPath(), index);

  {
    HangGuard guard("loading an index that names a FIFO");
    makeCache();
  }
  EXPECT_EQ(names(), (QStringList{"03000000001.pict", "report.odt"}));
  EXPECT_EQ(logCount("ImageCache::Load: the file is not a picture; dropped: 2 record(s), the first is record 1: " +
                     QFile::encodeName(fifo)),
            1);
  EXPECT_TRUE(keptCopies().isEmpty());

  {
    HangGuard guard("deleting shots");
    cache().DeleteItem(cache().GetShot(1));
    cache().DeleteItem(cache().GetShot(0));
  }
  EXPECT_EQ(cache().ItemCount(), 0);
  EXPECT_EQ(readFile(document), "a document of the user's");
  EXPECT_FALSE(Trash::Contains("report.odt"));
  // The picture went to the Trash as before.
  EXPECT_FALSE(QFileInfo::exists(a));
  EXPECT_TRUE(Trash::Contains("03000000001.pict"));
}

// What stands at a listed name in the cache folder itself, where the load judges by the folder's
// listing: a regular file or a link to one stays listed; anything else, or nothing, is dropped.
TEST_F(ImageCacheTest, ListedNamesInTheCacheFolderAreJudgedByWhatStandsThere) {
  const QString a = putPicture("03000000001.pict", 1);
  const QString elsewhere = xdg.root() + "/elsewhere.png";
  ASSERT_TRUE(PictureFile::Write(picture(2), elsewhere));
  const struct {
    const char* name;
    bool listed;
    void (*plant)(const QString& path, const QString& elsewhere);
  } cases[] = {
      {"03000000002.pict", true, [](const QString& path, const QString& to) { ASSERT_TRUE(QFile::link(to, path)); }},
      {"03000000003.pict", false, [](const QString& path, const QString&) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }},
      {"03000000004.pict", false, [](const QString& path, const QString&) { ASSERT_TRUE(QDir().mkpath(path)); }},
      {"03000000005.pict", false, [](const QString& path, const QString&) { ASSERT_TRUE(QFile::link("/no/such/file", path)); }},
      {"03000000006.pict", false, [](const QString& path, const QString&) { ASSERT_TRUE(QFile::link("/dev/zero", path)); }},
      {"03000000007.pict", false, [](const QString&, const QString&) {}},  // nothing there
  };
  QByteArray index = element(recordFor(a, 3000000001));
  QStringList expected{"03000000001.pict"};
  qint64 seconds = 3000000002;
  for (const auto& c : cases) {
    const QString path = cacheFolder() + "/" + c.name;
    c.plant(path, elsewhere);
    index += element(recordFor(path, seconds++));
    if (c.listed) expected << c.name;
  }
  writeFile(indexPath(), index);
  {
    HangGuard guard("loading an index that names special files in the cache folder");
    makeCache();
  }
  EXPECT_EQ(names(), expected);
  EXPECT_EQ(logCount("ImageCache::Load: the file is not a picture; dropped: 3 record(s), the first is record 2: " +
                     QFile::encodeName(cacheFolder() + "/03000000003.pict")),
            1);
  EXPECT_EQ(logCount("ImageCache::Load: the picture file is gone; dropped: 2 record(s), the first is record 4: " +
                     QFile::encodeName(cacheFolder() + "/03000000005.pict")),
            1);
}

// Every start leaves the index as its shots would write it: a record read in another spelling is
// written again, even when that leaves the file's length as it was.
TEST_F(ImageCacheTest, AStartRewritesAnIndexItReadsInAnotherSpelling) {
  const QString a = putPicture("03000000001.pict", 1);
  QByteArray lower = recordFor(a, 3000000001);
  lower.replace("False", "false").replace("True", "true");
  writeFile(indexPath(), element(lower));
  makeCache();
  ASSERT_EQ(cache().ItemCount(), 1);
  EXPECT_EQ(readFile(indexPath()), element(recordFor(a, 3000000001)));
}

// Capture times no date can hold are damage: the shot stays, with a usable date, and the index is kept.
TEST_F(ImageCacheTest, SecondsBeyondAnyDateAreDamage) {
  const char* const values[] = {"1e300", "-1e19", "99999999999999999999"};
  const QString a = putPicture("03000000001.pict", 1);
  for (const char* seconds : values) {
    GlobalCapture::ReleaseGlobalCache();
    for (const QString& name : keptCopies()) QFile::remove(cacheFolder() + "/" + name);
    QByteArray record = recordFor(a, 0);
    record = element(seconds) + record.mid(element("0").size());
    writeFile(indexPath(), element(record));
    makeCache();
    ASSERT_EQ(cache().ItemCount(), 1) << seconds;
    EXPECT_EQ(cache().GetShot(0)->TotalSeconds(), clock.now) << seconds;
    EXPECT_EQ(keptCopies().size(), 1) << seconds;
  }
}

// Fifty megabytes of zero bytes are millions of empty records: read in one pass, with one log
// line for all of them.
TEST_F(ImageCacheTest, AHugeDamagedIndexLogsOneLinePerKind) {
  const QString a = putPicture("03000000001.pict", 1);
  QFile f(indexPath());
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(element(recordFor(a, 3000000001)));
  ASSERT_TRUE(f.resize(f.size() + 50LL * 1024 * 1024));
  f.close();
  makeCache();
  EXPECT_EQ(names(), QStringList{"03000000001.pict"});
  EXPECT_EQ(logLinesWith("fewer than eight values: "), 1);
  EXPECT_EQ(keptCopies().size(), 1);
}

// Pictures a killed run left half written are removed; a copied-in PNG cut short is not adopted.
TEST_F(ImageCacheTest, HalfWrittenPicturesAreNeverShots) {
  QDir().mkpath(cacheFolder());
  const QByteArray png = PictureFile::EncodePng(picture(3));
  writeFile(cacheFolder() + "/" + PictureFile::kPartialPrefix + "abc", png.left(png.size() / 2));
  writeFile(cacheFolder() + "/cut.png", png.left(png.size() - 5));
  writeFile(cacheFolder() + "/whole.png", png);
  makeCache();
  EXPECT_EQ(names(), QStringList{"whole.png"});
  EXPECT_FALSE(QFileInfo::exists(cacheFolder() + "/" + PictureFile::kPartialPrefix + "abc"));
  EXPECT_TRUE(QFileInfo::exists(cacheFolder() + "/cut.png"));
}
// An index write a killed run left beside the index goes at the next start, found in the one
// listing of the folder the start reads anyway; names that only look like it stay and are not shots.
TEST_F(ImageCacheTest, TheNewIndexOfAKilledWriteGoesAtStart) {
  const QString a = putPicture("03000000001.pict", 1);
  writeFile(indexPath(), element(recordFor(a, 3000000001)));
  const QString leftover = cacheFolder() + "/picdata.txt.vellicor-new-21i3v9";
  writeFile(leftover, element(recordFor(a, 3000000001)).left(10));
  const QStringList alike = {"notes.txt.vellicor-new-abc123", "picdata.txt.vellicor-new-ABC123",
                             "picdata.txt.vellicor-new-abc.bak"};
  for (const QString& name : alike) writeFile(cacheFolder() + "/" + name, "left");
  ASSERT_TRUE(QDir().mkpath(cacheFolder() + "/picdata.txt.vellicor-new-dir1"));
  makeCache();
  EXPECT_FALSE(QFileInfo::exists(leftover));
  EXPECT_TRUE(logHas("picdata.txt.vellicor-new-21i3v9"));
  for (const QString& name : alike) EXPECT_TRUE(QFileInfo::exists(cacheFolder() + "/" + name)) << name.toStdString();
  EXPECT_TRUE(QFileInfo(cacheFolder() + "/picdata.txt.vellicor-new-dir1").isDir());
  EXPECT_EQ(names(), QStringList{"03000000001.pict"});
}

namespace {
// The index is replaced whole or not at all: a write that fails half-way (a full disk, a quota)
// leaves the previous index as it was, every record readable.
TEST_F(ImageCacheTest, AFailedIndexWriteLeavesTheOldIndexWhole) {
  makeCache();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(cache().AddItem(std::make_shared<FinalShot>(picture(i), true)));
  QFile old(indexPath());
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  const QByteArray before = old.readAll();
  ASSERT_GT(before.size(), 100);
  // Another record makes the index longer than the disk now takes.
  auto shot = std::make_shared<FinalShot>(picture(9), true);
  ASSERT_TRUE(shot->SaveImage());
  {
    FileSizeLimit limit(rlim_t(before.size() + 20));
    EXPECT_TRUE(cache().AddItem(shot));  // listed; its index write fails
    EXPECT_FALSE(cache().SavePicData());
  }
  QFile index(indexPath());
  ASSERT_TRUE(index.open(QIODevice::ReadOnly));
  EXPECT_EQ(index.readAll(), before);
  // The next start reads it without damage (and adopts the picture file it lacks).
  GlobalCapture::ReleaseGlobalCache();
  makeCache();
  EXPECT_TRUE(keptCopies().isEmpty());
  EXPECT_EQ(cache().ItemCount(), 4);
}
}  // namespace
