#pragma once
#include <QList>

#include <sys/types.h>

// Keeps the machine busy while it lives, as other programs on a loaded machine do: a few child
// processes that spin, each ending by itself after limitMs (or with the test program) should the
// test stop before it lets them go.
class CpuLoad {
public:
  explicit CpuLoad(int children, int limitMs = 60000);
  ~CpuLoad();
  CpuLoad(const CpuLoad&) = delete;
  CpuLoad& operator=(const CpuLoad&) = delete;

private:
  QList<pid_t> children_;
};
