#pragma once
#include <QString>

namespace FileMove {
// Moves a file, replacing what is at to. Within one file system it is renamed; across file systems
// it is copied into a new file of its own beside to (never over anything that stands there),
// renamed over to and the original removed. On failure from stays where it was and nothing new is
// left at to or beside it, and why (when given) holds the system's reason for the step that failed.
bool MoveFile(const QString& from, const QString& to, QString* why = nullptr);
}  // namespace FileMove
