#include "platform/desktop/ReplacedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ReplacedFile {
bool Write(const QString& path, const QByteArray& bytes, QString* why) {
  const auto fail = [why](int error) {
    if (why) *why = QString::fromLocal8Bit(std::strerror(error));
    return false;
  };
  const QByteArray name = QFile::encodeName(path);
  // The new file keeps the permissions of the one it replaces.
  struct stat old {};
  const bool keepMode = ::lstat(name.constData(), &old) == 0 && S_ISREG(old.st_mode);

  const QDir folder = QFileInfo(path).dir();
  QByteArray partial;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 16; ++attempt) {
    partial = QFile::encodeName(folder.filePath(
        QStringLiteral(".vellicor-partial-") + QString::number(QRandomGenerator::global()->generate64(), 36)));
    fd = ::open(partial.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return fail(errno);
  const auto abandon = [&](int error, bool open) {
    if (open) ::close(fd);
    ::unlink(partial.constData());
    return fail(error);
  };
  if (keepMode && ::fchmod(fd, old.st_mode & 0777) != 0) return abandon(errno, true);

  const char* p = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, size_t(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return abandon(n < 0 ? errno : ENOSPC, true);
    p += n;
    left -= n;
  }
  // A file system may report a failed write only here (a network disk, a disk that failed):
  // until both succeed the bytes may not be on the disk, and the old file must stay.
  if (::fsync(fd) != 0) return abandon(errno, true);
  // The descriptor is gone whether or not close succeeds.
  if (::close(fd) != 0) return abandon(errno, false);
  if (::rename(partial.constData(), name.constData()) != 0) return abandon(errno, false);
  return true;
}
}  // namespace ReplacedFile
