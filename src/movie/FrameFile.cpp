#include "movie/FrameFile.h"

#include <QFile>

#include <zstd.h>

#include <cstring>

namespace {
constexpr char kMagic[4] = {'V', 'F', 'R', '1'};
// Magic, width, height, Qt picture format: four 32-bit fields.
constexpr int kHeader = 16;
constexpr int kLevel = 1;

bool supported(QImage::Format f) {
  return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied;
}
}  // namespace

namespace FrameFile {
bool Write(const QImage& picture, const QString& path) {
  if (picture.isNull()) return false;
  const QImage frame = supported(picture.format()) ? picture : picture.convertToFormat(QImage::Format_RGB32);
  // Rows without padding, so the file does not depend on how the picture was laid out.
  const size_t row = size_t(frame.width()) * 4;
  const size_t raw = row * size_t(frame.height());
  QByteArray packedRows;
  const char* source = reinterpret_cast<const char*>(frame.constBits());
  if (size_t(frame.bytesPerLine()) != row) {
    packedRows.resize(qsizetype(raw));
    for (int y = 0; y < frame.height(); ++y)
      std::memcpy(packedRows.data() + size_t(y) * row, frame.constScanLine(y), row);
    source = packedRows.constData();
  }
  QByteArray out(qsizetype(kHeader + ZSTD_compressBound(raw)), Qt::Uninitialized);
  const int32_t fields[3] = {frame.width(), frame.height(), int32_t(frame.format())};
  std::memcpy(out.data(), kMagic, 4);
  std::memcpy(out.data() + 4, fields, sizeof fields);
  const size_t got = ZSTD_compress(out.data() + kHeader, size_t(out.size()) - kHeader, source, raw, kLevel);
  if (ZSTD_isError(got)) return false;
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return false;
  const qint64 length = qint64(kHeader + got);
  const bool ok = file.write(out.constData(), length) == length && file.flush();
  file.close();
  if (!ok || file.error() != QFileDevice::NoError) {
    file.remove();
    return false;
  }
  return true;
}

QImage Read(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QImage();
  const QByteArray bytes = file.readAll();
  if (bytes.size() < kHeader || std::memcmp(bytes.constData(), kMagic, 4) != 0) return QImage();
  int32_t fields[3];
  std::memcpy(fields, bytes.constData() + 4, sizeof fields);
  const auto format = QImage::Format(fields[2]);
  if (fields[0] <= 0 || fields[1] <= 0 || !supported(format)) return QImage();
  QImage frame(fields[0], fields[1], format);
  if (frame.isNull()) return QImage();
  const size_t row = size_t(frame.width()) * 4;
  const size_t raw = row * size_t(frame.height());
  // QImage rows of 32-bit pixels have no padding, so the file's rows land in place.
  if (size_t(frame.bytesPerLine()) != row) return QImage();
  const size_t got = ZSTD_decompress(frame.bits(), raw, bytes.constData() + kHeader, size_t(bytes.size()) - kHeader);
  if (ZSTD_isError(got) || got != raw) return QImage();
  return frame;
}
}  // namespace FrameFile
