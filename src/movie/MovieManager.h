#pragma once
#include <memory>

class FrameSeries;
class MovieRecorder;
class MovieSettings;

// The current or last recording: its start, its end and its frames.
class QWidget;

namespace MovieManager {
extern std::shared_ptr<MovieSettings> movSettings;
extern std::shared_ptr<MovieRecorder> Recorder;
extern std::shared_ptr<FrameSeries> MovieCache;

// True when no movie is being written; otherwise says so in a message. A write still reads the
// last recording's frames, which a new recording would discard. The message belongs to over's
// window.
bool NothingBeingWritten(QWidget* over = nullptr);
// Runs a whole recording (run state 4) and returns when it has ended. A start that cannot
// record (no region, no scale, no frame rate, no memory for the frames) shows one message and
// returns to run state 0 at once.
void startRecordingMovie(std::shared_ptr<MovieSettings> settings);
// Ends the running recording and shows its result; the run state becomes 0. Does nothing when
// no recording runs.
void stopRecordingMovie();
// Discards the frames of the last recording.
void EraseMovieFiles();
// Discards one recording's frames; the last recording's globals go with them when they are its.
void Discard(const std::shared_ptr<FrameSeries>& frames);
// Closes every result window; one holding an unsaved recording asks first. False when one of
// them stays open (the user chose Cancel), so whatever needed them gone does not go on.
bool CloseResultWindows();
// At quit, when nobody can be asked: every result window's unsaved recording and the last
// recording's frames are discarded as Delete would, so no picture of the screen stays on disk.
void DiscardUnsaved();
// At start-up: frame files and the temporary movie an earlier run left behind (killed while
// recording or writing, or quit with an unsaved recording). The single-instance lock is held, so
// no other run uses them.
void RemoveLeftovers();
}  // namespace MovieManager
