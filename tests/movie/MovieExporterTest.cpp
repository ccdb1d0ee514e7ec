#include "MovieCheck.h"
#include "MovieFixture.h"
#include "support/FileBytes.h"
#include "support/FileSizeLimit.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "movie/MovieExporter.h"
#include "platform/CancelKeys.h"
#include "platform/media/MovieCompressionDialog.h"
#include "platform/media/MovieFile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QComboBox>
#include <QSlider>
#include <QStandardItemModel>
#include <QTimer>

namespace {
class MovieExporterTest : public MovieFixture {
protected:
  void TearDown() override {
    MovieCompressionDialog::SetHandler({});
    MovieFixture::TearDown();
  }

  // A finished recording of n frames of the given size (each a different picture) at fps.
  std::shared_ptr<FrameSeries> record(int n, QSize size, int fps, bool disk = false) {
    auto store = std::make_shared<FrameSeries>(disk);
    for (int i = 0; i < n; ++i) EXPECT_TRUE(store->AddFrame(pattern(QRect(QPoint(3, 4), size), i * 5)));
    store->Finish();
    recording.Bounds = std::make_shared<Rect>(0, 0, size.width(), size.height());
    recording.ScaleFactor = 1;
    recording.FinalFPS = fps;
    return store;
  }

  void choose(MovieCompression::Codec codec, int quality = 75) {
    MovieCompressionDialog::SetHandler([codec, quality](const MovieCompression&, int, int) {
      MovieCompression c;
      c.codec = codec;
      c.quality = quality;
      return std::optional<MovieCompression>(c);
    });
  }

  QProgressBar* bar() { return wMovieDisplay()->findChild<QProgressBar*>("ProgressBar1"); }

