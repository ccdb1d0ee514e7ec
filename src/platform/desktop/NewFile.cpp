#include "platform/desktop/NewFile.h"

#include "platform/desktop/Descriptor.h"

#include <QFile>

#include <cerrno>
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
                             : Descriptor::ErrorText(error);
    return false;
  }
  // The reason is read at the failing call: closing and removing the file set errors of their own.
  const auto fail = [&](int error, bool open) {
    if (open) ::close(fd);
    ::unlink(name.constData());
    if (why) *why = Descriptor::ErrorText(error);
    return false;
  };
  if (const int error = Descriptor::WriteAll(fd, bytes.constData(), size_t(bytes.size()))) return fail(error, true);
  // A network disk or a failing one may report a lost write only here: until both succeed the
  // file is not known to be whole, and a cut-off file must not stay under the name.
  if (::fsync(fd) != 0) return fail(errno, true);
  // The descriptor is gone whether or not close succeeds.
  if (::close(fd) != 0) return fail(errno, false);
  return true;
}
}  // namespace NewFile
