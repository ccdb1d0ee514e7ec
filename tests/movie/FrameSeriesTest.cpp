#include "MovieFixture.h"
#include "movie/FrameFile.h"
#include "platform/desktop/HeldFolder.h"
#include "support/FileSizeLimit.h"
#include "support/UnprivilegedChild.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {
class FrameSeriesTest : public MovieFixture {
protected:
  static QImage solid(QSize size, QRgb colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
  }
  static void touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
  }
  // A frame file as a recording leaves it, name in folder.
  static void writeFrame(const QString& folder, const QString& name, const QImage& picture) {
    const HeldFolder held(folder);
    ASSERT_TRUE(held.IsOpen()) << folder.toStdString();
    ASSERT_TRUE(FrameFile::Write(picture, held, name)) << name.toStdString();
  }
};

TEST_F(FrameSeriesTest, DataSizeOfBothModes) {
  struct Case {
    bool disk;
    int frames;
    QSize size;
    QString text;
  };
  const Case cases[] = {
      {false, 0, {}, "No Data"},
      {true, 0, {}, "0.0 MB"},
      {false, 100, {320, 240}, "29.3 MB"},
      {false, 600, {1280, 800}, "2344.0 MB"},
  };
  for (const Case& c : cases) {
    FrameSeries store(c.disk);
    const QImage frame = c.frames ? solid(c.size, qRgb(10, 20, 30)) : QImage();
    for (int i = 0; i < c.frames; ++i) ASSERT_TRUE(store.AddFrame(frame));
    EXPECT_EQ(store.DataSize(), c.text) << c.frames;
    EXPECT_EQ(store.FrameCount(), c.frames - 1);
  }
}

TEST_F(FrameSeriesTest, DiskSizeIsTheSumOfTheFrameFiles) {
  FrameSeries store(true);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(store.AddFrame(pattern(QRect(0, 0, 300, 200), i)));
  store.Finish();
  double total = 0;
  for (const QString& f : QDir(movieCache()).entryList(QDir::Files)) total += QFileInfo(movieCache() + "/" + f).size();
  ASSERT_GT(total, 0.2 * 1024 * 1024) << "too small to tell one frame file from all three";
  // Read back as a number of mebibytes to one decimal.
  const QString text = store.DataSize();
  ASSERT_TRUE(text.endsWith(" MB")) << text.toStdString();
  bool ok = false;
  const double shown = text.chopped(3).toDouble(&ok);
  ASSERT_TRUE(ok) << text.toStdString();
  EXPECT_NEAR(shown * 1024 * 1024, total, 0.05 * 1024 * 1024) << text.toStdString();
}

TEST_F(FrameSeriesTest, FrameFileNamesHaveAtLeastFourDigits) {
  EXPECT_EQ(FrameSeries::FrameFileName(0), "0000.pict");
  EXPECT_EQ(FrameSeries::FrameFileName(42), "0042.pict");
  EXPECT_EQ(FrameSeries::FrameFileName(9999), "9999.pict");
  EXPECT_EQ(FrameSeries::FrameFileName(10000), "10000.pict");
}

TEST_F(FrameSeriesTest, MemoryFramesSurviveKeyFramesAndOutOfOrderReads) {
  // More frames than one packing run, read backwards and then forwards.
  FrameSeries store(false);
  const int n = PackedFrames::kKeyEvery + 5;
  for (int i = 0; i < n; ++i) ASSERT_TRUE(store.AddFrame(pattern(QRect(0, 0, 50, 30), i % 7 == 0 ? 0 : i)));
  for (int i = n - 1; i >= 0; i -= 13) EXPECT_EQ(store.Frame(i), pattern(QRect(0, 0, 50, 30), i % 7 == 0 ? 0 : i)) << i;
  for (int i = 0; i < n; ++i) EXPECT_EQ(store.Frame(i), pattern(QRect(0, 0, 50, 30), i % 7 == 0 ? 0 : i)) << i;
  // A frame of another size starts afresh.
  ASSERT_TRUE(store.AddFrame(solid({20, 20}, qRgb(1, 2, 3))));
  EXPECT_EQ(store.Frame(n), solid({20, 20}, qRgb(1, 2, 3)));
  EXPECT_FALSE(store.AddFrame(QImage()));
  EXPECT_EQ(store.NumberFrames, n + 1);
}

