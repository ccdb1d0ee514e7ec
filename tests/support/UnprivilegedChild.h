#pragma once
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>

#include <functional>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs a step in a child process that has dropped to the unprivileged user nobody (65534), for a
// step the file system must refuse, which it never does to root (CI runs as root). The step's
// exit code (0 to 99), kCouldNotDrop when the child could not give up root, -1 when it died.
// The step runs in a fork of a process that may hold threads: it should do little besides the
// file work it tests (no new threads, no plug-ins loaded).
namespace UnprivilegedChild {
constexpr int kNobody = 65534;
constexpr int kCouldNotDrop = 100;

inline int Run(const std::function<int()>& step) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0 || ::geteuid() != kNobody)
      ::_exit(kCouldNotDrop);
    ::_exit(step());
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Gives folder and every entry under it to uid (as owner and group), links themselves and not
// what they name: for a tree that must be another user's, or that a step run as uid must own.
// Only root can give it to another user; false when any entry could not be given.
inline bool GiveTree(const QString& folder, uid_t uid) {
  bool ok = ::lchown(QFile::encodeName(folder).constData(), uid, uid) == 0;
  QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) ok = ::lchown(QFile::encodeName(it.next()).constData(), uid, uid) == 0 && ok;
  return ok;
}
}  // namespace UnprivilegedChild
