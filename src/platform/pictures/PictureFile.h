#pragma once
#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>

// Picture files. Shots are written as PNG (whatever the file's extension), encoded here for
// speed: a cheap "Up" row filter and zlib level 1, deflated in strips on several threads.
// Any picture format Qt reads can be read back.
namespace PictureFile {
// The PNG bytes of a picture: RGB when it has no alpha channel, RGBA (not premultiplied) otherwise.
// An empty array for a null picture. Each text pair becomes an uncompressed tEXt chunk ahead of the
// pixels, where readers find it without decoding them.
QByteArray EncodePng(const QImage& picture, const QList<QPair<QByteArray, QByteArray>>& texts = {});
// The text chunks (tEXt, zTXt, iTXt) ahead of the pixels of PNG bytes, by key; empty for bytes that
// are not a PNG. Qt's own readers cannot give keys that hold a colon ("Thumb::URI").
QHash<QByteArray, QByteArray> PngTexts(const QByteArray& png);
// The longest picture file read: far beyond a PNG of the largest screens.
constexpr qint64 kMaxFileBytes = 1024LL * 1024 * 1024;
// Pictures are written under a name starting so, beside their final name, then renamed to it when
// whole. Such files left by a killed run are the program's own to remove.
constexpr const char* kPartialPrefix = ".vellicor-partial-";
// Writes the picture to a new file at path; never replaces an existing file, and path never names
// a file that does not hold the whole picture. On failure nothing is left at path, false is
// returned and error (when given) says why.
bool Write(const QImage& picture, const QString& path, QString* error = nullptr);
// Grows the writer's kept memory to what a picture of that size needs, so the first shot written
// is as quick as the ones after it. Safe on any thread; does nothing while a write runs.
void PrepareFor(const QSize& size);
// For tests: run between creating the temporary file and writing its bytes (where a kill would
// once have left an empty shot). Empty to remove.
void SetBeforeWriteHook(std::function<void()> hook);
// The picture in the file at 32 bits per pixel: RGB32 when opaque, ARGB32 with an alpha channel.
// A null picture when the file cannot be read as a picture.
QImage Read(const QString& path, QString* error = nullptr);
// True when the file is a regular file whose header says it is a picture Qt can read. Decodes
// nothing, so it is cheap.
bool IsPicture(const QString& path);
// IsPicture, and for a PNG also that it ends with its closing chunk: not cut off while copied.
bool IsCompletePicture(const QString& path);
}  // namespace PictureFile
