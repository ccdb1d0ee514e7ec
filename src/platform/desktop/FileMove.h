#pragma once
#include <QString>

namespace FileMove {
// Moves a file, replacing what is at to. Within one file system it is renamed; across file systems
// it is copied beside to, renamed over it and the original removed. On failure from stays where it
// was and nothing new is left at to, and why (when given) holds the system's reason for the step
// that failed.
bool MoveFile(const QString& from, const QString& to, QString* why = nullptr);
}  // namespace FileMove
