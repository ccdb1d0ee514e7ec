#pragma once
#include <QString>

namespace FileMove {
// How a move ended.
enum class Outcome {
  Moved,
  // The file is at to, but the original could not be removed afterwards (across file systems,
  // where the move copies): it is left where it was.
  MovedOriginalLeft,
  Failed,
};

// Moves a file, replacing what is at to. Within one file system it is renamed; across file systems
// it is copied into a new file of its own beside to (never over anything that stands there),
// renamed over to and the original removed. Once the copy has replaced to it stays there: what was
// at to is gone by then, so taking the copy away again would lose both. On failure from stays
// where it was and nothing new is left at to or beside it. why (when given) holds the system's
// reason for the step that failed, or why the original was left.
Outcome MoveFile(const QString& from, const QString& to, QString* why = nullptr);
}  // namespace FileMove
