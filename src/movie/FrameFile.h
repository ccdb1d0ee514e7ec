#pragma once
#include <QImage>
#include <QString>

// One disk-mode frame file: the frame's pixels exactly, compressed with zstd. A PNG of a 1080p
// desktop takes some 80 ms to write, more than two frame periods at 30 frames a second; this
// takes a fraction of that. Only the frame store reads these files.
namespace FrameFile {
// Writes a new file at path; never replaces one. False, with nothing left at path, on failure.
bool Write(const QImage& frame, const QString& path);
// The frame in the file; null when it is missing or not a frame file.
QImage Read(const QString& path);
}  // namespace FrameFile
