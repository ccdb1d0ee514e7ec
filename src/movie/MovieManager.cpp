#include "movie/MovieManager.h"

#include "shell/RunTools.h"

namespace MovieManager {
void stopRecordingMovie() {
  RunTools::DebugWrite(QStringLiteral(" -- MovieManager.stopRecordingMovie()"));
  RunTools::SetAppState(0);
}
}  // namespace MovieManager