TEST_F(FrameSeriesTest, NewDiskStoreDeletesEarlierFramesAndNothingElse) {
  QDir().mkpath(movieCache() + "/keep");
  writeFrame(movieCache(), "0000.pict", solid({4, 4}, qRgb(1, 2, 3)));
  writeFrame(movieCache(), "12345.pict", solid({4, 4}, qRgb(1, 2, 3)));
  // A frame file cut off before its first byte.
  QFile(movieCache() + "/0007.pict").open(QIODevice::WriteOnly);
  // The user's own files, one of them under a frame's name.
  touch(movieCache() + "/keep.txt");
  touch(movieCache() + "/0003.pict");
  touch(movieCache() + "/0001.pict.txt");
  FrameSeries store(true);
  const QStringList left{"0001.pict.txt", "0003.pict", "keep", "keep.txt"};
  EXPECT_EQ(QDir(movieCache()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name), left);
  // Its own frames come and go; the user's files stay through the recording and its deletion.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(store.AddFrame(pattern(QRect(0, 0, 20, 10), i)));
  store.Finish();
  store.Cleanup("test");
  EXPECT_EQ(QDir(movieCache()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name), left);
}

TEST_F(FrameSeriesTest, LeftoversOfAnEarlierRunGoAtStartInBothScratchFolders) {
  QTemporaryDir chosen;
  const QString folders[] = {movieCache(), chosen.path() + "/Movie Cache"};
  for (const QString& folder : folders) {
    QDir().mkpath(folder);
    for (int i = 0; i < 3; ++i) writeFrame(folder, FrameSeries::FrameFileName(i), solid({4, 4}, qRgb(i, 2, 3)));
  }
  touch(folders[1] + "/keep.txt");
  PreferenceManager::SetPref("scratchfolder", QFile::encodeName(chosen.path()));
  FrameSeries::RemoveLeftoverFrames();
  // A folder left empty goes; one with the user's files stays with them alone.
  EXPECT_FALSE(QFileInfo::exists(folders[0]));
  EXPECT_EQ(QDir(folders[1]).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"keep.txt"});
}

TEST_F(FrameSeriesTest, UnusableScratchFolderFallsBackToTheSupportFolder) {
  for (const QByteArray& pref : {QByteArray(), QByteArray("/nonexistent/folder")}) {
    PreferenceManager::SetPref("scratchfolder", pref);
    FrameSeries store(true);
    EXPECT_EQ(store.FrameStorageFolder, movieCache());
    EXPECT_EQ(PreferenceManager::GetPref("scratchfolder").toByteArray(), QFile::encodeName(xdg.supportFolder()));
  }
  QTemporaryDir other;
  PreferenceManager::SetPref("scratchfolder", QFile::encodeName(other.path()));
  FrameSeries store(true);
  ASSERT_TRUE(store.AddFrame(solid({8, 8}, qRgb(9, 9, 9))));
  store.Finish();
  EXPECT_TRUE(QFileInfo::exists(other.path() + "/Movie Cache/0000.pict"));
}

