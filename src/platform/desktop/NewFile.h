#pragma once
#include <QByteArray>
#include <QString>

// Files written where nothing may be replaced (batch exports, a save to a name nobody confirmed):
// they are only ever created, never opened through a link, so a link at the name, dangling or
// not, stops the write instead of sending it wherever the link points.
namespace NewFile {
// True when anything is at the path: a file, folder, special file or link, dangling or not.
bool Taken(const QString& path);
// Creates the file, which must not be there yet, holding bytes. A failed write removes the file
// it created. why (when given) says what went wrong.
bool Write(const QString& path, const QByteArray& bytes, QString* why = nullptr);
}  // namespace NewFile
