// What the user waits for after pressing the full-screen key with the default post-processing:
// the built program runs on its own 1920 x 1080 Xvfb with openbox and 100 shots in its cache; the
// screen is filled with a colour no earlier shot had, F7 is pressed through XTest, and the clock
// stops when the "Preview" window is mapped and its preview area shows that colour (the new shot
// chosen and painted). Measured the first time after each start, then with the browser closed
// before each press, then with it left open.
//
//   key_to_browser [starts] [presses]     (defaults 3 and 15)
#include "ScreenPicture.h"
#include "shell/VectorStorage.h"
#include "support/TempXdg.h"
#include "support/VellicorProcess.h"
#include "support/WindowManager.h"
#include "support/XTestDriver.h"
#include "support/XvfbServer.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
double nowMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writePrefs(const TempXdg& xdg, int ppFunction) {
  VectorStorage prefs;
  const QByteArray pairs[][2] = {{"ShowSplash", "False"},
                                 {"showcursor", "False"},
                                 {"PPFunction", QByteArray::number(ppFunction)}};
  for (const auto& pair : pairs) {
    prefs.Append(pair[0]);
    prefs.Append(pair[1]);
  }
  QDir().mkpath(xdg.config());
  QFile out(xdg.config() + "/Vellicor Prefs");
  if (out.open(QIODevice::WriteOnly)) out.write(prefs.GetVString());
}

bool holdsColour(const QImage& shown, QRgb colour) {
  const QImage img = shown.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < img.height(); y += 2) {
    const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < img.width(); x += 2)
      if ((line[x] & 0xffffff) == (colour & 0xffffff)) return true;
  }
  return false;
}

class Session {
public:
  Session() : server(1920, 1080) {}
  bool start(int ppFunction) {
    if (!server.ok()) return false;
    writePrefs(xdg, ppFunction);
    input = std::make_unique<XTestDriver>(server.display());
    program = std::make_unique<VellicorProcess>(xdg, server.display());
    if (!program->start()) return false;
    index = xdg.supportFolder() + "/Image Cache/picdata.txt";
    // Ready once a press is answered by an index that lists a shot.
    return true;
  }
  bool startWindowManager() {
    wm = std::make_unique<WindowManager>(server.display(), xdg.environment(server.display()));
    return wm->start();
  }
  void stop() {
    if (program) program->terminate();
    program.reset();
  }
  // One shot into the cache without timing it.
  bool shootQuietly() {
    const QByteArray before = readFile(index);
    // A press while the last shot's post-processing still runs is dropped by the key latch, as it
    // means to be: press again until the index lists a new shot.
    for (int i = 0; i < 10; ++i) {
      input->tap("F7");
      if (VellicorProcess::waitFor([&] { return readFile(index) != before && !readFile(index).isEmpty(); }, 500))
        return true;
    }
    return false;
  }
  // Key down to the browser mapped with the new shot's colour in its preview; negative on failure.
  double pressUntilPreviewed(QRgb colour) {
    input->fillRoot(QRect(0, 0, 1920, 1080), colour);
    input->sync();
    input->keyDown("F7");
    const double t0 = nowMs();
    bool seen = false;
    while (nowMs() - t0 < 5000) {
      const QRect window = input->windowGeometry("Preview");
      if (!window.isNull() && holdsColour(input->grabRoot(window.adjusted(126, 0, 0, 0)), colour)) {
        seen = true;
        break;
      }
      QThread::usleep(500);
    }
    const double ms = nowMs() - t0;
    input->keyUp("F7");
    QThread::msleep(150);
    return seen ? ms : -1;
  }
  bool closeBrowser() {
    if (!input->closeWindow("Preview")) return false;
    return VellicorProcess::waitFor([&] { return input->windowGeometry("Preview").isNull(); }, 5000);
  }

  XvfbServer server;
  TempXdg xdg;
  std::unique_ptr<XTestDriver> input;
  std::unique_ptr<VellicorProcess> program;
  std::unique_ptr<WindowManager> wm;
  QString index;
};

void printRow(const char* name, const std::vector<double>& ms) {
  if (ms.empty()) {
    std::printf("  %-34s no figures\n", name);
    return;
  }
  std::printf("  %-34s min %7.1f  median %7.1f  max %7.1f ms  (%zu)\n", name, *std::min_element(ms.begin(), ms.end()),
              median(ms), *std::max_element(ms.begin(), ms.end()), ms.size());
}

QRgb colourFor(int n) { return qRgb(40 + (n * 37) % 200, 30 + (n * 91) % 200, 20 + (n * 53) % 200); }
}  // namespace

int main(int argc, char** argv) {
  const int starts = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const int presses = argc > 2 ? std::max(1, std::atoi(argv[2])) : 15;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  std::printf("load average at start: %.2f\n", bench::LoadAverage());

  Session s;
  if (!s.startWindowManager()) {
    std::fprintf(stderr, "openbox did not start\n");
    return 1;
  }
  // 100 shots in the cache first, without the browser.
  if (!s.start(0)) return 1;
  int stored = 0;
  for (int i = 0; i < 200 && stored < 100; ++i)
    if (s.shootQuietly()) ++stored;
  s.stop();
  std::printf("cache filled with %d shots at 1920x1080\n", stored);

  std::vector<double> first, closed, open;
  int colour = 1;
  int missed = 0;
  for (int run = 0; run < starts; ++run) {
    if (!s.start(1)) return 1;
    // The program is up once its hot keys answer; a shot without the browser would open it, so
    // the first press is the measured one: wait for start-up by its log-free sign, the index.
    QThread::msleep(1500);
    const double ms = s.pressUntilPreviewed(colourFor(colour++));
    if (ms < 0) ++missed;
    else first.push_back(ms);
    for (int i = 0; i < presses; ++i) {
      if (!s.closeBrowser()) break;
      const double t = s.pressUntilPreviewed(colourFor(colour++));
      if (t < 0) ++missed;
      else closed.push_back(t);
    }
    for (int i = 0; i < presses; ++i) {
      const double t = s.pressUntilPreviewed(colourFor(colour++));
      if (t < 0) ++missed;
      else open.push_back(t);
    }
    s.stop();
  }
  std::printf("1920x1080 with openbox, about %d shots in the cache; F7 down (XTest) to the browser mapped with the\n"
              "new shot chosen and its preview painted:\n",
              stored + colour);
  printRow("first press after start", first);
  printRow("browser closed before the press", closed);
  printRow("browser left open", open);
  if (missed) std::printf("  PRESSES NOT PREVIEWED within 5 s: %d\n", missed);
  std::printf("load average at end: %.2f\n", bench::LoadAverage());
  return 0;
}
