// What the user waits for after pressing the full-screen key: the built program runs on its own
// Xvfb showing text and a photo, F7 is pressed through XTest, and the clock stops when the index
// "picdata.txt" is rewritten with the new shot (inotify on the cache folder). When scrot is
// installed it runs between the presses, on the same screen, as the yardstick (a whole process,
// start to exit). Then the program's resident memory after many shots, with the browser closed
// and with it open on every new shot.
//
//   key_to_file [presses] [shots for memory]     (defaults 20 and 300; 0 shots skips memory)
#include "ScreenPicture.h"

#include "shell/VectorStorage.h"
#include "support/TempXdg.h"
#include "support/VellicorProcess.h"
#include "support/XTestDriver.h"
#include "support/XvfbServer.h"

#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

// Xlib last: its macros clash with Qt names.
#include "RootPicture.h"

namespace {
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writePrefs(const TempXdg& xdg, bool browser) {
  VectorStorage prefs;
  const char* pairs[][2] = {{"ShowSplash", "False"}, {"PPFunction", browser ? "1" : "0"}};
  for (const auto& pair : pairs) {
    prefs.Append(QByteArray(pair[0]));
    prefs.Append(QByteArray(pair[1]));
  }
  QDir().mkpath(xdg.config());
  QFile out(xdg.config() + "/Vellicor Prefs");
  if (out.open(QIODevice::WriteOnly)) out.write(prefs.GetVString());
}

// Waits on inotify until the index holds something other than before; false after timeoutMs.
bool waitForIndexChange(int fd, const QString& index, const QByteArray& before, int timeoutMs) {
  const double until = bench::NowMs() + timeoutMs;
  alignas(inotify_event) char buffer[4096];
  while (bench::NowMs() < until) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, int(until - bench::NowMs()) + 1) <= 0) continue;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    bool touched = false;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event->len && QByteArray(event->name) == "picdata.txt") touched = true;
      at += ssize_t(sizeof(inotify_event) + event->len);
    }
    if (touched && readFile(index) != before) return true;
  }
  return false;
}

// One program run on a w x h screen.
class Run {
public:
  Run(int w, int h, bool browser) : server(w, h) {
    if (!server.ok()) return;
    writePrefs(xdg, browser);
    display = XOpenDisplay(server.display().toLatin1().constData());
    if (!display || !bench::PaintRoot(display, bench::ScreenPicture().scaled(w, h))) return;
    input = std::make_unique<XTestDriver>(server.display());
    program = std::make_unique<VellicorProcess>(xdg, server.display());
    if (!program->start()) return;
    cache = xdg.supportFolder() + "/Image Cache";
    index = cache + "/picdata.txt";
    // The program is ready once a press is answered; the first also pays for thread start-up.
    for (int i = 0; i < 40 && readFile(index).isEmpty(); ++i) {
      input->tap("F7");
      VellicorProcess::waitFor([&] { return !readFile(index).isEmpty(); }, 500);
    }
    if (readFile(index).isEmpty()) return;
    // A later readiness tap may still be shooting: its key latch would swallow the first measured
    // press. Wait until the index has stayed unchanged a while, as a hand would between presses.
    for (QByteArray last = readFile(index);;) {
      QThread::msleep(300);
      const QByteArray now = readFile(index);
      if (now == last) break;
      last = now;
    }
    inotifyFd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ready = inotifyFd >= 0 && inotify_add_watch(inotifyFd, QFile::encodeName(cache).constData(),
                                                IN_CLOSE_WRITE | IN_MOVED_TO) >= 0;
  }
  ~Run() {
    if (program) program->terminate();
    if (inotifyFd >= 0) close(inotifyFd);
    if (display) XCloseDisplay(display);
  }

  // Milliseconds from the key going down to the index listing the new shot; negative on failure.
  double Press() {
    const QByteArray before = readFile(index);
    char drain[4096];
    while (read(inotifyFd, drain, sizeof drain) > 0) {
    }
    input->keyDown("F7");
    const double t0 = bench::NowMs();
    const bool listed = waitForIndexChange(inotifyFd, index, before, 5000);
    const double ms = bench::NowMs() - t0;
    input->keyUp("F7");
    // As between two presses by hand: the key is seen up before the next press.
    QThread::msleep(120);
    return listed ? ms : -1;
  }

  double ResidentMb() const { return bench::ResidentMb("VmRSS:", std::to_string(program->pid())); }
  QString NewestShot() const {
    const QStringList files = QDir(cache).entryList({"*.pict*"}, QDir::Files, QDir::Time);
    return files.isEmpty() ? QString() : cache + "/" + files.first();
  }

