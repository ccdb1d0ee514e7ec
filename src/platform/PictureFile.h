#pragma once
#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPair>
#include <QString>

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
// Writes the picture to a new file at path; never replaces an existing file. On failure nothing is
// left at path, false is returned and error (when given) says why.
bool Write(const QImage& picture, const QString& path, QString* error = nullptr);
// The picture in the file at 32 bits per pixel: RGB32 when opaque, ARGB32 with an alpha channel.
// A null picture when the file cannot be read as a picture.
QImage Read(const QString& path, QString* error = nullptr);
// True when the file's header says it is a picture Qt can read. Decodes nothing, so it is cheap.
bool IsPicture(const QString& path);
}  // namespace PictureFile
