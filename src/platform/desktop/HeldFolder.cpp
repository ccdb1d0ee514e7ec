/*
 * Wraps one folder descriptor and does every file operation through the *at system calls relative
 * to it, so names resolve inside the folder that was opened rather than through its path. The
 * constructor opens the descriptor and keeps errno from a failed open. Every other method first
 * checks fd_ and, when no folder is open, returns false, -1 or an empty list. A move hands the
 * descriptor over and leaves the source at -1, so only one object ever closes it.
 */
#include "platform/desktop/HeldFolder.h"

#include <QFile>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

HeldFolder::HeldFolder(const QString& path, Links links) {
  // With Refused, O_NOFOLLOW makes open fail when the path's last part is a link, and O_DIRECTORY
  // rejects anything that is not a folder.
  const int follow = links == Links::Followed ? 0 : O_NOFOLLOW;
  fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | follow | O_CLOEXEC);
  openError_ = fd_ < 0 ? errno : 0;
}

HeldFolder::~HeldFolder() { close(); }

HeldFolder::HeldFolder(HeldFolder&& other) noexcept : fd_(other.fd_), openError_(other.openError_) {
  // Left at -1 so that the moved-from object's destructor closes nothing; its openError_ stays as
  // it was.
  other.fd_ = -1;
}

HeldFolder& HeldFolder::operator=(HeldFolder&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    openError_ = other.openError_;
    other.fd_ = -1;
  }
  return *this;
}

void HeldFolder::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool HeldFolder::IsPrivate() const {
  struct stat st {};
  return fd_ >= 0 && ::fstat(fd_, &st) == 0 && IsPrivate(st);
}

bool HeldFolder::IsPrivate(const struct stat& st) {
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool HeldFolder::IsAnotherUsers(const struct stat& st) { return st.st_uid != ::geteuid(); }

bool HeldFolder::MakePrivate() const { return fd_ >= 0 && ::fchmod(fd_, 0700) == 0; }

// The check is made at the folder itself ("." relative to fd_) with the effective ids, because of
// AT_EACCESS; making a file in it needs both write and search permission.
bool HeldFolder::IsWritable() const { return fd_ >= 0 && ::faccessat(fd_, ".", W_OK | X_OK, AT_EACCESS) == 0; }

bool HeldFolder::StatEntry(const QString& name, struct stat* st) const {
  if (fd_ < 0) {
    errno = EBADF;
    return false;
  }
  return ::fstatat(fd_, QFile::encodeName(name).constData(), st, AT_SYMLINK_NOFOLLOW) == 0;
}

int HeldFolder::CreateFile(const QString& name) const {
  if (fd_ < 0) {
    errno = EBADF;
    return -1;
  }
  return ::openat(fd_, QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  0600);
}

int HeldFolder::OpenFile(const QString& name) const {
  if (fd_ < 0) {
    errno = EBADF;
    return -1;
  }
  // O_NONBLOCK: a FIFO at the name would otherwise hold the open until someone writes to it.
  return ::openat(fd_, QFile::encodeName(name).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

bool HeldFolder::Remove(const QString& name) const {
  return fd_ >= 0 && ::unlinkat(fd_, QFile::encodeName(name).constData(), 0) == 0;
}

QStringList HeldFolder::Entries() const {
  QStringList names;
  if (fd_ < 0) return names;
  // A descriptor of its own: reading the folder moves its position, and closedir closes it.
  const int listing = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return names;
  DIR* dir = ::fdopendir(listing);
  if (!dir) {
    ::close(listing);
    return names;
  }
  while (const dirent* entry = ::readdir(dir)) {
    const QString name = QFile::decodeName(entry->d_name);
    if (name != QLatin1String(".") && name != QLatin1String("..")) names << name;
  }
  ::closedir(dir);
  return names;
}

bool HeldFolder::RemoveIfStillAt(const QString& path) const {
  struct stat held {};
  struct stat named {};
  const QByteArray local = QFile::encodeName(path);
  if (fd_ < 0 || ::fstat(fd_, &held) != 0 || ::lstat(local.constData(), &named) != 0) return false;
  // Device and inode must match the held descriptor's, so a folder put at the path after the open
  // is not removed; rmdir itself refuses a folder that is not empty.
  if (!S_ISDIR(named.st_mode) || named.st_dev != held.st_dev || named.st_ino != held.st_ino) return false;
  return ::rmdir(local.constData()) == 0;
}
