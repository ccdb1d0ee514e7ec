#include "platform/desktop/StoredFile.h"

#include "platform/desktop/Descriptor.h"

#include "platform/Clock.h"
#include "platform/desktop/FreeFileName.h"
#include "platform/desktop/HeldFolder.h"

#include <QDateTime>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace StoredFile {
namespace {
Status fail(Status status, const QString& text, QString* why) {
  if (why) *why = text;
  return status;
}

// Files are read in pieces of at most this much.
constexpr qint64 kPieceBytes = 1 << 20;

using Descriptor::ErrorText;

std::function<quint64()> newNameSource;

const QLatin1String kNewInfix(".vellicor-new-");

// The name of Replace's new file for storedName: the random part is the value in base 36.
QString newName(const QString& storedName, quint64 value) {
  return storedName + kNewInfix + QString::number(value, 36);
}

// Removes the leftovers among names from the folder: only regular files of this user. Looked at
// as they stand (a link is not followed), and unlinkat never follows one either, so a link put at
// the name in between is what goes, not what it names.
QStringList removeLeftovers(const HeldFolder& folder, const QStringList& names) {
  QStringList removed;
  const uid_t user = ::geteuid();
  for (const QString& name : names) {
    struct stat st {};
    if (!folder.StatEntry(name, &st) || !S_ISREG(st.st_mode) || st.st_uid != user) continue;
    if (folder.Remove(name)) removed << name;
  }
  return removed;
}

// The names among entries that Replace gives the new files of storedNames.
QStringList leftoversAmong(const QStringList& entries, const QStringList& storedNames) {
  QStringList leftovers;
  for (const QString& name : entries)
    if (std::any_of(storedNames.begin(), storedNames.end(),
                    [&](const QString& stored) { return StoredFile::IsReplaceLeftover(name, stored); }))
      leftovers << name;
  return leftovers;
}

// The program's own folders may be reached through a link (a configuration folder kept
// elsewhere): that is the user's choice, and followed.
HeldFolder ownFolder(const QString& folder) { return HeldFolder(folder, HeldFolder::Links::Followed); }
}  // namespace

Status Open(const QString& path, qint64 maxBytes, QFile& file, QString* why) {
  const QByteArray name = QFile::encodeName(path);
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer for good.
  const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) return fail(Status::Missing, QStringLiteral("no such file"), why);
    return fail(error == ENXIO ? Status::NotRegular : Status::Unreadable, ErrorText(error), why);
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int error = errno;
    ::close(fd);
    return fail(Status::Unreadable, ErrorText(error), why);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail(Status::NotRegular, QStringLiteral("not a regular file"), why);
  }
  if (maxBytes >= 0 && st.st_size > maxBytes) {
    ::close(fd);
    return fail(Status::TooLarge, QStringLiteral("%1 bytes, more than the %2 such a file may hold").arg(st.st_size).arg(maxBytes), why);
  }
  // Regular files never block; the flag goes so reads behave as usual.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return fail(Status::Unreadable, file.errorString(), why);
  }
  return Status::Ok;
}

Status Read(const QString& path, qint64 maxBytes, QByteArray& data, QString* why) {
  data.clear();
  QFile file;
  const Status opened = Open(path, maxBytes, file, why);
  if (opened != Status::Ok) return opened;
  // In pieces, not read(maxBytes): that would set aside the whole bound for every small file.
  // One byte more than allowed tells a file that grew since it was opened.
  data.reserve(qsizetype(file.size()));
  while (data.size() <= maxBytes) {
    // Pieces fit what is left of the file, so a small file costs a small buffer.
    const qint64 left = qMax<qint64>(file.size() - data.size(), 0) + 1;
    const QByteArray piece = file.read(qMin<qint64>(qMin<qint64>(kPieceBytes, left), maxBytes + 1 - data.size()));
    if (file.error() != QFileDevice::NoError) {
      data.clear();
      return fail(Status::Unreadable, file.errorString(), why);
    }
    if (piece.isEmpty()) break;
    data += piece;
  }
  if (data.size() > maxBytes) {
    data.clear();
    return fail(Status::TooLarge, QStringLiteral("it grew beyond %1 bytes while read").arg(maxBytes), why);
  }
  return Status::Ok;
}

