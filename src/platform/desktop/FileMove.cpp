#include "platform/desktop/FileMove.h"

#include "platform/desktop/Descriptor.h"
#include "platform/desktop/StoredFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
using Descriptor::ErrorText;

// Copies the file at source into a new file of its own beside target (named as StoredFile
// names the new files it writes, so a copy cut off by a kill shows whose it is): 0 with the
// copy's path in copy, or the system's reason (errno) read at the call that failed. Whatever
// stands beside target is left alone; a failed copy removes only the file it made.
int CopyBeside(const QByteArray& source, const QString& target, QByteArray* copy) {
  const int in = ::open(source.constData(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (in < 0) return errno;
  struct stat st {};
  if (::fstat(in, &st) != 0) {
    const int error = errno;
    ::close(in);
    return error;
  }
  int out = StoredFile::CreateBeside(target, 0600, copy);
  if (out < 0) {
    const int error = errno;
    ::close(in);
    return error;
  }
  // Closing and removing set errors of their own: the reason is passed in as read.
  const auto fail = [&](int error) {
    ::close(in);
    if (out >= 0) ::close(out);
    ::unlink(copy->constData());
    return error;
  };
  // The moved file keeps its permissions, as a rename would. Some file systems keep none: not a
  // reason to fail the move.
  ::fchmod(out, st.st_mode & 0777);
  std::vector<char> buffer(1 << 20);
  for (;;) {
    size_t got = 0;
    if (const int error = Descriptor::ReadUpTo(in, buffer.data(), buffer.size(), &got)) return fail(error);
    if (got == 0) break;
    if (const int error = Descriptor::WriteAll(out, buffer.data(), got)) return fail(error);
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
Outcome MoveFile(const QString& from, const QString& to, QString* why) {
  const auto fail = [why](const QString& reason) {
    if (why) *why = reason;
    return Outcome::Failed;
  };
  const QByteArray source = QFile::encodeName(from);
  const QByteArray target = QFile::encodeName(to);
  if (::rename(source.constData(), target.constData()) == 0) return Outcome::Moved;
  // Read at once: the calls below set errno of their own.
  const int error = errno;
  // Only a regular file is copied: reading a FIFO or device would block or never end.
  if (error != EXDEV || !QFileInfo(from).isFile()) return fail(ErrorText(error));
  // Copied under a name of its own first, so a copy that fails half-way never replaces to.
  QByteArray copy;
  if (const int copyError = CopyBeside(source, to, &copy)) return fail(ErrorText(copyError));
  if (::rename(copy.constData(), target.constData()) != 0) {
    const int renameError = errno;
    ::unlink(copy.constData());
    return fail(ErrorText(renameError));
  }
  // The copy has replaced what stood at to: taking it away now would lose both, so it stays
  // whatever becomes of from.
  if (::unlink(source.constData()) != 0) {
    if (why) *why = QStringLiteral("the original could not be removed: ") + ErrorText(errno);
    return Outcome::MovedOriginalLeft;
  }
  return Outcome::Moved;
}
}  // namespace FileMove