// Frames are pictures of the user's screen: no umask of the user's may open them to others.
TEST_F(FrameSeriesTest, FrameFilesAreTheUsersAloneWhateverTheUmask) {
  const mode_t umaskWas = ::umask(0);
  {
    FrameSeries store(true);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(store.AddFrame(pattern(QRect(0, 0, 20, 10), i)));
    store.Finish();
    // While the recording still holds them.
    const QStringList names = QDir(movieCache()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    EXPECT_EQ(names, (QStringList{"0000.pict", "0001.pict", "0002.pict"}));
    for (const QString& name : names) {
      struct stat st {};
      ASSERT_EQ(::lstat(QFile::encodeName(movieCache() + "/" + name).constData(), &st), 0) << name.toStdString();
      EXPECT_TRUE(S_ISREG(st.st_mode)) << name.toStdString();
      EXPECT_EQ(st.st_mode & 07777, mode_t(0600)) << name.toStdString();
      EXPECT_EQ(st.st_uid, ::geteuid()) << name.toStdString();
    }
  }
  ::umask(umaskWas);
}

TEST_F(FrameSeriesTest, MissingFrameFileGivesNoPictureAndTheOthersStay) {
  FrameSeries store(true);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(store.AddFrame(pattern(QRect(0, 0, 20, 10), i)));
  store.Finish();
  ASSERT_TRUE(QFile::remove(movieCache() + "/0001.pict"));
  EXPECT_TRUE(store.Frame(1).isNull());
  EXPECT_EQ(logCount("Frame 1 doesn't exist"), 1);
  EXPECT_EQ(store.Frame(0), pattern(QRect(0, 0, 20, 10), 0));
  EXPECT_EQ(store.Frame(2), pattern(QRect(0, 0, 20, 10), 2));
}

TEST_F(FrameSeriesTest, CleanupTwiceDeletesOnlyItsOwnFilesAndNeverThroughALink) {
  QTemporaryDir outside;
  const QString victim = outside.path() + "/precious.txt";
  touch(victim);
  {
    FrameSeries store(true);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(store.AddFrame(pattern(QRect(0, 0, 20, 10), i)));
    store.Finish();
    // A frame file swapped for a link, and a file that is not the store's.
    ASSERT_TRUE(QFile::remove(movieCache() + "/0001.pict"));
    ASSERT_TRUE(QFile::link(victim, movieCache() + "/0001.pict"));
    touch(movieCache() + "/notes.txt");

    store.Cleanup("first");
    EXPECT_TRUE(QFileInfo::exists(victim));
    EXPECT_FALSE(QFileInfo::exists(movieCache() + "/0000.pict"));
    EXPECT_TRUE(QFileInfo::exists(movieCache() + "/notes.txt"));
    EXPECT_EQ(store.FrameCount(), -1);

    const int before = int(logLines().size());
    store.Cleanup("second");
    const QList<QByteArray> lines = logLines();
    EXPECT_EQ(lines.mid(before - 1, 2), (QList<QByteArray>{" -- FrameSeries.Clear()", "source = second"}));
  }
  // The destructor's clean-up leaves the rest alone too.
  EXPECT_TRUE(QFileInfo::exists(victim));
  EXPECT_TRUE(QFileInfo::exists(movieCache() + "/notes.txt"));
  QFile::remove(movieCache() + "/notes.txt");
  QFile::remove(movieCache() + "/0001.pict");
  FrameSeries store(false);
  store.Cleanup("memory");
}

TEST_F(FrameSeriesTest, ReleasingAnOlderStoreKeepsTheNewRecordingsFrames) {
  // The result window of the first recording still holds its store when the second one starts.
  pressInvokeAfterGrab(2);
  MovieManager::startRecordingMovie(settings(QRect(0, 0, 40, 30), 10, 1, true));
  std::shared_ptr<FrameSeries> older = MovieManager::MovieCache;
  keys.held.clear();
  monitor.TestKeys();
  grabRects.clear();
  pressInvokeAfterGrab(4);
  MovieManager::startRecordingMovie(settings(QRect(0, 0, 40, 30), 10, 1, true));
  ASSERT_EQ(MovieManager::MovieCache->NumberFrames, 5);
  older.reset();
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(MovieManager::MovieCache->Frame(i).isNull()) << i;
  EXPECT_TRUE(QFileInfo(movieCache()).isDir());
}
}  // namespace

namespace {
// Pixels zstd cannot shrink: the frame file is as large as the picture.
QImage noise(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  uint32_t state = 12345;
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x) {
      state = state * 1664525u + 1013904223u;
      image.setPixel(x, y, 0xff000000u | (state >> 8));
    }
  return image;
}

