#include "movie/MovieManager.h"

#include "shell/RunTools.h"

namespace MovieManager {
void startRecordingMovie(const std::shared_ptr<MovieSettings>&) {
  RunTools::DebugWrite(QStringLiteral(" -- MovieManager.startRecordingMovie()"));
}

void stopRecordingMovie() {
  RunTools::DebugWrite(QStringLiteral(" -- MovieManager.stopRecordingMovie()"));
  RunTools::SetAppState(0);
}
}  // namespace MovieManager
