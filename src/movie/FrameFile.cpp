#include "movie/FrameFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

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
bool Write(const QImage& picture, const QString& path, QString* error) {
  const auto fail = [error](const QString& why) {
    if (error) *error = why;
    return false;
  };
  if (picture.isNull()) return fail(QStringLiteral("no picture"));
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
  if (ZSTD_isError(got)) return fail(QString::fromLatin1(ZSTD_getErrorName(got)));
  QFile file(path);
  // 0600: a frame is a picture of the user's screen. Unbuffered: a write that fails says why at
  // once, not later in a flush that loses the reason.
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered,
                 QFile::ReadOwner | QFile::WriteOwner))
    return fail(file.errorString());
  const qint64 length = qint64(kHeader + got);
  // A disk that fills up first takes part of a write without an error; only the next write
  // fails and says why, so the rest is written until it does.
  qint64 done = 0;
  while (done < length) {
    const qint64 n = file.write(out.constData() + done, length - done);
    if (n <= 0) break;
    done += n;
  }
  // Read at once: closing and removing the file set errors of their own.
  QString why = done == length && file.flush() ? QString() : file.errorString();
  file.close();
  if (why.isEmpty() && file.error() != QFileDevice::NoError) why = file.errorString();
  if (!why.isEmpty()) {
    file.remove();
    return fail(why);
  }
  return true;
}

bool IsFrameName(const QString& name) {
  static const QRegularExpression pattern(QStringLiteral("^[0-9]{4,}\\.pict$"));
  return pattern.match(name).hasMatch();
}

bool IsOwnFrameFile(const QString& path) {
  const QFileInfo info(path);
  if (info.isSymLink() || !info.isFile() || !IsFrameName(info.fileName())) return false;
  if (info.size() == 0) return true;
  QFile file(path);
  // Opened without waiting: only a regular file gets here, but it may have changed since.
  if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return false;
  char head[4] = {};
  return file.read(head, 4) == 4 && std::memcmp(head, kMagic, 4) == 0;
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
