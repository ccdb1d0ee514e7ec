#pragma once
#include <QString>
#include <QStringList>

#include <sys/stat.h>

// A folder held open by its descriptor, never through a link. Files are made, read, judged and
// deleted relative to it, so once it is open a rename of its name, or something else put at
// that name, changes nothing for the files: they stay in the folder that was opened.
class HeldFolder {
public:
  // Whether a link at the folder's own path is followed to the folder it names.
  enum class Links { Refused, Followed };

  HeldFolder() = default;
  // Opens the folder at path; anything but a folder, and a link there unless links are followed,
  // is not opened.
  explicit HeldFolder(const QString& path, Links links = Links::Refused);
  ~HeldFolder();
  HeldFolder(HeldFolder&& other) noexcept;
  HeldFolder& operator=(HeldFolder&& other) noexcept;
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  // Why the folder could not be opened (an errno value); 0 when it is open.
  int OpenError() const { return openError_; }
  int Descriptor() const { return fd_; }

  // A folder of the effective user that neither its group nor others can write in.
  bool IsPrivate() const;
  // The same rule for what stat told of a folder not opened.
  static bool IsPrivate(const struct stat& st);
  // Whether what lstat told of an entry (a link itself, not what it names) belongs to another
  // user than the effective one: such an entry is neither used, replaced nor removed.
  static bool IsAnotherUsers(const struct stat& st);
  // Takes away every permission of group and others; false when that failed.
  bool MakePrivate() const;
  // True when the effective user may make files in it.
  bool IsWritable() const;

  // What name (a name in the folder, not a path) is, the link itself for a link; false, with
  // errno set, when there is nothing of that name.
  bool StatEntry(const QString& name, struct stat* st) const;
  // A new file of that name, mode 0600, open for writing; -1 (errno set) when the name is taken,
  // whatever by, a link included.
  int CreateFile(const QString& name) const;
  // The file of that name open for reading, never through a link and without waiting on a FIFO;
  // -1 (errno set) otherwise.
  int OpenFile(const QString& name) const;
  // Deletes the entry of that name (a file or link, not a folder).
  bool Remove(const QString& name) const;
  // The names in the folder, "." and ".." left out.
  QStringList Entries() const;
  // Removes the folder by its path when it is empty and the path still names this very folder;
  // something put at the path in its place is left alone.
  bool RemoveIfStillAt(const QString& path) const;

private:
  void close();

  int fd_ = -1;
  int openError_ = 0;
};
