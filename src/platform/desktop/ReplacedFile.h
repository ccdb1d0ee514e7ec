#pragma once
#include <QByteArray>
#include <QString>

// Files written over what is at their name, once the user chose to replace it. The bytes go to a
// new file beside it and reach the disk before that file is renamed over the old one: a write cut
// short, a sync or close that fails or a rename that is refused leaves the old file as it was and
// is reported. A link at the name is replaced itself, never written through.
namespace ReplacedFile {
// Writes bytes to path, replacing what is there. why (when given) says what went wrong.
bool Write(const QString& path, const QByteArray& bytes, QString* why = nullptr);
}  // namespace ReplacedFile