  XvfbServer server;
  TempXdg xdg;
  Display* display = nullptr;
  std::unique_ptr<XTestDriver> input;
  std::unique_ptr<VellicorProcess> program;
  QString cache, index;
  int inotifyFd = -1;
  bool ready = false;
};

void printRow(const char* name, const std::vector<double>& ms) {
  std::printf("  %-26s min %7.1f  median %7.1f  max %7.1f ms\n", name, bench::Percentile(ms, 0),
              bench::Percentile(ms, 50), bench::Percentile(ms, 100));
}

}  // namespace

int main(int argc, char** argv) {
  const int presses = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  const int memoryShots = argc > 2 ? std::max(0, std::atoi(argv[2])) : 300;
  // The screen's picture is drawn here with fonts; the program under test gets its own display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QString scrot = QStandardPaths::findExecutable(QStringLiteral("scrot"));
  if (scrot.isEmpty()) std::printf("scrot is not installed: no yardstick\n");
  std::printf("load average at start: %.2f\n", bench::LoadAverage());

  for (const QSize size : {QSize(1920, 1080), QSize(3840, 2160)}) {
    Run run(size.width(), size.height(), false);
    if (!run.ready) {
      std::fprintf(stderr, "the program did not answer F7 at %dx%d\n", size.width(), size.height());
      return 1;
    }
    const QString scrotFile = run.xdg.root() + "/scrot.png";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), run.server.display());
    std::vector<double> ours, theirs;
    int missed = 0;
    for (int i = 0; i < presses; ++i) {
      const double ms = run.Press();
      if (ms < 0) {
        if (!run.program->running()) {
          std::fprintf(stderr, "the program ended:\n%s\n", run.program->stderrText().constData());
          return 1;
        }
        // Counted and shown, not timed: a missed press is a fault to see, not a figure.
        ++missed;
        continue;
      }
      ours.push_back(ms);
      if (scrot.isEmpty()) continue;
      QProcess yardstick;
      yardstick.setProcessEnvironment(env);
      const double t0 = bench::NowMs();
      yardstick.start(scrot, {QStringLiteral("--overwrite"), scrotFile});
      if (!yardstick.waitForFinished(10000) || yardstick.exitCode() != 0) {
        std::fprintf(stderr, "scrot failed: %s\n", yardstick.readAllStandardError().constData());
        return 1;
      }
      theirs.push_back(bench::NowMs() - t0);
    }
    std::printf("%dx%d, %d presses, F7 down (XTest) to the new shot listed in picdata.txt:\n", size.width(),
                size.height(), presses);
    printRow("Vellicor", ours);
    if (missed) std::printf("  PRESSES NOT LISTED within 5 s: %d\n", missed);
    if (!theirs.empty()) {
      printRow("scrot (whole process)", theirs);
      const double ourSize = QFileInfo(run.NewestShot()).size(), theirSize = QFileInfo(scrotFile).size();
      std::printf("  median ratio %.2f; file %.0f KB against scrot's %.0f KB (%+.1f %%)\n",
                  bench::Percentile(ours, 50) / bench::Percentile(theirs, 50), ourSize / 1024, theirSize / 1024,
                  100 * (ourSize - theirSize) / theirSize);
    }
    std::printf("  resident memory after the presses: %.0f MB; load average %.2f\n", run.ResidentMb(), bench::LoadAverage());
  }

  if (memoryShots > 0) {
    for (bool browser : {false, true}) {
      Run run(1920, 1080, browser);
      if (!run.ready) {
        std::fprintf(stderr, "memory run: the program did not answer F7 (browser %s):\n%s\n", browser ? "on" : "off",
                     run.program ? run.program->stderrText().constData() : "");
        return 1;
      }
      const double start = run.ResidentMb();
      int missed = 0;
      for (int i = 0; i < memoryShots; ++i)
        if (run.Press() < 0) {
          if (!run.program->running()) {
            std::fprintf(stderr, "memory run: the program ended:\n%s\n", run.program->stderrText().constData());
            return 1;
          }
          ++missed;
        }
      if (missed) std::printf("memory run: PRESSES NOT LISTED within 5 s: %d\n", missed);
      std::printf("resident memory, browser %s: %.0f MB after the first shot, %.0f MB after %d more at 1920x1080\n",
                  browser ? "open on every shot" : "closed", start, run.ResidentMb(), memoryShots);
    }
  }
  std::printf("load average at end: %.2f\n", bench::LoadAverage());
  return 0;
}
