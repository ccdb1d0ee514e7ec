#include "support/CpuLoad.h"

#include <csignal>
#include <ctime>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
long long nowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000LL + t.tv_nsec / 1000000;
}
}  // namespace

CpuLoad::CpuLoad(int children, int limitMs) {
  const long long end = nowMs() + limitMs;
  for (int i = 0; i < children; ++i) {
    const pid_t pid = fork();
    if (pid == 0) {
      // Only what is safe after a fork of a threaded program: the clock, and the exit.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      volatile unsigned long spin = 0;
      while (nowMs() < end)
        for (int n = 0; n < 100000; ++n) spin = spin + 1;
      _exit(0);
    }
    if (pid > 0) children_.append(pid);
  }
}

CpuLoad::~CpuLoad() {
  for (pid_t pid : children_) kill(pid, SIGKILL);
  for (pid_t pid : children_) waitpid(pid, nullptr, 0);
}
