#include "movie/MovieExporter.h"

#include "movie/FrameSeries.h"
#include "movie/MovieSettings.h"
#include "movie/wMovieDisplay.h"
#include "platform/CancelKeys.h"
#include "platform/desktop/FileMove.h"
#include "platform/media/MovieCompressionDialog.h"
#include "platform/media/MovieFile.h"
#include "shell/App.h"
#include "shell/RunTools.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProgressBar>

#include <future>

namespace {
void log(const QString& text) { RunTools::DebugWrite(text); }
int writers = 0;
}  // namespace

bool MovieExporter::AnyWriting() { return writers > 0; }

MovieExporter::MovieExporter(const MovieSettings& settings, std::shared_ptr<FrameSeries> series)
    : MovieCache(std::move(series)) {
  // The frames' own size: the recorder made them with the same rule.
  newMovie(settings.FrameWidth(), settings.FrameHeight(), settings.FinalFPS, MovieCompression());
}

void MovieExporter::newMovie(int width, int height, int fps, MovieCompression compression) {
  ExportedMovie.reset();
  HasVideoTrack = false;
  const QString temp = TempMovieFile();
  if (QFileInfo::exists(temp)) QFile::remove(temp);
  auto movie = std::make_unique<MovieFile>();
  if (!movie->Create(temp)) {
    log(QStringLiteral("Error writing movie (allocation)"));
    error_ = movie->Error();
    return;
  }
  ExportedMovie = std::move(movie);
  HasVideoTrack = ExportedMovie->NewVideoTrack(width, height, fps);
  if (!HasVideoTrack) log(QStringLiteral("Error writing video track (allocation)"));
  ExportedMovie->SetCompression(compression);
}

MovieExporter::~MovieExporter() = default;

QString MovieExporter::TempMovieFile() {
  return QDir(App::SupportFolder()).filePath(QStringLiteral("Recorded Movie.mov"));
}

bool MovieExporter::restartFailedMovie() {
  if (ExportedMovie->Failed()) {
    // An earlier write failed part-way: the frames are all still here, so the movie is written anew.
    const MovieFile& old = *ExportedMovie;
    newMovie(old.Width(), old.Height(), old.FramesPerSecond(), old.Compression());
  }
  return ExportedMovie && HasVideoTrack;
}

void MovieExporter::SelectSettings() {
  if (!ExportedMovie || !HasVideoTrack || !restartFailedMovie() || ExportedMovie->FramesWritten() > 0) return;
  const auto choice =
      MovieCompressionDialog::Ask(ExportedMovie->Compression(), ExportedMovie->Width(), ExportedMovie->Height());
  if (choice) ExportedMovie->SetCompression(*choice);
}

void MovieExporter::WriteFramesToTrack(MovieFile& track) {
  log(QStringLiteral("recMovie::ProcessFrames()"));
  class wMovieDisplay* display = wMovieDisplay();
  QProgressBar* bar = display->findChild<QProgressBar*>(QStringLiteral("ProgressBar1"));
  if (bar) bar->setMaximum(std::max(0, MovieCache->FrameCount()));
  log(QStringLiteral("NumberFrames = %1").arg(MovieCache->NumberFrames));
  log(QStringLiteral("FrameCount = %1").arg(MovieCache->FrameCount()));
  CancelKeys::Reset();
  // The next frame is read back (unpacked or loaded) on a worker while this one is encoded.
  FrameSeries& store = *MovieCache;
  const auto fetch = [&store](int32_t i) {
    return std::async(std::launch::async, [&store, i] { return store.Frame(i); });
  };
  std::future<QImage> next;
  if (store.FrameCount() >= 0) next = fetch(0);
  for (int32_t i = 0; i <= MovieCache->FrameCount(); ++i) {
    if (i % 10 == 0) {
      display->updateTimeEstimate();
      if (bar) {
        bar->setValue(i);
        bar->repaint();
      }
    }
    const QImage picture = next.valid() ? next.get() : MovieCache->Frame(i);
    if (i + 1 <= MovieCache->FrameCount()) next = fetch(i + 1);
    if (!picture.isNull()) {
      if (!track.AppendPicture(picture)) {
        log(QStringLiteral("Frame %1 could not be written: %2").arg(i).arg(track.Error()));
        break;
      }
    } else {
      log(QStringLiteral("Frame %1=nil").arg(i));
    }
    QCoreApplication::processEvents();
    if (CancelKeys::UserCancelled()) break;
  }
  log(QStringLiteral("~recMovie::ProcessFrames()"));
}

bool MovieExporter::SaveMovieTo(const QString& destination) {
  if (writing_) return false;
  if (!ExportedMovie || !HasVideoTrack) {
    // The cause found when the temporary movie was made, when there was one.
    error_ = error_.isEmpty() ? QStringLiteral("The movie could not be prepared.")
                              : QStringLiteral("The movie could not be prepared: ") + error_;
    return false;
  }
  writing_ = true;
  ++writers;
  struct Done {
    bool& flag;
    ~Done() {
      flag = false;
      --writers;
    }
  } done{writing_};
  if (!ExportedMovie->Finished()) {
    if (!restartFailedMovie()) {
      error_ = QStringLiteral("The movie could not be prepared.");
      return false;
    }
    MovieCache->Finish();
    WriteFramesToTrack(*ExportedMovie);
    if (!ExportedMovie->Finish()) {
      error_ = QStringLiteral("The movie could not be written: ") + ExportedMovie->Error();
      log(error_);
      // Half a movie (no index) is never handed on as the user's file.
      QFile::remove(TempMovieFile());
      return false;
    }
  }
  if (!FileMove::MoveFile(TempMovieFile(), destination)) {
    error_ = QStringLiteral("The movie could not be saved as \"%1\". It was kept as \"%2\".")
                 .arg(QDir::toNativeSeparators(destination), QDir::toNativeSeparators(TempMovieFile()));
    log(error_);
    return false;
  }
  return true;
}
