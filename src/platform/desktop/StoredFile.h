#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

#include <sys/types.h>

class QFile;

// Reading and replacing the files the program keeps (preferences, index, theme data and pictures,
// crash log, shot files). Only a regular file is ever read, checked on the opened descriptor so that a FIFO,
// device or socket put in its place can neither block nor feed bytes without end, and never more
// than a bound chosen for the kind of file.
namespace StoredFile {
enum class Status {
  Ok,
  Missing,     // nothing at the path (a dangling link included)
  NotRegular,  // a folder, FIFO, device or socket, or a link to one
  TooLarge,    // longer than the bound
  Unreadable,  // no permission, or a read error
};

// Opens the file for reading when it is a regular file of at most maxBytes; file is then open at
// its start and owns the descriptor. why (when given) says what was wrong otherwise.
Status Open(const QString& path, qint64 maxBytes, QFile& file, QString* why = nullptr);
// The whole file, through Open.
Status Read(const QString& path, qint64 maxBytes, QByteArray& data, QString* why = nullptr);
// At most the last maxBytes of a regular file of any length, read in pieces; fileSize (when given)
// gets the file's whole length.
Status ReadTail(const QString& path, qint64 maxBytes, QByteArray& data, QString* why = nullptr,
                qint64* fileSize = nullptr);
// Writes bytes as the file at path: into a new file beside it, renamed over the name once whole,
// so a failed write leaves the old file as it was. A link at the name is replaced itself, never
// written through; a regular file's permissions are kept. why (when given) says what went wrong.
bool Replace(const QString& path, const QByteArray& bytes, QString* why = nullptr);
// True when name is one Replace gives the new file it writes for storedName:
// "<storedName>.vellicor-new-<random part>", the random part exactly as Replace spells it.
bool IsReplaceLeftover(const QString& name, const QString& storedName);
// A run killed while it replaced a stored file leaves the new file beside it for good. These
// remove, in folder, the leftovers of Replace for any of storedNames: only regular files (never a
// link, nor what it names, a folder or a special file) that belong to this user. The first lists
// the folder itself; the second looks only at entries, names in folder already listed. A failure
// (a folder that cannot be written) leaves the file. The names removed.
QStringList RemoveReplaceLeftovers(const QString& folder, const QStringList& storedNames);
QStringList RemoveReplaceLeftovers(const QString& folder, const QStringList& storedNames, const QStringList& entries);
// Creates a new, empty file beside path under the name Replace gives its new file for path's
// name, with mode (less the umask). Only ever a file of its own: whatever stands at a name (a file,
// folder or link) is left alone and another random part tried. The descriptor, open for writing,
// with the new file's path in made; -1 with errno set when none could be made.
int CreateBeside(const QString& path, mode_t mode, QByteArray* made);
// CreateBeside (and so Replace) takes the random part of its new names from source; an empty one
// restores the random generator. For tests.
void SetNewNameSource(std::function<quint64()> source);
// Copies a file that could not be read whole to "<path>.damaged-<yyyyMMdd-hhmmss>" (or that name
// with "-2", "-3", ... when taken) beside it. The copy's name, or empty when it could not be made.
QString KeepDamagedCopy(const QString& path);
}  // namespace StoredFile
