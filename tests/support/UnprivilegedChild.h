#pragma once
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
}  // namespace UnprivilegedChild
