#pragma once

// The current or last recording: its start, its end and its frames.
namespace MovieManager {
// Ends the recording started by startRecordingMovie and shows its result; the run state becomes 0.
void stopRecordingMovie();
}  // namespace MovieManager
