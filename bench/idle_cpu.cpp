// What the program costs while it waits for a hot key: the built program on a private
// 1920 x 1080 Xvfb with temporary folders and no welcome window; after it has settled, its CPU
// time (user + system, from /proc/<pid>/stat) over a span, as a share of one core.
//
//   idle_cpu [seconds [program]]     (default 60 s, the program built with the benchmark)
#include "shell/VectorStorage.h"
#include "support/TempXdg.h"
#include "support/VellicorProcess.h"
#include "support/XvfbServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {
// utime + stime of a process, in clock ticks; -1 when it cannot be read.
long long CpuTicks(qint64 pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The command name may hold blanks and parentheses; the fields start after the last ')'.
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  long long utime = 0, stime = 0;
  // Field 3 (state) is the first here; utime and stime are fields 14 and 15.
  for (int n = 3; n <= 15 && fields >> field; ++n) {
    if (n == 14) utime = std::atoll(field.c_str());
    if (n == 15) stime = std::atoll(field.c_str());
  }
  return utime + stime;
}

// Sleeps without a busy loop, handling this process's events now and then.
void Wait(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(std::min<qint64>(200, std::max<qint64>(1, ms - timer.elapsed())));
  }
}
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const double seconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 60.0;

  XvfbServer server(1920, 1080);
  if (!server.ok()) {
    std::fprintf(stderr, "Xvfb did not start\n");
    return 1;
  }
  TempXdg xdg;
  {
    VectorStorage prefs;
    prefs.Append(QByteArray("ShowSplash"));
    prefs.Append(QByteArray("False"));
    QFile out(xdg.config() + "/Vellicor Prefs");
    if (!out.open(QIODevice::WriteOnly) || out.write(prefs.GetVString()) < 0) {
      std::fprintf(stderr, "could not write the preferences\n");
      return 1;
    }
  }

  QProcess program;
  program.setProcessEnvironment(xdg.environment(server.display()));
  program.setProgram(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(VELLICOR_BINARY));
  program.start();
  if (!program.waitForStarted(10000)) {
    std::fprintf(stderr, "the program did not start\n");
    return 1;
  }
  const auto running = [&] { return program.state() != QProcess::NotRunning; };
  // Start-up is over once the image cache folder exists; then give it time to go quiet.
  const QString cache = xdg.supportFolder() + "/Image Cache";
  if (!VellicorProcess::waitFor([&] { return QFileInfo::exists(cache) || !running(); }, 20000) || !running()) {
    std::fprintf(stderr, "the program did not come up: %s\n", program.readAllStandardError().constData());
    return 1;
  }
  Wait(3000);

  const qint64 pid = program.processId();
  const long long startTicks = CpuTicks(pid);
  QElapsedTimer wall;
  wall.start();
  Wait(int(seconds * 1000));
  const long long endTicks = CpuTicks(pid);
  const double wallSeconds = wall.nsecsElapsed() / 1e9;
  if (startTicks < 0 || endTicks < 0 || !running()) {
    std::fprintf(stderr, "the program ended while measured\n");
    return 1;
  }

  const double hz = double(sysconf(_SC_CLK_TCK));
  const double cpuSeconds = double(endTicks - startTicks) / hz;
  const double percent = 100.0 * cpuSeconds / wallSeconds;
  std::printf("idle program on a 1920x1080 Xvfb: %.3f s CPU (user + system) in %.1f s = %.3f %% of one core "
              "(tick %.0f ms)\n",
              cpuSeconds, wallSeconds, percent, 1000.0 / hz);
  std::printf("goal: at most 0.5 %% -> %s\n", percent <= 0.5 ? "met" : "MISSED");
  program.terminate();
  if (!program.waitForFinished(10000)) program.kill();
  program.waitForFinished(5000);
  return 0;
}
