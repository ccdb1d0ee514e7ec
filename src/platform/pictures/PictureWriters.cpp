#include "platform/pictures/PictureWriters.h"

#include <QPainter>
#include <QtEndian>

namespace {
constexpr int kPaintWidth = 576;
constexpr int kPaintHeight = 720;
constexpr int kPaintRowBytes = kPaintWidth / 8;
constexpr int kPaintHeaderBytes = 512;

void put16be(QByteArray& out, quint16 v) {
  out.append(char(v >> 8));
  out.append(char(v & 0xff));
}
void put32be(QByteArray& out, quint32 v) {
  put16be(out, quint16(v >> 16));
  put16be(out, quint16(v & 0xffff));
}
void put16le(QByteArray& out, quint16 v) {
  out.append(char(v & 0xff));
  out.append(char(v >> 8));
}

// Straight (not premultiplied) 8-bit channels in a known byte order.
QImage straight(const QImage& picture) {
  return picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888);
}

bool fits(const QImage& picture, int limit, const char* format, QString* error) {
  if (picture.isNull()) {
    if (error) *error = QStringLiteral("there is no picture");
    return false;
  }
  if (picture.width() > limit || picture.height() > limit) {
    if (error) *error = QStringLiteral("%1 pictures are at most %2 pixels wide and high").arg(QLatin1String(format)).arg(limit);
    return false;
  }
  return true;
}

// One channel after the other, each as whole rows of bytes, from the top or from the bottom row.
void appendPlanes(QByteArray& out, const QImage& img, int channels, bool bottomUp) {
  const int w = img.width(), h = img.height();
  for (int c = 0; c < channels; ++c)
    for (int r = 0; r < h; ++r) {
      const uchar* line = img.constScanLine(bottomUp ? h - 1 - r : r);
      for (int x = 0; x < w; ++x) out.append(char(line[x * 4 + c]));
    }
}

// PackBits: runs of 2 to 128 equal bytes as (1 - n, byte), other bytes as (n - 1, n bytes).
void packBits(const uchar* row, int length, QByteArray& out) {
  int i = 0;
  while (i < length) {
    int run = 1;
    while (i + run < length && run < 128 && row[i + run] == row[i]) ++run;
    if (run >= 2) {
      out.append(char(1 - run));
      out.append(char(row[i]));
      i += run;
      continue;
    }
    // A literal stretch ends where a run of at least two equal bytes begins.
    int n = 1;
    while (i + n < length && n < 128 && !(i + n + 1 < length && row[i + n] == row[i + n + 1])) ++n;
    out.append(char(n - 1));
    out.append(reinterpret_cast<const char*>(row + i), n);
    i += n;
  }
}
}  // namespace

