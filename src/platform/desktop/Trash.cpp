/*
 * Moves files into the home Trash under the user's data folder, making its folders when needed.
 * The named form claims the info entry first by creating it exclusively, then moves the file under
 * files/. If the move does not fully succeed, it removes that entry and any copy the move left.
 * The unnamed form numbers "base N.ext" until a name is free in both files/ and info/.
 */
#include "platform/desktop/Trash.h"

#include "platform/desktop/FileMove.h"

#include "platform/desktop/UserFolders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {
QString trashRoot() { return UserFolders::ApplicationData() + "/Trash"; }
QString infoPath(const QString& name) { return trashRoot() + "/info/" + name + ".trashinfo"; }

// Creates the info file exclusively, so two processes never claim one name.
bool writeInfo(const QString& name, const QString& original) {
  const QByteArray path = QFile::encodeName(infoPath(name));
  // O_EXCL makes an existing entry of that name a failure, so a claimed name is never overwritten.
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) return false;
  const QByteArray body = "[Trash Info]\nPath=" + QUrl::toPercentEncoding(original, "/") +
                          "\nDeletionDate=" +
                          QDateTime::currentDateTime().toString("yyyy-MM-ddThh:mm:ss").toLatin1() +
                          "\n";
  const bool ok = ::write(fd, body.constData(), body.size()) == body.size();
  ::close(fd);
  // A short write drops the partial entry again, so no malformed info file stays behind.
  if (!ok) ::unlink(path.constData());
  return ok;
}

}  // namespace

QString Trash::FilesFolder() { return trashRoot() + "/files"; }

bool Trash::Contains(const QString& name) {
  return QFileInfo::exists(FilesFolder() + "/" + name) || QFileInfo::exists(infoPath(name));
}

bool Trash::MoveToTrash(const QString& path, const QString& name) {
  const QFileInfo source(path);
  // A dangling link still counts: exists() follows the link, isSymLink() does not.
  if (!source.exists() && !source.isSymLink()) return false;
  QDir().mkpath(FilesFolder());
  QDir().mkpath(trashRoot() + "/info");
  if (QFileInfo::exists(FilesFolder() + "/" + name)) return false;
  if (!writeInfo(name, source.absoluteFilePath())) return false;
  const QString trashed = FilesFolder() + "/" + name;
  const FileMove::Outcome moved = FileMove::MoveFile(source.absoluteFilePath(), trashed);
  // A file still in its place was not deleted: the copy under the name claimed above goes again.
  if (moved == FileMove::Outcome::MovedOriginalLeft) QFile::remove(trashed);
  // Every outcome but Moved also drops the info entry, so no entry is left without its file.
  if (moved != FileMove::Outcome::Moved) {
    QFile::remove(infoPath(name));
    return false;
  }
  return true;
}

bool Trash::MoveToTrash(const QString& path) {
  const QFileInfo source(path);
  const QString base = source.completeBaseName();
  const QString suffix = source.suffix().isEmpty() ? QString() : "." + source.suffix();
  QString name = source.fileName();
  // Example: "a.tar.gz" taken gives "a.tar 2.gz", then "a.tar 3.gz", since completeBaseName keeps
  // all but the last suffix.
  for (int i = 2; Contains(name); ++i) name = QString("%1 %2%3").arg(base).arg(i).arg(suffix);
  return MoveToTrash(path, name);
}
