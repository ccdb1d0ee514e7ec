#pragma once
#include <QString>

#include <cstdint>
#include <memory>

#include "platform/media/MovieCompression.h"

class FrameSeries;
class MovieFile;
class MovieSettings;
class QWidget;

// Writes a finished recording's frames into a QuickTime movie: first into "Recorded Movie.mov" in
// the support folder, then moved to the user's file.
class MovieExporter {
public:
  MovieExporter(const MovieSettings& settings, std::shared_ptr<FrameSeries> series);
  ~MovieExporter();

  // Writes every frame and moves the finished movie to destination. False when there is no frame,
  // when no frame could be read back, when the movie could not be written or moved (Error says
  // why; a written movie that could not be moved is kept under a name of its own in the support
  // folder, and a later call tries the move again), or while a write is already under way.
  bool SaveMovieTo(const QString& destination);
  // Appends the frames to the track, driving the result window's progress; stops early when the
  // user cancels.
  void WriteFramesToTrack(MovieFile& track);
  // "Recorded Movie.mov" in the support folder.
  static QString TempMovieFile();
  // The compression dialog of the video track, over the window that asked for it; any number of
  // times before the write.
  void SelectSettings(QWidget* over = nullptr);
  bool Writing() const { return writing_; }
  // True while any exporter writes: its frame store must stay as it is until then.
  static bool AnyWriting();
  QString Error() const { return error_; }
  // What the user is told of a saved movie that lacks frames which could not be read back; empty
  // when the movie holds every frame.
  QString Notice() const { return notice_; }

  std::shared_ptr<FrameSeries> MovieCache;
  // The temporary movie and its one video track; null when they could not be made.
  std::unique_ptr<MovieFile> ExportedMovie;
  bool HasVideoTrack = false;

private:
  // A new empty temporary movie and its track; ExportedMovie stays null when the file cannot be made.
  void newMovie(int width, int height, int fps, MovieCompression compression);
  // After a failed write, a new temporary movie with the same track and compression; false when
  // there is no usable movie to write into.
  bool restartFailedMovie();
  // What the user is told when there is no temporary movie to write into.
  QString notPreparedText() const;

  // Renames the finished temporary movie to "Recorded Movie <date and time>.mov" beside it,
  // never over another file; empty when that fails.
  static QString KeepMovie(const QString& temp);

  // Where a movie that could not be moved was kept; empty until then.
  QString kept_;
  bool writing_ = false;
  QString error_;
  // Why the temporary movie could not be made; kept apart so each try tells it once.
  QString prepareError_;
  QString notice_;
  // Frames the last write could not read back, and so left out.
  int32_t framesLost_ = 0;
};
