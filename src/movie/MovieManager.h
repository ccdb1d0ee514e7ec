#pragma once
#include <memory>

class MovieSettings;

// The current or last recording: its start, its end and its frames.
namespace MovieManager {
// Runs a whole recording with these settings and returns when it has ended.
void startRecordingMovie(const std::shared_ptr<MovieSettings>& settings);
// Ends the recording started by startRecordingMovie and shows its result; the run state becomes 0.
void stopRecordingMovie();
}  // namespace MovieManager