  MovieSettings recording;
  QTemporaryDir out;
};

TEST_F(MovieExporterTest, EachCodecWritesAPlayableMovieOfTheFrames) {
  struct Case {
    MovieCompression::Codec codec;
    const char* name;
    bool lossless;
  };
  const Case cases[] = {
      {MovieCompression::Codec::Animation, "qtrle", true},
      {MovieCompression::Codec::PNG, "png", true},
      {MovieCompression::Codec::MotionJPEG, "mjpeg", false},
      {MovieCompression::Codec::H264, "h264", false},
  };
  for (const Case& c : cases) {
    auto store = record(12, {64, 48}, 12);
    MovieExporter exporter(recording, store);
    choose(c.codec);
    exporter.SelectSettings();
    const QString destination = out.filePath(QString(c.name) + ".mov");
    ASSERT_TRUE(exporter.SaveMovieTo(destination)) << c.name << exporter.Error().toStdString();
    EXPECT_FALSE(QFileInfo::exists(MovieExporter::TempMovieFile())) << c.name;
    const MovieCheck::Probe p = MovieCheck::probe(destination);
    EXPECT_TRUE(p.ok) << c.name;
    EXPECT_TRUE(p.format.contains("mov")) << c.name;
    EXPECT_EQ(p.codec, c.name);
    EXPECT_EQ(p.streams, 1) << c.name;
    EXPECT_EQ(QSize(p.width, p.height), QSize(64, 48)) << c.name;
    EXPECT_EQ(p.rate, "12/1") << c.name;
    EXPECT_EQ(p.frames, 12) << c.name;
    if (c.lossless) {
      const QList<QImage> frames = MovieCheck::decode(destination, 64, 48);
      ASSERT_EQ(frames.size(), 12) << c.name;
      for (int i = 0; i < 12; ++i) EXPECT_EQ(frames[i], store->Frame(i)) << c.name << i;
    }
  }
}

TEST_F(MovieExporterTest, ProgressMovesEveryTenthFrame) {
  struct Case {
    int frames;
    int maximum;
    int last;
  };
  for (const Case& c : {Case{25, 24, 20}, Case{21, 20, 20}}) {
    auto store = record(c.frames, {16, 16}, 5);
    MovieExporter exporter(recording, store);
    ASSERT_TRUE(exporter.SaveMovieTo(out.filePath(QString("p%1.mov").arg(c.frames))));
    EXPECT_EQ(bar()->maximum(), c.maximum);
    EXPECT_EQ(bar()->value(), c.last);
    EXPECT_EQ(MovieCheck::probe(out.filePath(QString("p%1.mov").arg(c.frames))).frames, c.frames);
  }
}

TEST_F(MovieExporterTest, MissingFrameIsLeftOutAndAnEmptyStoreGivesAnEmptyMovie) {
  auto store = record(10, {20, 20}, 10, true);
  ASSERT_TRUE(QFile::remove(movieCache() + "/0007.pict"));
  {
    MovieExporter exporter(recording, store);
    ASSERT_TRUE(exporter.SaveMovieTo(out.filePath("gap.mov")));
  }
  EXPECT_EQ(logCount("Frame 7=nil"), 1);
  const QList<QImage> frames = MovieCheck::decode(out.filePath("gap.mov"), 20, 20);
  ASSERT_EQ(frames.size(), 9);
  EXPECT_EQ(frames[6], store->Frame(6));
  EXPECT_EQ(frames[7], store->Frame(8));

  // No frame, no movie: nothing is written and nothing is called saved.
  auto empty = record(0, {20, 20}, 10);
  MovieExporter exporter(recording, empty);
  EXPECT_FALSE(exporter.SaveMovieTo(out.filePath("empty.mov")));
  EXPECT_FALSE(QFileInfo::exists(out.filePath("empty.mov")));
  EXPECT_TRUE(exporter.Error().contains("kept no frame")) << exporter.Error().toStdString();
}

// Frames removed from "Movie Cache" after the recording ended, by another program or a cleaner of
// the scratch folder. The rest make the movie, and the user is told how many were left out; with
// none left there is no movie, and the file the user chose to replace stays as it was.
TEST_F(MovieExporterTest, FramesRemovedAfterTheRecordingAreToldAndNoneLeftSavesNothing) {
  constexpr int kFrames = 10;
  struct Case {
    const char* what;
    QList<int> removed;
  };
  const Case cases[] = {
      {"none removed", {}},
      {"one removed", {7}},
      {"the first, one between and the last removed", {0, 4, 9}},
      {"all removed", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto store = record(kFrames, {20, 20}, 10, true);
    QList<QImage> kept;
    for (int i = 0; i < kFrames; ++i)
      if (!c.removed.contains(i)) kept << store->Frame(i);
    for (int i : c.removed) ASSERT_TRUE(QFile::remove(movieCache() + "/" + FrameSeries::FrameFileName(i)));
    const QString destination = out.filePath(QStringLiteral("movie.mov"));
    ASSERT_TRUE(FileBytes::Write(destination, "the older movie the user chose to replace"));
    MovieExporter exporter(recording, store);
    const bool saved = exporter.SaveMovieTo(destination);
    const QStringList outFolder = QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_EQ(outFolder.join(' ').toStdString(), "movie.mov");
    EXPECT_EQ(QDir(xdg.supportFolder()).entryList({"Recorded Movie *.mov"}, QDir::Files).join(' ').toStdString(), "");
    if (kept.isEmpty()) {
      EXPECT_FALSE(saved);
      EXPECT_TRUE(exporter.Error().contains("the recording's frames are gone")) << exporter.Error().toStdString();
      EXPECT_EQ(FileBytes::Read(destination).toStdString(), "the older movie the user chose to replace");
      EXPECT_EQ(exporter.Notice().toStdString(), "");
      continue;
    }
    ASSERT_TRUE(saved) << exporter.Error().toStdString();
    const QList<QImage> frames = MovieCheck::decode(destination, 20, 20);
    ASSERT_EQ(frames.size(), kept.size());
    for (int i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i], kept[i]) << "frame " << i;
    if (c.removed.isEmpty()) {
      EXPECT_EQ(exporter.Notice().toStdString(), "");
    } else {
      const QString told = QStringLiteral("without %1 of its %2 frames").arg(c.removed.size()).arg(kFrames);
      EXPECT_TRUE(exporter.Notice().contains(told)) << exporter.Notice().toStdString();
    }
    QFile::remove(destination);
  }
}

TEST_F(MovieExporterTest, TrackHasTheScaledFrameSizeAndTheAchievedRate) {
  recording.Bounds = std::make_shared<Rect>(10, 10, 640, 480);
  recording.ScaleFactor = 0.5;
  recording.FinalFPS = 19;
  auto store = std::make_shared<FrameSeries>(false);
  ASSERT_TRUE(store->AddFrame(pattern(QRect(0, 0, 320, 240), 1)));
  MovieExporter exporter(recording, store);
  ASSERT_TRUE(exporter.SaveMovieTo(out.filePath("scaled.mov")));
  const MovieCheck::Probe p = MovieCheck::probe(out.filePath("scaled.mov"));
  EXPECT_EQ(QSize(p.width, p.height), QSize(320, 240));
  EXPECT_EQ(p.rate, "19/1");
}

TEST_F(MovieExporterTest, AnEarlierTemporaryMovieIsReplaced) {
  QFile old(MovieExporter::TempMovieFile());
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("left from a discarded recording");
  old.close();
  auto store = record(2, {16, 16}, 4);
  MovieExporter exporter(recording, store);
  EXPECT_EQ(QFileInfo(MovieExporter::TempMovieFile()).size(), 0);
  ASSERT_TRUE(exporter.SaveMovieTo(out.filePath("new.mov")));
  EXPECT_EQ(MovieCheck::probe(out.filePath("new.mov")).frames, 2);
}

TEST_F(MovieExporterTest, CancelKeyInTheResultWindowEndsTheWriteWithTheFramesSoFar) {
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  };
  for (const Case& c : {Case{Qt::Key_Escape, Qt::NoModifier}, Case{Qt::Key_Period, Qt::ControlModifier}}) {
    auto store = record(30, {16, 16}, 10);
    MovieExporter exporter(recording, store);
    // Pressed while the first frame is written: the next yield delivers it.
    QTimer::singleShot(0, wMovieDisplay(), [&] {
      QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers);
      QApplication::sendEvent(wMovieDisplay(), &press);
    });
    ASSERT_TRUE(exporter.SaveMovieTo(out.filePath("cancel.mov")));
    EXPECT_EQ(MovieCheck::probe(out.filePath("cancel.mov")).frames, 1) << c.key;
  }
}