// A scratch disk that is full from the first frame on: the store keeps no frame, and says why in
// the system's words, for a small frame file and for one too large for the file's buffer.
TEST_F(FrameSeriesTest, FullScratchDiskKeepsNoFrameAndSaysTheSystemsReason) {
  struct Case {
    const char* name;
    QImage frame;
  };
  const Case cases[] = {{"small", solid({64, 48}, qRgb(9, 9, 9))}, {"large", noise({200, 200})}};
  for (const Case& c : cases) {
    FrameSeries store(true);
    {
      FileSizeLimit full(20);
      ASSERT_TRUE(store.AddFrame(c.frame)) << c.name;
      store.Finish();
    }
    EXPECT_EQ(store.NumberFrames, 0) << c.name;
    EXPECT_EQ(store.RefusedReason(),
              QStringLiteral("a frame could not be written in \"Movie Cache\": %1.").arg(QString::fromLocal8Bit(std::strerror(EFBIG))))
        << c.name;
    EXPECT_EQ(QDir(movieCache()).entryList(QDir::Files), QStringList()) << c.name;
  }
}
}  // namespace

// A frame whose write fails part-way, after frames that were written: the frames before it stay
// whole, nothing is left of it (cut off inside its first bytes it would look like no frame at all,
// so nothing would ever delete it), and once the recording is discarded the folder goes.
namespace {
TEST_F(FrameSeriesTest, AFrameCutOffByAFailedWriteLeavesNothingAndTheFolderGoes) {
  struct Case {
    const char* name;
    rlim_t limit;
  };
  const Case cases[] = {{"nothing written", 0}, {"cut off after two bytes", 2}, {"cut off after twenty bytes", 20}};
  const QRect region(0, 0, 60, 40);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      FrameSeries store(true);
      for (int i = 0; i < 2; ++i) ASSERT_TRUE(store.AddFrame(pattern(region, i)));
      store.Finish();
      {
        FileSizeLimit full(c.limit);
        ASSERT_TRUE(store.AddFrame(noise(region.size())));
        store.Finish();
      }
      EXPECT_EQ(store.NumberFrames, 2);
      EXPECT_FALSE(store.RefusedReason().isEmpty());
      const QStringList left = QDir(movieCache()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden, QDir::Name);
      EXPECT_EQ(left.join(' ').toStdString(), "0000.pict 0001.pict");
      for (int i = 0; i < 2; ++i) EXPECT_EQ(store.Frame(i), pattern(region, i)) << i;
      store.Cleanup("discarded");
      EXPECT_FALSE(QFileInfo::exists(movieCache())) << "left: " << QDir(movieCache()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(' ').toStdString();
    }
    QDir(movieCache()).removeRecursively();
  }
}
}  // namespace

// "Movie Cache" in a scratch folder others may write in: only a private one of the user's is
// used, and once a recording holds it, what comes to stand at its name gets nothing.
namespace {
// Owns what the tests give to another user; only root can.
constexpr uid_t kOtherUser = 12345;

// Makes folder the scratch folder, one anyone may write in and not sticky: anyone may rename
// what is in it.
bool makeSharedScratchFolder(const QTemporaryDir& folder) {
  if (::chmod(QFile::encodeName(folder.path()).constData(), 0777) != 0) return false;
  PreferenceManager::SetPref("scratchfolder", QFile::encodeName(folder.path()));
  return true;
}

// Every entry under folder and the folder itself, links not followed, each with its owner, mode
// and size, one a line: the same list before and after means nothing there was touched.
std::string snapshot(const QString& folder) {
  const auto describe = [](const QString& path, const QString& shown) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return shown + QStringLiteral(" missing");
    const QString target = S_ISLNK(st.st_mode) ? QStringLiteral(" -> ") + QFile::symLinkTarget(path) : QString();
    return QStringLiteral("%1 uid %2 mode %3 size %4%5")
        .arg(shown)
        .arg(st.st_uid)
        .arg(st.st_mode, 0, 8)
        .arg(st.st_size)
        .arg(target);
  };
  QStringList found{describe(folder, QStringLiteral("."))};
  QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    found << describe(path, QDir(folder).relativeFilePath(path));
  }
  found.sort();
  return found.join(QLatin1Char('\n')).toStdString();
}

