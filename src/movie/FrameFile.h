#pragma once
#include <QImage>
#include <QString>

// One disk-mode frame file: the frame's pixels exactly, compressed with zstd. A PNG of a 1080p
// desktop takes some 80 ms to write, more than two frame periods at 30 frames a second; this
// takes a fraction of that. Only the frame store reads these files.
namespace FrameFile {
// Writes a new file at path; never replaces one. False, with nothing left at path, on failure;
// then error, when given, says why ("No space left on device").
bool Write(const QImage& frame, const QString& path, QString* error = nullptr);
// True for the name of a frame file ("0000.pict", "12345.pict").
bool IsFrameName(const QString& name);
// True when path is a regular file of ours that may be deleted: a frame file's name, and either
// empty (a write cut off at its start) or beginning as frame files do.
bool IsOwnFrameFile(const QString& path);
// The frame in the file; null when it is missing or not a frame file.
QImage Read(const QString& path);
}  // namespace FrameFile
