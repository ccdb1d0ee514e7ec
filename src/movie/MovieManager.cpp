/*
 * Keeps the current recording's settings, recorder and frame store in three shared globals and
 * takes a recording from its start to its result window. startRecordingMovie cleans up the
 * previous store before making a new recorder and store, and erases both again on any failed
 * start. stopRecordingMovie waits for the store's last frames, then gives the store to a new
 * result window, with an exporter only when at least one frame was kept. Since result windows and
 * exporters share the store, Discard clears the globals only when the store handed to it is the
 * current one.
 */
#include "movie/MovieManager.h"

#include "movie/FrameSeries.h"
#include "movie/MovieExporter.h"
#include "movie/MovieRecorder.h"
#include "movie/MovieSettings.h"
#include "movie/wMovieDisplay.h"
#include "platform/dialogs/MessageBoxes.h"
#include "shell/RunTools.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>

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

bool NothingBeingWritten(QWidget* over) {
  // AnyWriting counts every exporter still writing, not only one that reads the current store.
  if (!MovieExporter::AnyWriting()) return true;
  MessageBoxes::Show(QStringLiteral("A movie is still being written. Start the recording when it is done."), over);
  return false;
}

void startRecordingMovie(std::shared_ptr<MovieSettings> settings) {
  // A movie being written still reads the last recording's frames, which a new one would discard.
  if (!NothingBeingWritten()) return;
  RunTools::SetAppState(4);
  movSettings = std::move(settings);
  // The older store goes first: its clean-up must not meet the new store's frames.
  EraseMovieFiles();
  Recorder = std::make_shared<MovieRecorder>(movSettings);
  MovieCache = std::make_shared<FrameSeries>(movSettings && movSettings->UseHarddrive);
  if (!MovieCache->PrepareError().isEmpty()) {
    // The reason is copied before EraseMovieFiles, which resets MovieCache and so the store it
    // comes from.
    const QString why = MovieCache->PrepareError();
    EraseMovieFiles();
    RunTools::SetAppState(0);
    MessageBoxes::Show(QStringLiteral("The movie could not be started. ") + why);
    return;
  }
  // The local copy keeps the recorder alive through RecordMovie and StartError, even if the
  // globals are reset while it runs.
  const std::shared_ptr<MovieRecorder> recorder = Recorder;
  if (recorder->RecordMovie(*MovieCache) == MovieRecorder::Outcome::FailedStart) {
    EraseMovieFiles();
    RunTools::SetAppState(0);
    MessageBoxes::Show(recorder->StartError());
  }
}

void stopRecordingMovie() {
  RunTools::DebugWrite(QStringLiteral(" -- MovieManager.stopRecordingMovie()"));
  // Any missing piece counts as no recording; the run state still returns to 0.
  if (!Recorder || !Recorder->running || !movSettings || !MovieCache) {
    RunTools::SetAppState(0);
    return;
  }
  Recorder->StopRecording();
  // Frames still being written are waited for: one that could not be written is no frame.
  MovieCache->Finish();
  // Always a window of its own: an older one may still be open or waiting for its deletion.
  class wMovieDisplay* display = wMovieDisplay::ForNewRecording();
  display->ShowStopReason(Recorder->EarlyStopReason());
  setText(display, "picSize", QStringLiteral("%1 x %2").arg(movSettings->Width()).arg(movSettings->Height()));
  setText(display, "movieLength",
          QString::number(std::round(movSettings->FinalDuration), 'f', 0) + QStringLiteral(" Seconds"));
  setText(display, "framespersecond", QString::number(movSettings->FinalFPS));
  setText(display, "filesize", MovieCache->DataSize());
  if (MovieCache->NumberFrames == 0) {
    // The recorder's early stop reason wins; the store's refusal is the fallback when the recorder
    // gave none.
    QString why = Recorder->EarlyStopReason();
    if (why.isEmpty()) why = MovieCache->RefusedReason();
    RunTools::DebugWrite(QStringLiteral("The recording kept no frame: ") + why);
    display->ShowNoFrames(MovieCache, why);
  } else {
    display->initWithExporter(std::make_shared<MovieExporter>(*movSettings, MovieCache));
  }
  display->Show();
  RunTools::SetAppState(0);
}

void EraseMovieFiles() {
  if (MovieCache) MovieCache->Cleanup(QStringLiteral("MovieManager"));
  MovieCache.reset();
  Recorder.reset();
}

void Discard(const std::shared_ptr<FrameSeries>& frames) {
  if (!frames) return;
  // The current store goes through EraseMovieFiles so that Recorder and MovieCache are dropped
  // with it.
  if (frames == MovieCache) {
    EraseMovieFiles();
    return;
  }
  frames->Cleanup(QStringLiteral("MovieManager.Discard"));
}

bool CloseResultWindows() {
  // Collected first and held by QPointer: closing one window may delete others, and a deleted one
  // reads as null.
  QList<QPointer<class wMovieDisplay>> windows;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* display = qobject_cast<class wMovieDisplay*>(w); display && !display->Closing())
      windows << display;
  for (const QPointer<class wMovieDisplay>& w : std::as_const(windows))
    if (w && !w->close() && w && !w->Closing()) return false;
  return true;
}

void DiscardUnsaved() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* display = qobject_cast<class wMovieDisplay*>(w)) display->DiscardUnsaved();
  EraseMovieFiles();
}

void RemoveLeftovers() {
  FrameSeries::RemoveLeftoverFrames();
  const QString temp = MovieExporter::TempMovieFile();
  const QFileInfo info(temp);
  // isFile follows links, so a dangling link is caught only by isSymLink; QFile::remove deletes
  // the link, not its target.
  if (info.isFile() || info.isSymLink()) {
    RunTools::DebugWrite(QStringLiteral("Removing the temporary movie of an earlier run"));
    QFile::remove(temp);
  }
}
}  // namespace MovieManager
