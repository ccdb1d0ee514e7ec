// Screen grab and keyboard poll costs on a private 1920 x 1080 Xvfb.
// Prints the median and the slowest of each, in milliseconds.
#include "platform/x11/X11Keyboard.h"
#include "platform/x11/X11ScreenGrabber.h"
// The fixture's one source file, compiled in: benchmarks link only the program's library.
#include "support/XvfbServer.cpp"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {
constexpr int kRuns = 60;

void Measure(const char* name, const std::function<void()>& work) {
  work();  // the first run sets up shared memory and caches
  std::vector<double> ms;
  for (int i = 0; i < kRuns; ++i) {
    QElapsedTimer timer;
    timer.start();
    work();
    ms.push_back(timer.nsecsElapsed() / 1e6);
  }
  std::sort(ms.begin(), ms.end());
  std::printf("%-40s median %8.3f ms   max %8.3f ms   (%d runs)\n", name, ms[ms.size() / 2], ms.back(), kRuns);
}
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  XvfbServer server(1920, 1080);
  if (!server.ok()) {
    std::fprintf(stderr, "Xvfb did not start\n");
    return 1;
  }
  const QByteArray display = server.display().toLatin1();
  const QRect full(0, 0, 1920, 1080);
  {
    X11ScreenGrabber grabber(display);
    Measure("grab 1920x1080, MIT-SHM", [&] { grabber.Grab(full); });
    Measure("grab 640x480, MIT-SHM", [&] { grabber.Grab(QRect(100, 100, 640, 480)); });
    grabber.SetSharedMemoryAllowed(false);
    Measure("grab 1920x1080, XGetImage", [&] { grabber.Grab(full); });
  }
  {
    X11Keyboard keyboard(display);
    // One hot-key poll: four two-key combinations with their four modifier reads each.
    Measure("keyboard poll (BeginPoll + 4 combos)", [&] {
      keyboard.BeginPoll();
      for (int combo = 0; combo < 4; ++combo) {
        keyboard.AsyncKeyDown(97 + combo);
        keyboard.AsyncKeyDown(56);
        keyboard.AsyncCommandKey();
        keyboard.AsyncOptionKey();
        keyboard.AsyncShiftKey();
        keyboard.AsyncControlKey();
      }
    });
  }
  return 0;
}
