#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>

// The desktop's shared thumbnail store, $XDG_CACHE_HOME/thumbnails, as file managers keep it:
// "normal" (at most 128 px) and "large" (at most 256 px) PNGs named by the MD5 of the picture
// file's URI, each carrying Thumb::URI and Thumb::MTime so that a changed file's thumbnail is
// known to be stale. Pictures made here are read back by other programs, and theirs by us.
// The store is used only while its folders are the user's own and writable by no one else;
// otherwise nothing is read from or written to it and thumbnails live only in memory.
// Stored thumbnails are read as other stored files: regular files of bounded size only.
namespace ThumbnailCache {
enum class Flavour { Normal, Large };

// 128 or 256: the longest side of a thumbnail of that flavour.
int Side(Flavour flavour);
// The store's root folder.
QString Folder();
// The file's URI as the desktop's file managers write it ("file:///a%20b/c.png").
QByteArray FileUri(const QString& path);
// Where the thumbnail of that flavour of the file lives (whether or not it exists).
QString ThumbnailPath(const QString& path, Flavour flavour);
// The stored thumbnail of the file when it is there and fresh (same URI and modification time);
// a null picture otherwise.
QImage Find(const QString& path, Flavour flavour);
// Shrinks the picture to the flavour's size (never enlarging it) and stores it for the file,
// replacing any older one at once for every reader. Returns the thumbnail, also when it could not
// be stored; stored (when given) says whether it was.
QImage Store(const QString& path, const QImage& picture, Flavour flavour, bool* stored = nullptr);
// A thumbnail of the file whose longer side is at least side pixels, or the whole picture's size
// when that is smaller: the stored one when it is fresh, else made from decode() and stored in
// both flavours. Null when side is above 256 (no flavour is that large), when decode gives null,
// or when the file does not exist.
QImage Get(const QString& path, int side, const std::function<QImage()>& decode);
}  // namespace ThumbnailCache
