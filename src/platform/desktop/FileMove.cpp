#include "platform/desktop/FileMove.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>

namespace FileMove {
bool MoveFile(const QString& from, const QString& to) {
  const QByteArray source = QFile::encodeName(from);
  const QByteArray target = QFile::encodeName(to);
  if (::rename(source.constData(), target.constData()) == 0) return true;
  // Only a regular file is copied: reading a FIFO or device would block or never end.
  if (errno != EXDEV || !QFileInfo(from).isFile()) return false;
  // Copied under a name of its own first, so a copy that fails half-way never replaces to.
  const QString part = to + QStringLiteral(".part");
  QFile::remove(part);
  if (!QFile::copy(from, part)) {
    QFile::remove(part);
    return false;
  }
  if (::rename(QFile::encodeName(part).constData(), target.constData()) != 0) {
    QFile::remove(part);
    return false;
  }
  if (!QFile::remove(from)) {
    QFile::remove(to);
    return false;
  }
  return true;
}
}  // namespace FileMove
