#include "movie/FrameFile.h"

#include "platform/desktop/Descriptor.h"
#include "platform/desktop/HeldFolder.h"

#include <QRegularExpression>

#include <zstd.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr char kMagic[4] = {'V', 'F', 'R', '1'};
// Magic, width, height, Qt picture format: four 32-bit fields.
constexpr int kHeader = 16;
constexpr int kLevel = 1;

bool supported(QImage::Format f) {
  return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied;
}

// The open file's bytes, when it is a regular file; fd is closed.
bool readWhole(int fd, QByteArray& bytes) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  // A frame file is not written to once it is listed: its size now is its whole size.
  bytes.resize(qsizetype(st.st_size));
  size_t got = 0;
  const bool ok = Descriptor::ReadUpTo(fd, bytes.data(), size_t(bytes.size()), &got) == 0;
  ::close(fd);
  bytes.truncate(qsizetype(got));
  return ok;
}
}  // namespace

namespace FrameFile {
bool Write(const QImage& picture, const HeldFolder& folder, const QString& name, QString* error) {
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
  // 0600: a frame is a picture of the user's screen. Written straight to the descriptor: a write
  // that fails says why at once, not later in a flush that loses the reason.
  const int fd = folder.CreateFile(name);
  if (fd < 0) return fail(Descriptor::ErrorText(errno));
  int failure = Descriptor::WriteAll(fd, out.constData(), kHeader + got);
  // Read at once: removing the file sets errno of its own.
  if (::close(fd) != 0 && failure == 0) failure = errno;
  if (failure != 0) {
    folder.Remove(name);
    return fail(Descriptor::ErrorText(failure));
  }
  return true;
}

bool IsFrameName(const QString& name) {
  static const QRegularExpression pattern(QStringLiteral("^[0-9]{4,}\\.pict$"));
  return pattern.match(name).hasMatch();
}

bool IsOwnFrameFile(const HeldFolder& folder, const QString& name) {
  struct stat st {};
  if (!IsFrameName(name) || !folder.StatEntry(name, &st) || !S_ISREG(st.st_mode)) return false;
  if (st.st_size == 0) return true;
  const int fd = folder.OpenFile(name);
  if (fd < 0) return false;
  // Judged again on the opened file: it may have changed since.
  char head[4] = {};
  size_t got = 0;
  struct stat opened {};
  const bool frame = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
                     Descriptor::ReadUpTo(fd, head, 4, &got) == 0 && got == 4 && std::memcmp(head, kMagic, 4) == 0;
  ::close(fd);
  return frame;
}

QImage Read(const HeldFolder& folder, const QString& name) {
  const int fd = folder.OpenFile(name);
  QByteArray bytes;
  if (fd < 0 || !readWhole(fd, bytes)) return QImage();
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