TEST_F(MovieExporterTest, WriteCannotStartTwiceAndAFailedMoveKeepsTheMovie) {
  auto store = record(15, {16, 16}, 10);
  MovieExporter exporter(recording, store);
  bool second = true;
  QTimer::singleShot(0, wMovieDisplay(), [&] {
    second = exporter.SaveMovieTo(out.filePath("twice.mov"));
    // Nor can a new recording start and discard the frames being written.
    MovieManager::startRecordingMovie(settings(QRect(0, 0, 16, 16), 10));
  });
  // A folder that does not exist: the move fails, the written movie stays where it was.
  EXPECT_FALSE(exporter.SaveMovieTo(out.filePath("missing/folder/movie.mov")));
  EXPECT_FALSE(second);
  EXPECT_EQ(messages, QStringList{"A movie is still being written. Start the recording when it is done."});
  EXPECT_TRUE(grabRects.empty());
  EXPECT_EQ(RunTools::AppState(), 0);
  // Kept under a name of its own, which the message gives, and which the next start's clean-up
  // of the temporary movie leaves alone.
  const QStringList kept = QDir(xdg.supportFolder()).entryList({"Recorded Movie *.mov"}, QDir::Files);
  ASSERT_EQ(kept.size(), 1) << exporter.Error().toStdString();
  const QString keptPath = QDir(xdg.supportFolder()).filePath(kept[0]);
  EXPECT_TRUE(exporter.Error().contains("It was kept as \"" + keptPath + "\"")) << exporter.Error().toStdString();
  EXPECT_TRUE(exporter.Error().contains(QString::fromLocal8Bit(std::strerror(ENOENT)))) << exporter.Error().toStdString();
  EXPECT_FALSE(QFileInfo::exists(MovieExporter::TempMovieFile()));
  MovieManager::RemoveLeftovers();
  EXPECT_EQ(MovieCheck::probe(keptPath).frames, 15);
  // Trying again moves the same movie without writing it anew.
  ASSERT_TRUE(exporter.SaveMovieTo(out.filePath("second try.mov")));
  EXPECT_EQ(MovieCheck::probe(out.filePath("second try.mov")).frames, 15);
  EXPECT_EQ(logCount("recMovie::ProcessFrames()"), 1);
  EXPECT_FALSE(QFileInfo::exists(keptPath));
}

