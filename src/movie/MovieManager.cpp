#include "movie/MovieManager.h"

#include "movie/FrameSeries.h"
#include "movie/MovieExporter.h"
#include "movie/MovieRecorder.h"
#include "movie/MovieSettings.h"
#include "movie/wMovieDisplay.h"
#include "platform/MessageBoxes.h"
#include "shell/RunTools.h"

#include <QLabel>

#include <cmath>

namespace MovieManager {
std::shared_ptr<MovieSettings> movSettings;
std::shared_ptr<MovieRecorder> Recorder;
std::shared_ptr<FrameSeries> MovieCache;

namespace {
void setText(QWidget* window, const char* name, const QString& text) {
  if (auto* label = window->findChild<QLabel*>(QLatin1String(name))) label->setText(text);
}
}  // namespace

void startRecordingMovie(std::shared_ptr<MovieSettings> settings) {
  // A movie being written still reads the last recording's frames, which a new one would discard.
  if (MovieExporter::AnyWriting()) {
    MessageBoxes::Show(QStringLiteral("A movie is still being written. Start the recording when it is done."));
    return;
  }
  RunTools::SetAppState(4);
  movSettings = std::move(settings);
  // The older store goes first: its clean-up must not meet the new store's frames.
  EraseMovieFiles();
  Recorder = std::make_shared<MovieRecorder>(movSettings);
  MovieCache = std::make_shared<FrameSeries>(movSettings && movSettings->UseHarddrive);
  const std::shared_ptr<MovieRecorder> recorder = Recorder;
  if (recorder->RecordMovie(*MovieCache) == MovieRecorder::Outcome::FailedStart) {
    EraseMovieFiles();
    RunTools::SetAppState(0);
    MessageBoxes::Show(recorder->StartError());
  }
}

void stopRecordingMovie() {
  RunTools::DebugWrite(QStringLiteral(" -- MovieManager.stopRecordingMovie()"));
  if (!Recorder || !Recorder->running || !movSettings || !MovieCache) {
    RunTools::SetAppState(0);
    return;
  }
  Recorder->StopRecording();
  class wMovieDisplay* display = wMovieDisplay();
  setText(display, "picSize", QStringLiteral("%1 x %2").arg(movSettings->Width()).arg(movSettings->Height()));
  setText(display, "movieLength",
          QString::number(std::round(movSettings->FinalDuration), 'f', 0) + QStringLiteral(" Seconds"));
  setText(display, "framespersecond", QString::number(movSettings->FinalFPS));
  setText(display, "filesize", MovieCache->DataSize());
  display->initWithExporter(std::make_shared<MovieExporter>(*movSettings, MovieCache));
  display->Show();
  RunTools::SetAppState(0);
}

void EraseMovieFiles() {
  if (MovieCache) MovieCache->Cleanup(QStringLiteral("MovieManager"));
  MovieCache.reset();
  Recorder.reset();
}
}  // namespace MovieManager