Status ReadTail(const QString& path, qint64 maxBytes, QByteArray& data, QString* why, qint64* fileSize) {
  data.clear();
  QFile file;
  const Status opened = Open(path, -1, file, why);
  if (opened != Status::Ok) return opened;
  const qint64 size = file.size();
  if (fileSize) *fileSize = size;
  if (size > maxBytes && !file.seek(size - maxBytes)) return fail(Status::Unreadable, file.errorString(), why);
  // Into one buffer of the length wanted, piece by piece: a large tail is never held twice.
  const qint64 wanted = qMin(size, maxBytes);
  data.resize(qsizetype(wanted));
  qint64 got = 0;
  while (got < wanted) {
    const qint64 n = file.read(data.data() + got, qMin<qint64>(kPieceBytes, wanted - got));
    if (n <= 0) break;
    got += n;
  }
  if (file.error() != QFileDevice::NoError) {
    data.clear();
    return fail(Status::Unreadable, file.errorString(), why);
  }
  // A file that shrank while read gives what it had.
  data.truncate(qsizetype(got));
  return Status::Ok;
}

bool Replace(const QString& path, const QByteArray& bytes, QString* why) {
  const QByteArray name = QFile::encodeName(path);
  // The mode of the file replaced; a new one (or one in a link's place) gets the usual 0666
  // less the umask from open.
  struct stat old {};
  const bool keepMode = ::lstat(name.constData(), &old) == 0 && S_ISREG(old.st_mode);
  QByteArray temp;
  const int fd = CreateBeside(path, 0666, &temp);
  if (fd < 0) {
    if (why) *why = ErrorText(errno);
    return false;
  }
  const auto failed = [&](int error) {
    ::close(fd);
    ::unlink(temp.constData());
    if (why) *why = ErrorText(error);
    return false;
  };
  if (keepMode && ::fchmod(fd, old.st_mode & 07777) != 0) return failed(errno);
  if (const int error = Descriptor::WriteAll(fd, bytes.constData(), size_t(bytes.size()))) return failed(error);
  // On disk before the rename, so a crash never leaves an empty file at the name.
  if (::fsync(fd) != 0) return failed(errno);
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temp.constData());
    if (why) *why = ErrorText(error);
    return false;
  }
  // rename replaces whatever is at the name, a link included, and never follows it.
  if (::rename(temp.constData(), name.constData()) != 0) {
    const int error = errno;
    ::unlink(temp.constData());
    if (why) *why = ErrorText(error);
    return false;
  }
  return true;
}

int CreateBeside(const QString& path, mode_t mode, QByteArray* made) {
  const QFileInfo target(path);
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 16; ++attempt) {
    const quint64 random = newNameSource ? newNameSource() : QRandomGenerator::global()->generate64();
    *made = QFile::encodeName(target.dir().filePath(newName(target.fileName(), random)));
    // Named after the file, so its folder knows it as the file's own. O_EXCL: always a new
    // file of ours, never something planted at its name.
    fd = ::open(made->constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) break;
  }
  return fd;
}

bool IsReplaceLeftover(const QString& name, const QString& storedName) {
  const QString start = storedName + kNewInfix;
  if (storedName.isEmpty() || !name.startsWith(start)) return false;
  // Spelled back from its value, so only what Replace writes matches: no capitals, leading
  // zeros, signs or blanks, nothing beyond 64 bits.
  bool ok = false;
  const quint64 value = name.mid(start.size()).toULongLong(&ok, 36);
  return ok && newName(storedName, value) == name;
}

QStringList RemoveReplaceLeftovers(const QString& folder, const QStringList& storedNames) {
  const HeldFolder held = ownFolder(folder);
  return removeLeftovers(held, leftoversAmong(held.Entries(), storedNames));
}

QStringList RemoveReplaceLeftovers(const QString& folder, const QStringList& storedNames, const QStringList& entries) {
  const QStringList leftovers = leftoversAmong(entries, storedNames);
  // Nearly always none: the folder is then not opened at all.
  return leftovers.isEmpty() ? QStringList() : removeLeftovers(ownFolder(folder), leftovers);
}

void SetNewNameSource(std::function<quint64()> source) { newNameSource = std::move(source); }

QString KeepDamagedCopy(const QString& path) {
  const QString stamp =
      QDateTime::fromSecsSinceEpoch(Clock::Current().Seconds()).toString(QStringLiteral("yyyyMMdd-hhmmss"));
  const QString base = path + QStringLiteral(".damaged-") + stamp;
  const QString keep = FreeFileName([&](int n) { return n == 0 ? base : base + QStringLiteral("-%1").arg(n + 1); });
  QFile source;
  if (Open(path, -1, source) != Status::Ok) return QString();
  QFile target(keep);
  if (!target.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return QString();
  // In pieces: a damaged file may be large.
  while (!source.atEnd()) {
    const QByteArray piece = source.read(qMin<qint64>(kPieceBytes, qMax<qint64>(source.size() - source.pos(), 1)));
    if (source.error() != QFileDevice::NoError || target.write(piece) != piece.size()) {
      target.close();
      target.remove();
      return QString();
    }
  }
  if (!target.flush()) {
    target.close();
    target.remove();
    return QString();
  }
  return keep;
}
}  // namespace StoredFile