mode_t modeOf(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST_F(FrameSeriesTest, OnlyAPrivateMovieCacheOfTheUsersTakesFrames) {
  struct Case {
    const char* name;
    bool anotherUsers;
    mode_t mode;
    bool taken;
    const char* why;  // what the refusal says of the folder
  };
  const Case cases[] = {
      {"another user's, others cannot write in it", true, 0755, false, "belongs to another user"},
      {"own, its group can write in it", false, 0770, false, "can be changed by others"},
      {"own, others can read it", false, 0755, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.anotherUsers && ::geteuid() != 0) {
      std::cout << "needs root to give a folder to another user; left out: " << c.name << "\n";
      continue;
    }
    QDir(movieCache()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(movieCache()));
    // What its owner's own recording left, and a file of theirs.
    writeFrame(movieCache(), "0000.pict", solid({4, 4}, qRgb(1, 2, 3)));
    touch(movieCache() + "/notes.txt");
    if (c.anotherUsers) {
      ASSERT_TRUE(UnprivilegedChild::GiveTree(movieCache(), kOtherUser));
    }
    ASSERT_EQ(::chmod(QFile::encodeName(movieCache()).constData(), c.mode), 0);
    const std::string before = snapshot(movieCache());
    // The set-up window's check and the store agree.
    const QString problem = FrameSeries::ScratchFolderProblem();
    EXPECT_EQ(problem.isEmpty(), c.taken) << problem.toStdString();
    {
      FrameSeries store(true);
      EXPECT_EQ(store.PrepareError().isEmpty(), c.taken) << store.PrepareError().toStdString();
      EXPECT_EQ(store.AddFrame(solid({8, 8}, qRgb(4, 5, 6))), c.taken);
      store.Finish();
      if (c.taken) {
        EXPECT_EQ(modeOf(movieCache()), mode_t(0700)) << "made private while recording";
        EXPECT_EQ(store.Frame(0), solid({8, 8}, qRgb(4, 5, 6)));
      } else {
        EXPECT_EQ(store.PrepareError(), problem);
        const QString says = QStringLiteral("The folder \"%1\" %2,").arg(QDir::toNativeSeparators(movieCache()), c.why);
        EXPECT_TRUE(store.PrepareError().startsWith(says)) << store.PrepareError().toStdString();
        EXPECT_EQ(snapshot(movieCache()), before);
      }
    }
    // The recording's clean-up leaves the user's file, so the folder stays, still private.
    if (c.taken) {
      EXPECT_EQ(modeOf(movieCache()), mode_t(0700));
      EXPECT_EQ(QDir(movieCache()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(' ').toStdString(), "notes.txt");
    } else {
      EXPECT_EQ(snapshot(movieCache()), before);
    }
  }
}

// Another user renames "Movie Cache" away part-way through a recording and puts something of
// theirs at its name: a link to their folder (holding a picture of their choosing under the
// first frame's name), or an empty folder of theirs.
TEST_F(FrameSeriesTest, WhatIsPutAtTheNameMidRecordingGetsNothing) {
  struct Case {
    const char* name;
    bool link;
  };
  const Case cases[] = {{"a link to their folder", true}, {"their folder", false}};
  const QRect region(0, 0, 30, 20);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir shared;
    ASSERT_TRUE(makeSharedScratchFolder(shared));
    const QString name = shared.path() + "/Movie Cache";
    const QString moved = shared.path() + "/moved away";
    const QString theirs = shared.path() + "/theirs";
    ASSERT_TRUE(QDir().mkpath(theirs));
    if (c.link) writeFrame(theirs, "0000.pict", solid(region.size(), qRgb(255, 0, 0)));
    if (::geteuid() == 0) {
      ASSERT_TRUE(UnprivilegedChild::GiveTree(theirs, kOtherUser));
    }
    ASSERT_EQ(::chmod(QFile::encodeName(theirs).constData(), 0777), 0);
    const std::string before = snapshot(theirs);
    const QString theirsNow = c.link ? theirs : name;
    {
      FrameSeries store(true);
      ASSERT_TRUE(store.PrepareError().isEmpty()) << store.PrepareError().toStdString();
      for (int i = 0; i < 2; ++i) ASSERT_TRUE(store.AddFrame(pattern(region, i)));
      store.Finish();
      ASSERT_EQ(::rename(QFile::encodeName(name).constData(), QFile::encodeName(moved).constData()), 0);
      if (c.link) {
        ASSERT_TRUE(QFile::link(theirs, name));
      } else {
        ASSERT_EQ(::rename(QFile::encodeName(theirs).constData(), QFile::encodeName(name).constData()), 0);
      }
      for (int i = 2; i < 5; ++i) ASSERT_TRUE(store.AddFrame(pattern(region, i)));
      store.Finish();
      EXPECT_EQ(store.NumberFrames, 5);
      EXPECT_EQ(snapshot(theirsNow), before) << "frames went to the folder now at the name";
      EXPECT_EQ(QDir(moved).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name).join(' ').toStdString(),
                "0000.pict 0001.pict 0002.pict 0003.pict 0004.pict");
      // Read back from the recording's own folder: exactly what was added.
      for (int i = 0; i < 5; ++i) EXPECT_EQ(store.Frame(i), pattern(region, i)) << i;

      store.Cleanup("test");
      EXPECT_EQ(snapshot(theirsNow), before) << "the clean-up touched the folder now at the name";
      EXPECT_EQ(c.link ? QFileInfo(name).isSymLink() : QFileInfo(name).isDir(), true);
      // The recording's frames went all the same, from where they are.
      EXPECT_EQ(QDir(moved).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(' ').toStdString(), "");
    }
    EXPECT_EQ(snapshot(theirsNow), before);
  }
}

