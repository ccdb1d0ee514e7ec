#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/stat.h>

// Files as tests plant and read them.
namespace FileBytes {
// The whole file; empty when it cannot be read.
inline QByteArray Read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes the file whole; false when it could not be.
inline bool Write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// True when anything stands at the path, a dangling link included.
inline bool Exists(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}
}  // namespace FileBytes
