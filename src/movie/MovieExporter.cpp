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
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>

#include <cerrno>
#include <future>
#include <unistd.h>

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
  prepareError_.clear();
  const QString temp = TempMovieFile();
  if (QFileInfo::exists(temp)) QFile::remove(temp);
  auto movie = std::make_unique<MovieFile>();
  if (!movie->Create(temp)) {
    log(QStringLiteral("Error writing movie (allocation)"));
    prepareError_ = movie->Error();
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

QString MovieExporter::notPreparedText() const {
  // The cause found when the temporary movie was made, when there was one.
  return prepareError_.isEmpty() ? QStringLiteral("The movie could not be prepared.")
                                 : QStringLiteral("The movie could not be prepared: ") + prepareError_;
}

bool MovieExporter::restartFailedMovie() {
  if (ExportedMovie->Failed()) {
    // An earlier write failed part-way: the frames are all still here, so the movie is written anew.
    const MovieFile& old = *ExportedMovie;
    newMovie(old.Width(), old.Height(), old.FramesPerSecond(), old.Compression());
  }
  return ExportedMovie && HasVideoTrack;
}

void MovieExporter::SelectSettings(QWidget* over) {
  if (!ExportedMovie || !HasVideoTrack || !restartFailedMovie() || ExportedMovie->FramesWritten() > 0) return;
  const auto choice = MovieCompressionDialog::Ask(ExportedMovie->Compression(), ExportedMovie->Width(),
                                                  ExportedMovie->Height(), over);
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
  framesLost_ = 0;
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
      ++framesLost_;
    }
    QCoreApplication::processEvents();
    if (CancelKeys::UserCancelled()) break;
  }
  log(QStringLiteral("~recMovie::ProcessFrames()"));
}

bool MovieExporter::SaveMovieTo(const QString& destination) {
  if (writing_) return false;
  if (!ExportedMovie || !HasVideoTrack) {
    error_ = notPreparedText();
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
      error_ = notPreparedText();
      return false;
    }
    MovieCache->Finish();
    if (MovieCache->NumberFrames == 0) {
      // A movie without a picture plays as nothing: it is not handed on as saved.
      error_ = QStringLiteral("The recording kept no frame, so there is no movie to save.");
      log(error_);
      return false;
    }
    notice_.clear();
    WriteFramesToTrack(*ExportedMovie);
    if (!ExportedMovie->Failed() && ExportedMovie->FramesWritten() == 0) {
      // Removed by another program or a cleaner of the scratch folder: a movie without a picture
      // is no movie. The open one stays for another try and goes with the window.
      error_ = QStringLiteral("The movie could not be saved: the recording's frames are gone. None of its %1 "
                              "frames could be read back.")
                   .arg(MovieCache->NumberFrames);
      log(error_);
      return false;
    }
    if (!ExportedMovie->Finish()) {
      error_ = QStringLiteral("The movie could not be written: ") + ExportedMovie->Error();
      log(error_);
      // Half a movie (no index) is never handed on as the user's file.
      QFile::remove(TempMovieFile());
      return false;
    }
    // A movie with holes is never handed on as whole.
    if (framesLost_ > 0) {
      notice_ = QStringLiteral("The movie was saved without %1 of its %2 frames: they could not be read back.")
                    .arg(framesLost_)
                    .arg(MovieCache->NumberFrames);
      log(notice_);
    }
  }
  const QString written = kept_.isEmpty() ? TempMovieFile() : kept_;
  QString why;
  const FileMove::Outcome moved = FileMove::MoveFile(written, destination, &why);
  if (moved == FileMove::Outcome::Failed) {
    // The temporary name is cleared at the next start: a movie the user is told about gets its own.
    if (kept_.isEmpty()) kept_ = KeepMovie(written);
    error_ = kept_.isEmpty()
                 ? QStringLiteral("The movie could not be saved as \"%1\" (%2). Until the program is started again, "
                                  "it is in \"%3\".")
                       .arg(QDir::toNativeSeparators(destination), why, QDir::toNativeSeparators(written))
                 : QStringLiteral("The movie could not be saved as \"%1\" (%2). It was kept as \"%3\".")
                       .arg(QDir::toNativeSeparators(destination), why, QDir::toNativeSeparators(kept_));
    log(error_);
    return false;
  }
  // The movie is where the user asked; the file it came from stays where it was, the temporary
  // one until the next start clears it.
  if (moved == FileMove::Outcome::MovedOriginalLeft)
    log(QStringLiteral("The movie was saved as \"%1\", and \"%2\" was left where it was (%3).")
            .arg(QDir::toNativeSeparators(destination), QDir::toNativeSeparators(written), why));
  kept_.clear();
  return true;
}

QString MovieExporter::KeepMovie(const QString& temp) {
  const QDir folder(QFileInfo(temp).absolutePath());
  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh-mm-ss"));
  const QByteArray from = QFile::encodeName(temp);
  for (int n = 1; n < 1000; ++n) {
    const QString name = n == 1 ? QStringLiteral("Recorded Movie %1.mov").arg(stamp)
                                : QStringLiteral("Recorded Movie %1 %2.mov").arg(stamp).arg(n);
    const QString to = folder.filePath(name);
    // A link made under the new name never replaces a file already there.
    if (::link(from.constData(), QFile::encodeName(to).constData()) == 0) {
      ::unlink(from.constData());
      log(QStringLiteral("The movie was kept as ") + to);
      return to;
    }
    if (errno != EEXIST) break;
  }
  return QString();
}
