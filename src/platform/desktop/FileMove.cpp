#include "platform/desktop/FileMove.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString errnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Copies the file at source into a new file at copy: 0, or the system's reason (errno) read at
// the call that failed. A failed copy removes what it made.
int CopyInto(const QByteArray& source, const QByteArray& copy) {
  const int in = ::open(source.constData(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (in < 0) return errno;
  struct stat st {};
  if (::fstat(in, &st) != 0) {
    const int error = errno;
    ::close(in);
    return error;
  }
  // Left by an earlier copy that was cut off.
  ::unlink(copy.constData());
  // O_EXCL also refuses a link at the name.
  int out = ::open(copy.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0600);
  if (out < 0) {
    const int error = errno;
    ::close(in);
    return error;
  }
  // Closing and removing set errors of their own: the reason is passed in as read.
  const auto fail = [&](int error) {
    ::close(in);
    if (out >= 0) ::close(out);
    ::unlink(copy.constData());
    return error;
  };
  // The moved file keeps its permissions, as a rename would. Some file systems keep none: not a
  // reason to fail the move.
  ::fchmod(out, st.st_mode & 0777);
  std::vector<char> buffer(1 << 20);
  for (;;) {
    const ssize_t got = ::read(in, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return fail(errno);
    if (got == 0) break;
    const char* p = buffer.data();
    ssize_t left = got;
    // A disk that fills up takes part of a write without an error; the next write says why.
    while (left > 0) {
      const ssize_t n = ::write(out, p, size_t(left));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return fail(n < 0 ? errno : ENOSPC);
      p += n;
      left -= n;
    }
  }
  // A network disk or a failing one may report a lost write only here.
  if (::fsync(out) != 0) return fail(errno);
  // The descriptor is gone whether or not close succeeds.
  const int closed = ::close(out);
  out = -1;
  if (closed != 0) return fail(errno);
  ::close(in);
  return 0;
}
}  // namespace

namespace FileMove {
bool MoveFile(const QString& from, const QString& to, QString* why) {
  const auto fail = [why](const QString& reason) {
    if (why) *why = reason;
    return false;
  };
  const QByteArray source = QFile::encodeName(from);
  const QByteArray target = QFile::encodeName(to);
  if (::rename(source.constData(), target.constData()) == 0) return true;
  // Read at once: the calls below set errno of their own.
  const int error = errno;
  // Only a regular file is copied: reading a FIFO or device would block or never end.
  if (error != EXDEV || !QFileInfo(from).isFile()) return fail(errnoText(error));
  // Copied under a name of its own first, so a copy that fails half-way never replaces to.
  const QByteArray part = QFile::encodeName(to + QStringLiteral(".part"));
  if (const int copyError = CopyInto(source, part)) return fail(errnoText(copyError));
  if (::rename(part.constData(), target.constData()) != 0) {
    const int renameError = errno;
    ::unlink(part.constData());
    return fail(errnoText(renameError));
  }
  if (::unlink(source.constData()) != 0) {
    const int removeError = errno;
    ::unlink(target.constData());
    return fail(QStringLiteral("the original could not be removed: ") + errnoText(removeError));
  }
  return true;
}
}  // namespace FileMove