// A written movie goes to another file system by a copy: each failed try gives the system's reason
// for it, not the first rename's "cross-device link", leaves nothing at the destination and keeps
// the movie; the next try with room copies it whole, without writing it anew.
TEST_F(MovieExporterTest, AMoveToAnotherDiskThatFailsSaysWhyAndTheNextTryCopiesTheKeptMovie) {
  QTemporaryDir other(QStringLiteral("/dev/shm/vellicor-exporter-XXXXXX"));
  struct stat here {}, there {};
  if (!other.isValid() || ::stat(QFile::encodeName(xdg.supportFolder()).constData(), &here) != 0 ||
      ::stat(QFile::encodeName(other.path()).constData(), &there) != 0 || here.st_dev == there.st_dev)
    GTEST_SKIP() << "no second file system at /dev/shm";
  struct stat sys {};
  ASSERT_EQ(::stat("/sys", &sys), 0);
  ASSERT_NE(sys.st_dev, here.st_dev);
  auto store = record(15, {64, 48}, 10);
  MovieExporter exporter(recording, store);
  const QString destination = other.filePath(QStringLiteral("movie.mov"));
  const QString cross = QString::fromLocal8Bit(std::strerror(EXDEV));
  struct Try {
    const char* what;
    QString destination;
    rlim_t room;  // bytes a file may grow to; 0 for no limit
    int error;
  };
  // sysfs lets nobody, root included, make a file; a full disk takes 1000 bytes of the movie.
  const Try tries[] = {{"no file may be made there", QStringLiteral("/sys/vellicor-movie.mov"), 0, EACCES},
                       {"the disk fills up", destination, 1000, EFBIG}};
  QString kept;
  for (const Try& t : tries) {
    bool saved = true;
    if (t.room) {
      FileSizeLimit full(t.room);
      saved = exporter.SaveMovieTo(t.destination);
    } else {
      saved = exporter.SaveMovieTo(t.destination);
    }
    EXPECT_FALSE(saved) << t.what;
    EXPECT_TRUE(exporter.Error().contains("(" + QString::fromLocal8Bit(std::strerror(t.error)) + ")"))
        << t.what << ": " << exporter.Error().toStdString();
    EXPECT_FALSE(exporter.Error().contains(cross)) << t.what << ": " << exporter.Error().toStdString();
    EXPECT_EQ(QDir(other.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList())
        << t.what;
    EXPECT_FALSE(QFileInfo::exists(t.destination)) << t.what;
    const QStringList keptNames = QDir(xdg.supportFolder()).entryList({"Recorded Movie *.mov"}, QDir::Files);
    ASSERT_EQ(keptNames.size(), 1) << t.what;
    kept = QDir(xdg.supportFolder()).filePath(keptNames[0]);
    EXPECT_EQ(MovieCheck::probe(kept).frames, 15) << t.what;
  }
  ASSERT_GT(QFileInfo(kept).size(), 1000) << "too small for the disk to fill up part-way";
  ASSERT_TRUE(exporter.SaveMovieTo(destination)) << exporter.Error().toStdString();
  EXPECT_EQ(MovieCheck::probe(destination).frames, 15);
  EXPECT_FALSE(QFileInfo::exists(kept));
  EXPECT_EQ(logCount("recMovie::ProcessFrames()"), 1);
}

// Marks a folder append-only, as the file system keeps it even for root: files can be made in it,
// none removed. Undone when it goes.
class AppendOnlyFolder {
public:
  explicit AppendOnlyFolder(const QString& path) {
    fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0 || ::ioctl(fd_, FS_IOC_GETFLAGS, &flags_) != 0) return;
    int flags = flags_ | FS_APPEND_FL;
    set_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ~AppendOnlyFolder() {
    if (set_) ::ioctl(fd_, FS_IOC_SETFLAGS, &flags_);
    if (fd_ >= 0) ::close(fd_);
  }
  AppendOnlyFolder(const AppendOnlyFolder&) = delete;
  AppendOnlyFolder& operator=(const AppendOnlyFolder&) = delete;
  bool IsSet() const { return set_; }

private:
  int fd_ = -1;
  int flags_ = 0;
  bool set_ = false;
};

// The movie has replaced the user's older file on another disk, and then the file it was written
// to cannot be removed (the support folder can no longer be changed). The save is done: the
// destination holds the new movie, the older file is replaced and nothing else is, the log says
// what was left, and the written file stays where it was. A temporary movie left so is cleared at
// the next start; a kept one stays.
TEST_F(MovieExporterTest, AMovieThatReplacedTheTargetStaysWhenItsOriginalCannotBeRemoved) {
  if (::geteuid() != 0) GTEST_SKIP() << "an append-only folder takes root";
  QTemporaryDir other(QStringLiteral("/dev/shm/vellicor-exporter-XXXXXX"));
  struct stat here {}, there {};
  if (!other.isValid() || ::stat(QFile::encodeName(xdg.supportFolder()).constData(), &here) != 0 ||
      ::stat(QFile::encodeName(other.path()).constData(), &there) != 0 || here.st_dev == there.st_dev)
    GTEST_SKIP() << "no second file system at /dev/shm";
  struct Case {
    const char* what;
    bool keptFirst;  // an earlier Save's move failed, so the movie was kept under a name of its own
    int frames;
  };
  const Case cases[] = {{"the temporary movie", false, 6}, {"a kept movie", true, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const QString& name : QDir(xdg.supportFolder()).entryList({"Recorded Movie*.mov"}, QDir::Files))
      QFile::remove(xdg.supportFolder() + "/" + name);
    auto store = record(c.frames, {32, 24}, 10);
    MovieExporter exporter(recording, store);
    if (c.keptFirst) {
      ASSERT_FALSE(exporter.SaveMovieTo(out.filePath("missing/folder/movie.mov")));
    }
    const QStringList before = QDir(xdg.supportFolder()).entryList({"Recorded Movie*.mov"}, QDir::Files);
    ASSERT_EQ(before.size(), 1);
    const QString written = xdg.supportFolder() + "/" + before[0];
    EXPECT_EQ(before[0] == "Recorded Movie.mov", !c.keptFirst) << before[0].toStdString();
    const QString destination = other.filePath("movie.mov");
    ASSERT_TRUE(FileBytes::Write(destination, "the older movie the user agreed to replace"));
    ASSERT_TRUE(FileBytes::Write(other.filePath("notes.txt"), "the user's notes"));

    bool saved = false;
    {
      AppendOnlyFolder fixed(xdg.supportFolder());
      if (!fixed.IsSet()) GTEST_SKIP() << "the file system keeps no append-only folders";
      saved = exporter.SaveMovieTo(destination);
      EXPECT_TRUE(QFileInfo(written).isFile()) << "the written movie was not left where it was";
    }
    EXPECT_TRUE(saved) << exporter.Error().toStdString();
    EXPECT_EQ(MovieCheck::probe(destination).frames, c.frames);
    EXPECT_EQ(FileBytes::Read(other.filePath("notes.txt")).toStdString(), "the user's notes");
    const QStringList there = QDir(other.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_EQ(there.join(' ').toStdString(), "movie.mov notes.txt");
    const QByteArray logged = FileBytes::Read(xdg.supportFolder() + "/crash.log");
    EXPECT_TRUE(logged.contains(QFile::encodeName(written) + "\" was left where it was")) << logged.toStdString();
    // The next start.
    MovieManager::RemoveLeftovers();
    EXPECT_EQ(QFileInfo::exists(written), c.keptFirst);
    QFile::remove(destination);
  }
}

// A movie kept after a failed move never takes the name of another kept movie.
TEST_F(MovieExporterTest, KeptMoviesNeverReplaceOneAnother) {
  QStringList errors;
  for (int i = 0; i < 3; ++i) {
    auto store = record(2 + i, {16, 16}, 10);
    MovieExporter exporter(recording, store);
    EXPECT_FALSE(exporter.SaveMovieTo(out.filePath("missing/folder/movie.mov")));
    errors << exporter.Error();
  }
  QStringList frames;
  for (const QString& name : QDir(xdg.supportFolder()).entryList({"Recorded Movie *.mov"}, QDir::Files, QDir::Name))
    frames << QString::number(MovieCheck::probe(QDir(xdg.supportFolder()).filePath(name)).frames);
  frames.sort();
  EXPECT_EQ(frames, QStringList({"2", "3", "4"})) << errors.join("\n").toStdString();
}

// A full disk at any point of the write, down to the movie's index at its very end: nothing is
// handed on as saved, and the next Save, with room again, writes a whole movie of all the frames.
TEST_F(MovieExporterTest, AFailedWriteKeepsTheFramesAndTheNextSaveWritesTheMovieAnew) {
  constexpr int kFrames = 20;
  auto store = record(kFrames, {160, 120}, 10);
  choose(MovieCompression::Codec::PNG);
  qint64 whole = 0;
  {
    MovieExporter exporter(recording, store);
    exporter.SelectSettings();
    ASSERT_TRUE(exporter.SaveMovieTo(out.filePath("whole.mov")));
    whole = QFileInfo(out.filePath("whole.mov")).size();
  }
  ASSERT_GT(whole, 100000) << "too small for the disk to fill up part-way";
  struct Case {
    const char* where;
    qint64 room;  // bytes the disk takes
  };
  const Case cases[] = {
      {"at the start", 0},
      {"among the frames", whole / 2},
      {"in the index at the end", whole - 16},
  };
  for (const Case& c : cases) {
    MovieExporter exporter(recording, store);
    exporter.SelectSettings();
    const QString lost = out.filePath(QStringLiteral("lost %1.mov").arg(c.where));
    {
      FileSizeLimit full(rlim_t(c.room));
      EXPECT_FALSE(exporter.SaveMovieTo(lost)) << c.where;
    }
    EXPECT_TRUE(exporter.Error().contains("could not be written")) << c.where << exporter.Error().toStdString();
    EXPECT_FALSE(QFileInfo::exists(lost)) << c.where;
    // The broken temporary movie is not left to be moved later.
    EXPECT_FALSE(MovieCheck::probe(MovieExporter::TempMovieFile()).ok) << c.where;

    const QString saved = out.filePath(QStringLiteral("saved %1.mov").arg(c.where));
    ASSERT_TRUE(exporter.SaveMovieTo(saved)) << c.where << exporter.Error().toStdString();
    const MovieCheck::Probe p = MovieCheck::probe(saved);
    EXPECT_TRUE(p.ok) << c.where;
    EXPECT_EQ(p.codec, "png") << c.where;
    EXPECT_EQ(p.frames, kFrames) << c.where;
    const QList<QImage> frames = MovieCheck::decode(saved, 160, 120);
    ASSERT_EQ(frames.size(), kFrames) << c.where;
    for (int i = 0; i < kFrames; ++i) EXPECT_EQ(frames[i], store->Frame(i)) << c.where << " frame " << i;
  }
}

// A save tried again after a failed write tells the frames that save left out, counted once: the
// failed write had read the same frames back already.
TEST_F(MovieExporterTest, ASaveTriedAgainTellsTheFramesItLeftOutOnce) {
  constexpr int kFrames = 20;
  auto store = record(kFrames, {160, 120}, 10, true);
  for (int i : {3, 11}) ASSERT_TRUE(QFile::remove(movieCache() + "/" + FrameSeries::FrameFileName(i)));
  choose(MovieCompression::Codec::PNG);
  qint64 whole = 0;
  {
    MovieExporter exporter(recording, store);
    exporter.SelectSettings();
    ASSERT_TRUE(exporter.SaveMovieTo(out.filePath("whole.mov"))) << exporter.Error().toStdString();
    whole = QFileInfo(out.filePath("whole.mov")).size();
  }
  ASSERT_GT(whole, 100000) << "too small for the disk to fill up part-way";
  MovieExporter exporter(recording, store);
  exporter.SelectSettings();
  {
    // Room for every frame but not for the index after them.
    FileSizeLimit full(rlim_t(whole - 16));
    ASSERT_FALSE(exporter.SaveMovieTo(out.filePath("lost.mov")));
  }
  ASSERT_TRUE(exporter.SaveMovieTo(out.filePath("saved.mov"))) << exporter.Error().toStdString();
  EXPECT_TRUE(exporter.Notice().contains(QStringLiteral("without 2 of its 20 frames"))) << exporter.Notice().toStdString();
  EXPECT_EQ(MovieCheck::probe(out.filePath("saved.mov")).frames, kFrames - 2);
}

// What the compression dialog offers at a size: H.264 is written with 4:2:0 chroma, one colour
// sample for each 2x2 block, so it is offered only when both sides are even; the other codecs
// take any size. Each offered codec writes a movie that ffprobe reads at that size.
TEST_F(MovieExporterTest, H264IsOfferedOnlyWhenBothSidesAreEven) {
  const struct {
    int width, height;
    bool h264;
  } sizes[] = {{64, 48, true}, {63, 48, false}, {64, 47, false}, {63, 47, false}};
  for (const auto& size : sizes) {
    const std::string at = std::to_string(size.width) + "x" + std::to_string(size.height);
    MovieCompressionDialog dialog(MovieCompression(), size.width, size.height);
    auto* codec = dialog.findChild<QComboBox*>("Codec");
    ASSERT_TRUE(codec);
    auto* model = qobject_cast<QStandardItemModel*>(codec->model());
    ASSERT_TRUE(model);
    for (MovieCompression::Codec c : MovieCompression::All()) {
      const std::string what = MovieCompression::Name(c).toStdString() + " at " + at;
      const int row = codec->findData(int(c));
      ASSERT_GE(row, 0) << what;
      const bool offered = model->item(row)->isEnabled();
      EXPECT_EQ(offered, c != MovieCompression::Codec::H264 || size.h264) << what;
      if (!offered) continue;
      const QString path = out.filePath(QStringLiteral("offered-%1-%2.mov").arg(QString::fromStdString(at)).arg(int(c)));
      MovieFile movie;
      ASSERT_TRUE(movie.Create(path)) << what;
      ASSERT_TRUE(movie.NewVideoTrack(size.width, size.height, 10)) << what;
      MovieCompression compression;
      compression.codec = c;
      movie.SetCompression(compression);
      QImage frame(size.width, size.height, QImage::Format_RGB32);
      frame.fill(Qt::darkCyan);
      EXPECT_TRUE(movie.AppendPicture(frame) && movie.Finish()) << what << ": " << movie.Error().toStdString();
      const MovieCheck::Probe p = MovieCheck::probe(path);
      EXPECT_TRUE(p.ok) << what;
      EXPECT_EQ(QSize(p.width, p.height), QSize(size.width, size.height)) << what;
    }
  }
}

TEST_F(MovieExporterTest, SettingsOffersOnlyWhatTheSizeAllows) {
  EXPECT_TRUE(MovieCompression::Available(MovieCompression::Codec::H264, 64, 48));
  EXPECT_FALSE(MovieCompression::Available(MovieCompression::Codec::H264, 63, 48));
  EXPECT_TRUE(MovieCompression::Available(MovieCompression::Codec::Animation, 63, 47));
  MovieCompressionDialog dialog(MovieCompression(), 63, 48);
  auto* codec = dialog.findChild<QComboBox*>("Codec");
  auto* quality = dialog.findChild<QSlider*>("Quality");
  ASSERT_TRUE(codec && quality);
  EXPECT_EQ(dialog.Choice().codec, MovieCompression::Codec::Animation);
  EXPECT_FALSE(quality->isEnabled());
  codec->setCurrentIndex(codec->findData(int(MovieCompression::Codec::MotionJPEG)));
  EXPECT_TRUE(quality->isEnabled());
  auto* model = qobject_cast<QStandardItemModel*>(codec->model());
  EXPECT_FALSE(model->item(codec->findData(int(MovieCompression::Codec::H264)))->isEnabled());
}
}  // namespace
