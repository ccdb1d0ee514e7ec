#include "platform/desktop/NewFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace NewFile {
bool Taken(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

bool Write(const QString& path, const QByteArray& bytes, QString* why) {
  const QByteArray name = QFile::encodeName(path);
  // O_EXCL also refuses a link at the name, even one pointing nowhere.
  const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int error = errno;
    if (why)
      *why = error == EEXIST ? QStringLiteral("a file or link of that name is there already")
                             : QString::fromLocal8Bit(std::strerror(error));
    return false;
  }
  QFile file;
  // Unbuffered: a write that fails says why at once, not later in a flush that loses the reason.
  bool written = file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle);
  if (!written) ::close(fd);
  // A disk that fills up takes part of a write without an error; the next write says why.
  qint64 done = 0;
  while (written && done < bytes.size()) {
    const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
    if (n <= 0) break;
    done += n;
  }
  written = written && done == bytes.size() && file.flush();
  if (!written && why) *why = file.errorString();
  file.close();
  if (!written) ::unlink(name.constData());
  return written;
}
}  // namespace NewFile