// At start-up, frame-named files in a "Movie Cache" that is not a private folder of the user's,
// reached through a link or not, are not the program's to delete. (Leftovers in a private one go:
// LeftoversOfAnEarlierRunGoAtStartInBothScratchFolders.)
TEST_F(FrameSeriesTest, StartUpCleanUpLeavesWhatIsNotAPrivateMovieCache) {
  struct Case {
    const char* name;
    bool link;
    bool anotherUsers;
    mode_t mode;
  };
  const Case cases[] = {
      {"own folder others can write in", false, false, 0777},
      {"link to an own private folder", true, false, 0700},
      {"link to another user's folder", true, true, 0755},
  };
  QDir().mkpath(xdg.supportFolder());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.anotherUsers && ::geteuid() != 0) {
      std::cout << "needs root to give a folder to another user; left out: " << c.name << "\n";
      continue;
    }
    QTemporaryDir elsewhere;
    const QString folder = c.link ? elsewhere.path() + "/frames" : movieCache();
    QDir(movieCache()).removeRecursively();
    QFile::remove(movieCache());
    ASSERT_TRUE(QDir().mkpath(folder));
    for (int i = 0; i < 3; ++i) writeFrame(folder, FrameSeries::FrameFileName(i), solid({4, 4}, qRgb(i, 2, 3)));
    touch(folder + "/keep.txt");
    if (c.anotherUsers) {
      ASSERT_TRUE(UnprivilegedChild::GiveTree(folder, kOtherUser));
    }
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.mode), 0);
    if (c.link) {
      ASSERT_TRUE(QFile::link(folder, movieCache()));
    }
    const std::string before = snapshot(folder);
    FrameSeries::RemoveLeftoverFrames();
    EXPECT_EQ(snapshot(folder), before);
    if (c.link) {
      EXPECT_TRUE(QFileInfo(movieCache()).isSymLink());
    }
  }
  QFile::remove(movieCache());
}

