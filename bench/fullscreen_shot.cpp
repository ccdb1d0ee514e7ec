// The full-screen hot key, end to end: from the hot-key monitor seeing F7 held to the shot's file
// written, the index rewritten and the picture on the clipboard. Runs as the program does: a
// private 1920 x 1080 Xvfb showing text and a photo, the xcb platform, the real screen grabber,
// preferences and image cache in temporary XDG folders; only the keyboard is a fake holding F7.
//
//   fullscreen_shot [shots]     (default 30)
//
// Prints percentiles of the whole press, a breakdown of its parts measured alone, and the file size.
#include "ScreenPicture.h"

#include "capture/FinalShot.h"
#include "capture/GlobalCapture.h"
#include "capture/ImageCache.h"
#include "hotkeys/keymonitor.h"
#include "platform/desktop/Clipboard.h"
#include "support/FakeKeyboard.h"
#include "platform/pictures/PictureFile.h"
#include "platform/ScreenGrabber.h"
#include "platform/x11/X11ScreenGrabber.h"
#include "shell/PreferenceManager.h"
#include "support/TempXdg.h"
#include "support/XvfbServer.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <functional>

// Xlib last: its macros clash with Qt names.
#include "RootPicture.h"

namespace {
// The real grabber, timed: the grab's share of each press.
class TimedGrabber : public ScreenGrabber {
public:
  QImage Grab(const QRect& r) override {
    const double t0 = bench::NowMs();
    QImage picture = real.Grab(r);
    lastMs = bench::NowMs() - t0;
    return picture;
  }
  QPoint MousePosition() override { return real.MousePosition(); }
  X11ScreenGrabber real;
  double lastMs = 0;
};

void PrintRow(const char* name, const std::vector<double>& ms) {
  std::printf("%-34s min %7.2f  p10 %7.2f  median %7.2f  p90 %7.2f  max %7.2f ms\n", name, bench::Percentile(ms, 0),
              bench::Percentile(ms, 10), bench::Percentile(ms, 50), bench::Percentile(ms, 90), bench::Percentile(ms, 100));
}

// Lets the event loop run between presses, as it does between two presses by hand.
void Idle(int ms) {
  const double until = bench::NowMs() + ms;
  while (bench::NowMs() < until) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(2);
  }
}

std::vector<double> Repeat(int runs, const std::function<void(int)>& work) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    const double t0 = bench::NowMs();
    work(i);
    ms.push_back(bench::NowMs() - t0);
    Idle(20);
  }
  return ms;
}
}  // namespace

int main(int argc, char** argv) {
  const int shots = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;

  // Static, so it outlives the program's own static X connections, which close at exit.
  static XvfbServer server(1920, 1080);
  if (!server.ok()) {
    std::fprintf(stderr, "Xvfb did not start\n");
    return 1;
  }
  qputenv("DISPLAY", server.display().toLatin1());
  qputenv("QT_QPA_PLATFORM", "xcb");
  TempXdg xdg;
  xdg.applyToThisProcess();
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);

  const QImage screen = bench::ScreenPicture();
  Display* display = XOpenDisplay(server.display().toLatin1().constData());
  if (!display || !bench::PaintRoot(display, screen)) {
    std::fprintf(stderr, "could not paint the screen\n");
    return 1;
  }

  PreferenceManager::LoadPrefs();
  PreferenceManager::SetPref(QStringLiteral("PPCopyToClipboard"), true);
  PreferenceManager::SetPref(QStringLiteral("PPFunction"), 0);
  GlobalCapture::InitGlobalCapture();
  if (!GlobalCapture::GlobalCache) {
    std::fprintf(stderr, "no image cache\n");
    return 1;
  }
  // Each press gets a second of its own, as presses by hand do.
  bench::CountingClock clock;
  Clock::SetCurrent(&clock);
  TimedGrabber grabber;
  ScreenGrabber::SetCurrent(&grabber);
  const QImage check = grabber.Grab(QRect(0, 0, 1920, 1080));
  if (check != screen) {
    std::fprintf(stderr, "the screen does not show the picture\n");
    return 1;
  }

  FakeKeyboard keyboard;
  Keyboard::SetCurrent(&keyboard);
  keymonitor monitor;  // never started: the presses are polled here, as its timer would
  const int before = GlobalCapture::GlobalCache->ItemCount();
  std::vector<double> press, grab;
  QClipboard* clipboard = QGuiApplication::clipboard();
  // One press more than counted: the first pays for fonts, shared memory and thread start-up.
  for (int i = 0; i <= shots; ++i) {
    clipboard->clear();
    keyboard.held = {98};  // F7
    const double t0 = bench::NowMs();
    monitor.TestKeys();
    const double elapsed = bench::NowMs() - t0;
    keyboard.held.clear();
    monitor.TestKeys();  // releases the latch
    if (GlobalCapture::GlobalCache->ItemCount() != before + i + 1 || !clipboard->mimeData()->hasImage()) {
      std::fprintf(stderr, "press %d did not end in a cached shot on the clipboard\n", i);
      return 1;
    }
    if (i > 0) {
      press.push_back(elapsed);
      grab.push_back(grabber.lastMs);
    }
    Idle(100);
  }

  const auto last = GlobalCapture::GlobalCache->GetShot(GlobalCapture::GlobalCache->ItemCount() - 1);
  const qint64 fileBytes = QFileInfo(last->Location()).size();
  const QImage written = PictureFile::Read(last->Location());
  if (written != screen) {
    std::fprintf(stderr, "the file does not hold the screen\n");
    return 1;
  }

  // The parts alone, on the same picture.
  const QString scratch = xdg.root() + "/scratch";
  QDir().mkpath(scratch);
  const std::vector<double> write = Repeat(shots, [&](int i) {
    PictureFile::Write(screen, scratch + QStringLiteral("/%1.pict").arg(i));
  });
  const std::vector<double> index = Repeat(shots, [&](int) { GlobalCapture::GlobalCache->SavePicData(); });
  const std::vector<double> copy = Repeat(shots, [&](int) { Clipboard::SetImage(screen); });

  std::printf("full-screen shot on a 1920x1080 Xvfb, %d presses, F7 seen by the hot-key monitor to file, index "
              "and clipboard done\n",
              shots);
  PrintRow("press to done", press);
  PrintRow("  grab (in the press)", grab);
  PrintRow("  picture file write (alone)", write);
  PrintRow("  index rewrite (alone)", index);
  PrintRow("  clipboard set (alone)", copy);
  std::printf("picture file: %lld bytes (%.2f MB), %d shots in the index\n", static_cast<long long>(fileBytes),
              fileBytes / 1048576.0, GlobalCapture::GlobalCache->ItemCount());
  std::printf("goal: median at most 50 ms -> %s\n", bench::Percentile(press, 50) <= 50 ? "met" : "MISSED");

  Keyboard::SetCurrent(nullptr);
  ScreenGrabber::SetCurrent(nullptr);
  Clock::SetCurrent(nullptr);
  GlobalCapture::ReleaseGlobalCache();
  XCloseDisplay(display);
  return 0;
}
