#pragma once
#include <QImage>
#include <QString>

class HeldFolder;

// One disk-mode frame file: the frame's pixels exactly, compressed with zstd. A PNG of a 1080p
// desktop takes some 80 ms to write, more than two frame periods at 30 frames a second; this
// takes a fraction of that. Only the frame store reads these files. Each is named inside a folder
// held open, so what stands at the folder's name later does not matter.
namespace FrameFile {
// Writes a new file of that name in folder; never replaces one, nor writes through a link.
// False, with nothing left at the name, on failure; then error, when given, says why ("No space
// left on device").
bool Write(const QImage& frame, const HeldFolder& folder, const QString& name, QString* error = nullptr);
// True for the name of a frame file ("0000.pict", "12345.pict").
bool IsFrameName(const QString& name);
// True when name in folder is a regular file of ours that may be deleted (not a link): a frame
// file's name, and either empty (a write cut off at its start) or beginning as frame files do.
bool IsOwnFrameFile(const HeldFolder& folder, const QString& name);
// The frame in the file of that name; null when it is missing, a link, or not a frame file.
QImage Read(const HeldFolder& folder, const QString& name);
}  // namespace FrameFile
