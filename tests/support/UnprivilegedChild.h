#pragma once
#include <QByteArray>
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

// Gives up root for uid, in a child about to run a step or a program: false when it could not.
// Only async-signal-safe calls, so it may run between fork and exec.
inline bool DropTo(uid_t uid) {
  return ::setgroups(0, nullptr) == 0 && ::setgid(uid) == 0 && ::setuid(uid) == 0 && ::geteuid() == uid;
}

// For VellicorProcess::setChildSetup: the program runs as uid, whom the file system holds to its
// permission bits (the caller is root; its folders must be given to uid first). It ends at once,
// with status 126, when root cannot be given up.
inline std::function<void()> Dropping(uid_t uid) {
  return [uid] {
    if (!DropTo(uid)) ::_exit(126);
  };
}

// The step in a child process, as nobody when drop is set; its exit code, or -1.
inline int RunInChild(const std::function<int()>& step, bool drop) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (drop && !DropTo(kNobody)) ::_exit(kCouldNotDrop);
    ::_exit(step());
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

inline int Run(const std::function<int()>& step) { return RunInChild(step, true); }

// As Run, for a step whose caller may not be root: a user that is not root is held to the
// permission bits already, and the step runs as that user. What the step writes to the descriptor
// it is given (up to 64 KiB) comes back in told.
inline int RunAsOrdinaryUser(const std::function<int(int out)>& step, QByteArray* told) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  const int result = RunInChild(
      [&] {
        ::close(fds[0]);
        return step(fds[1]);
      },
      ::geteuid() == 0);
  ::close(fds[1]);
  told->clear();
  char buffer[4096];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) told->append(buffer, n);
  ::close(fds[0]);
  return result;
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
