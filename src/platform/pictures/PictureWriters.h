#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>

// Encoders for the picture formats Qt cannot write. Each returns the whole file, or an empty
// array (with error set) when the picture cannot be stored in that format.
namespace PictureWriters {
// MacPaint: a 576 x 720 one-bit page. The picture is shrunk to fit (never enlarged), put at the
// top-left of a white page, and every pixel darker than mid-grey (after compositing on white)
// becomes black.
// The page comes in a MacBinary II envelope named after the file, as the format's readers expect.
QByteArray MacPaint(const QImage& picture, QString* error = nullptr, const QString& name = QString());
// The one-bit page MacPaint stores for the picture: white 0xFFFFFFFF, black 0xFF000000.
QImage MacPaintPage(const QImage& picture);
// Photoshop, uncompressed 8-bit RGB (plus alpha when the picture has one).
QByteArray Photoshop(const QImage& picture, QString* error = nullptr);
// SGI image, uncompressed 8-bit RGB or RGBA.
QByteArray Sgi(const QImage& picture, QString* error = nullptr);
// Targa, uncompressed true-colour, 24-bit or 32-bit with alpha, rows from the top.
QByteArray Targa(const QImage& picture, QString* error = nullptr);
}  // namespace PictureWriters
