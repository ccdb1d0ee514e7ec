#include "MovieFixture.h"
#include "movie/FrameFile.h"
#include "support/FileSizeLimit.h"

#include <cerrno>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QFileInfo>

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
  ASSERT_TRUE(FrameFile::Write(solid({4, 4}, qRgb(1, 2, 3)), movieCache() + "/0000.pict"));
  ASSERT_TRUE(FrameFile::Write(solid({4, 4}, qRgb(1, 2, 3)), movieCache() + "/12345.pict"));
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
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(FrameFile::Write(solid({4, 4}, qRgb(i, 2, 3)), folder + "/" + FrameSeries::FrameFileName(i)));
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