QImage PictureWriters::MacPaintPage(const QImage& picture) {
  QImage page(kPaintWidth, kPaintHeight, QImage::Format_RGB32);
  page.fill(Qt::white);
  if (!picture.isNull()) {
    QImage scaled = picture;
    if (picture.width() > kPaintWidth || picture.height() > kPaintHeight)
      scaled = picture.scaled(kPaintWidth, kPaintHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter g(&page);
    g.drawImage(0, 0, scaled);
  }
  for (int y = 0; y < kPaintHeight; ++y) {
    auto* line = reinterpret_cast<QRgb*>(page.scanLine(y));
    for (int x = 0; x < kPaintWidth; ++x) line[x] = qGray(line[x]) < 128 ? 0xFF000000u : 0xFFFFFFFFu;
  }
  return page;
}

namespace {
// MacBinary's header check: CRC-16/XMODEM (polynomial 0x1021, start 0).
quint16 crc16(const char* data, int length) {
  quint16 crc = 0;
  for (int i = 0; i < length; ++i) {
    crc ^= quint16(uchar(data[i])) << 8;
    for (int k = 0; k < 8; ++k) crc = crc & 0x8000 ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
  }
  return crc;
}

// A MacBinary II envelope around a data fork. Readers of this format expect one: ImageMagick
// always skips 128 bytes before the page header, and netpbm's reader recognises it.
QByteArray macBinary(const QByteArray& dataFork, const QString& name) {
  QByteArray header(128, '\0');
  QByteArray macName = name.toLatin1().left(63);
  if (macName.isEmpty()) macName = "Picture";
  header[1] = char(macName.size());
  header.replace(2, macName.size(), macName);
  header.replace(65, 4, "PNTG");  // file type
  header.replace(69, 4, "????");  // no creator
  QByteArray length;
  put32be(length, quint32(dataFork.size()));
  header.replace(83, 4, length);
  header[122] = char(129);  // written as version II
  header[123] = char(129);  // readable by version II readers
  QByteArray crc;
  put16be(crc, crc16(header.constData(), 124));
  header.replace(124, 2, crc);
  QByteArray out = header + dataFork;
  out.append((128 - dataFork.size() % 128) % 128, '\0');  // forks fill whole 128-byte blocks
  return out;
}
}  // namespace

QByteArray PictureWriters::MacPaint(const QImage& picture, QString* error, const QString& name) {
  if (picture.isNull()) {
    if (error) *error = QStringLiteral("there is no picture");
    return {};
  }
  const QImage page = MacPaintPage(picture);
  // Version 0: no brush patterns of our own; the rest of the header stays zero.
  QByteArray out(kPaintHeaderBytes, '\0');
  uchar row[kPaintRowBytes];
  for (int y = 0; y < kPaintHeight; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(page.constScanLine(y));
    for (int b = 0; b < kPaintRowBytes; ++b) {
      uchar bits = 0;
      for (int k = 0; k < 8; ++k)
        if (line[b * 8 + k] == 0xFF000000u) bits |= uchar(0x80 >> k);  // 1 is black
      row[b] = bits;
    }
    packBits(row, kPaintRowBytes, out);
  }
  return macBinary(out, name);
}

QByteArray PictureWriters::Photoshop(const QImage& picture, QString* error) {
  if (!fits(picture, 30000, "Photoshop", error)) return {};
  const QImage img = straight(picture);
  const int channels = picture.hasAlphaChannel() ? 4 : 3;
  const int w = img.width(), h = img.height();
  QByteArray out;
  out.reserve(26 + 14 + channels * w * h);
  out.append("8BPS", 4);
  put16be(out, 1);
  out.append(6, '\0');
  put16be(out, quint16(channels));
  put32be(out, quint32(h));
  put32be(out, quint32(w));
  put16be(out, 8);   // bits per channel
  put16be(out, 3);   // RGB colour mode
  put32be(out, 0);   // colour mode data
  put32be(out, 0);   // image resources
  put32be(out, 0);   // layers and masks: the picture is the merged image alone
  put16be(out, 0);   // raw data
  appendPlanes(out, img, channels, false);
  return out;
}

QByteArray PictureWriters::Sgi(const QImage& picture, QString* error) {
  if (!fits(picture, 65535, "SGI", error)) return {};
  const QImage img = straight(picture);
  const int channels = picture.hasAlphaChannel() ? 4 : 3;
  const int w = img.width(), h = img.height();
  QByteArray out;
  out.reserve(512 + channels * w * h);
  put16be(out, 474);  // magic
  out.append(char(0));  // verbatim storage
  out.append(char(1));  // one byte per channel
  put16be(out, 3);
  put16be(out, quint16(w));
  put16be(out, quint16(h));
  put16be(out, quint16(channels));
  put32be(out, 0);    // smallest pixel value
  put32be(out, 255);  // largest pixel value
  out.append(4 + 80, '\0');  // unused, then the image name
  put32be(out, 0);    // normal colour map
  out.append(512 - out.size(), '\0');
  appendPlanes(out, img, channels, true);  // SGI rows go from the bottom up
  return out;
}

QByteArray PictureWriters::Targa(const QImage& picture, QString* error) {
  if (!fits(picture, 65535, "Targa", error)) return {};
  const QImage img = straight(picture);
  const bool alpha = picture.hasAlphaChannel();
  const int w = img.width(), h = img.height();
  QByteArray out;
  out.reserve(18 + (alpha ? 4 : 3) * w * h + 26);
  out.append(char(0));  // no image id
  out.append(char(0));  // no colour map
  out.append(char(2));  // uncompressed true-colour
  out.append(5, '\0');  // colour map origin, length and entry size: none
  put16le(out, 0);
  put16le(out, 0);
  put16le(out, quint16(w));
  put16le(out, quint16(h));
  out.append(char(alpha ? 32 : 24));
  out.append(char((alpha ? 8 : 0) | 0x20));  // alpha bits; rows from the top
  for (int y = 0; y < h; ++y) {
    const uchar* line = img.constScanLine(y);
    for (int x = 0; x < w; ++x) {
      const uchar* p = line + x * 4;
      out.append(char(p[2]));
      out.append(char(p[1]));
      out.append(char(p[0]));
      if (alpha) out.append(char(p[3]));
    }
  }
  // Version 2 footer without extension or developer areas.
  out.append(8, '\0');
  out.append("TRUEVISION-XFILE.", 18);
  return out;
}