// In a scratch folder anyone may write in (0777, not sticky), whatever another user put at the
// name "Movie Cache" is theirs: the set-up window's check, the recording and the start-up clean-up
// all leave it exactly as it is, and the first two say so, naming what stands there. A link of
// the user's own there is replaced by a private folder of the recording's.
TEST_F(FrameSeriesTest, AnotherUsersEntryAtTheNameIsLeftAsItIs) {
  if (::geteuid() != 0) {
    std::cout << "needs root to give an entry to another user; left out\n";
    return;
  }
  enum class Kind { LinkToTheirFolder, LinkToOurFolder, File, Folder, Fifo, OwnLinkToOurFolder };
  struct Case {
    const char* name;
    Kind kind;
    const char* what;  // what the refusal calls it
  };
  const Case cases[] = {
      {"another user's link to a folder of theirs", Kind::LinkToTheirFolder, "link"},
      {"another user's link to a folder of ours", Kind::LinkToOurFolder, "link"},
      {"another user's file", Kind::File, "file"},
      {"another user's folder", Kind::Folder, "folder"},
      {"another user's FIFO", Kind::Fifo, "named pipe"},
      {"the user's own link to a folder of ours", Kind::OwnLinkToOurFolder, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir shared;
    ASSERT_TRUE(makeSharedScratchFolder(shared));
    const QString name = shared.path() + "/Movie Cache";
    const QByteArray local = QFile::encodeName(name);
    // Folders a link may lead to, each holding a frame-named file that a clean-up through the
    // link would take for a leftover.
    const QString theirs = shared.path() + "/theirs";
    const QString ours = shared.path() + "/ours";
    for (const QString& folder : {theirs, ours}) {
      ASSERT_TRUE(QDir().mkpath(folder));
      writeFrame(folder, "0000.pict", solid({4, 4}, qRgb(1, 2, 3)));
    }
    ASSERT_EQ(::chmod(QFile::encodeName(ours).constData(), 0700), 0);
    ASSERT_TRUE(UnprivilegedChild::GiveTree(theirs, kOtherUser));
    ASSERT_EQ(::chmod(QFile::encodeName(theirs).constData(), 0777), 0);
    switch (c.kind) {
      case Kind::LinkToTheirFolder:
        ASSERT_TRUE(QFile::link(theirs, name));
        break;
      case Kind::LinkToOurFolder:
      case Kind::OwnLinkToOurFolder:
        ASSERT_TRUE(QFile::link(ours, name));
        break;
      case Kind::File:
        touch(name);
        break;
      case Kind::Folder:
        ASSERT_TRUE(QDir().mkpath(name));
        writeFrame(name, "0000.pict", solid({4, 4}, qRgb(1, 2, 3)));
        ASSERT_EQ(::chmod(local.constData(), 0777), 0);
        break;
      case Kind::Fifo:
        ASSERT_EQ(::mkfifo(local.constData(), 0666), 0);
        break;
    }
    const bool refused = c.kind != Kind::OwnLinkToOurFolder;
    // The entry itself is given, never what a link names.
    if (refused) {
      ASSERT_EQ(::lchown(local.constData(), kOtherUser, kOtherUser), 0);
    }
    if (c.kind == Kind::Folder) {
      ASSERT_TRUE(UnprivilegedChild::GiveTree(name, kOtherUser));
    }
    const std::string before = snapshot(shared.path());

    const QString problem = FrameSeries::ScratchFolderProblem();
    {
      FrameSeries store(true);
      EXPECT_EQ(store.AddFrame(solid({8, 8}, qRgb(4, 5, 6))), !refused);
      store.Finish();
      if (refused) {
        EXPECT_EQ(store.PrepareError().toStdString(), problem.toStdString());
        EXPECT_EQ(snapshot(shared.path()), before) << "the recording touched it";
      } else {
        EXPECT_EQ(problem.toStdString(), "");
        EXPECT_EQ(store.PrepareError().toStdString(), "");
        // Replaced by a private folder of the recording's own, holding the frame.
        struct stat st {};
        ASSERT_EQ(::lstat(local.constData(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, mode_t(0700));
        EXPECT_EQ(store.Frame(0), solid({8, 8}, qRgb(4, 5, 6)));
        EXPECT_EQ(QDir(ours).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"0000.pict"});
      }
    }
    if (refused) {
      const QString says =
          QStringLiteral("The %1 \"%2\" belongs to another user,").arg(c.what, QDir::toNativeSeparators(name));
      EXPECT_TRUE(problem.startsWith(says)) << problem.toStdString();
      FrameSeries::RemoveLeftoverFrames();
      EXPECT_EQ(snapshot(shared.path()), before) << "the start-up clean-up touched it";
    } else {
      // The emptied folder went with the recording; the link's folder kept its file.
      EXPECT_FALSE(QFileInfo::exists(name));
      EXPECT_EQ(QDir(ours).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"0000.pict"});
    }
  }
}
}  // namespace
