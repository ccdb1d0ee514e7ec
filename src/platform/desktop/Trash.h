#pragma once
#include <QString>

// The home Trash in the freedesktop.org layout: files/ plus info/NAME.trashinfo.
class Trash {
public:
  // The folder that holds the trashed files themselves ($XDG_DATA_HOME/Trash/files).
  static QString FilesFolder();
  // True when an item of that name is in the Trash (a file or its info entry).
  static bool Contains(const QString& name);
  // Moves path into the Trash under the given name, writing its .trashinfo first.
  // Returns false and leaves the file where it was when the move fails.
  static bool MoveToTrash(const QString& path, const QString& name);
  // Moves path into the Trash under its own name, or the first free "name N.ext".
  static bool MoveToTrash(const QString& path);
};
