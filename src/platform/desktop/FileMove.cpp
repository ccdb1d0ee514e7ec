#include "platform/desktop/FileMove.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace FileMove {
bool MoveFile(const QString& from, const QString& to, QString* why) {
  const auto fail = [why](const QString& reason) {
    if (why) *why = reason;
    return false;
  };
  const auto errnoText = [](int error) { return QString::fromLocal8Bit(std::strerror(error)); };
  const QByteArray source = QFile::encodeName(from);
  const QByteArray target = QFile::encodeName(to);
  if (::rename(source.constData(), target.constData()) == 0) return true;
  // Read at once: the calls below set errno of their own.
  const int error = errno;
  // Only a regular file is copied: reading a FIFO or device would block or never end.
  if (error != EXDEV || !QFileInfo(from).isFile()) return fail(errnoText(error));
  // Copied under a name of its own first, so a copy that fails half-way never replaces to.
  const QString part = to + QStringLiteral(".part");
  QFile::remove(part);
  QFile original(from);
  if (!original.copy(part)) {
    const QString reason = original.errorString();
    QFile::remove(part);
    return fail(reason);
  }
  if (::rename(QFile::encodeName(part).constData(), target.constData()) != 0) {
    const int renameError = errno;
    QFile::remove(part);
    return fail(errnoText(renameError));
  }
  if (!QFile::remove(from)) {
    QFile::remove(to);
    return fail(QStringLiteral("the original could not be removed"));
  }
  return true;
}
}  // namespace FileMove
