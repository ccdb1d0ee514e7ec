#pragma once
#include <QByteArray>
#include <QString>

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
// Copies a file that could not be read whole to "<path>.damaged-<yyyyMMdd-hhmmss>" (or that name
// with "-2", "-3", ... when taken) beside it. The copy's name, or empty when it could not be made.
QString KeepDamagedCopy(const QString& path);
}  // namespace StoredFile
