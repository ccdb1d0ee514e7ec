// What a user with a large image cache waits for after starting the program: from the start of the
// built program (on its own Xvfb, "Do nothing" after a shot) until its first F7 shot is listed in
// the index, for stores of several sizes whose shots are hard links to a few small PNGs. F7 is
// tapped through XTest again and again from the start, so the clock stops at the first press the
// program can answer. The program's peak memory is read from /proc before it is ended.
//
//   start_to_shot [largest N] [starts]     (defaults 100000 and 3)
#include "ScreenPicture.h"
#include "shell/VectorStorage.h"
#include "support/TempXdg.h"
#include "support/VellicorProcess.h"
#include "support/XTestDriver.h"
#include "support/XvfbServer.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <unistd.h>

namespace {
QByteArray element(const QByteArray& text) {
  return QByteArray(1, char(text.size() >> 8)) + QByteArray(1, char(text.size() & 0xFF)) + text;
}

// The number of records the index lists; -1 when it cannot be read whole.
qsizetype listed(const QString& index) {
  QFile f(index);
  if (!f.open(QIODevice::ReadOnly)) return -1;
  qsizetype count = 0;
  return VectorStorage::IsWhole(f.readAll(), &count) ? count : -1;
}

void writePrefs(const TempXdg& xdg) {
  QByteArray prefs;
  for (const char* value : {"ShowSplash", "False", "showcursor", "False", "PPFunction", "0"}) prefs += element(value);
  QDir().mkpath(xdg.config());
  QFile out(xdg.config() + "/Vellicor Prefs");
  if (out.open(QIODevice::WriteOnly)) out.write(prefs);
}

// n shots in the cache folder, listed in its index: hard links to four small pictures.
bool makeStore(const TempXdg& xdg, int n) {
  const QString folder = xdg.supportFolder() + "/Image Cache";
  const QString originals = xdg.root() + "/originals";
  QDir(folder).removeRecursively();
  QDir().mkpath(folder);
  QDir().mkpath(originals);
  for (int i = 0; i < 4; ++i) {
    QImage picture(160, 100, QImage::Format_RGB32);
    picture.fill(QColor::fromHsv(i * 80, 200, 200));
    if (!picture.save(originals + QStringLiteral("/%1.png").arg(i), "PNG")) return false;
  }
  QByteArray index;
  index.reserve(qsizetype(n) * 120);
  for (int i = 0; i < n; ++i) {
    const QString path = folder + QStringLiteral("/%1.pict").arg(3000000000LL + i, 11, 10, QLatin1Char('0'));
    const QByteArray original = QFile::encodeName(originals + QStringLiteral("/%1.png").arg(i % 4));
    if (::link(original.constData(), QFile::encodeName(path).constData()) != 0) return false;
    index += element(element(QByteArray::number(3000000000LL + i)) + element("100") + element("200") +
                     element("False") + element(QFile::encodeName(path)) + element("False") + element("0") +
                     element("<date>, <time>"));
  }
  QFile f(folder + "/picdata.txt");
  if (!f.open(QIODevice::WriteOnly) || f.write(index) != index.size()) return false;
  f.close();
  // On disk before the clock starts, as a store made by earlier runs is.
  ::sync();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int largest = argc > 1 ? std::max(0, std::atoi(argv[1])) : 100000;
  const int starts = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  std::printf("load average at start: %.2f\n", bench::LoadAverage());

  XvfbServer server(1280, 800);
  if (!server.ok()) {
    std::fprintf(stderr, "Xvfb did not start\n");
    return 1;
  }
  XTestDriver input(server.display());
  std::vector<int> sizes{0};
  for (int n : {10000, 100000})
    if (n <= largest) sizes.push_back(n);
  if (largest > 0 && sizes.back() != largest) sizes.push_back(largest);

  double emptyMedian = -1;
  for (int n : sizes) {
    std::vector<double> times;
    double peak = 0;
    for (int run = 0; run < starts; ++run) {
      TempXdg xdg;
      writePrefs(xdg);
      if (!makeStore(xdg, n)) {
        std::fprintf(stderr, "the store of %d shots could not be made\n", n);
        return 1;
      }
      const QString index = xdg.supportFolder() + "/Image Cache/picdata.txt";
      VellicorProcess program(xdg, server.display());
      const double t0 = bench::NowMs();
      if (!program.start()) return 1;
      bool answered = false;
      while (bench::NowMs() - t0 < 60000 && program.running()) {
        input.tap("F7", 20);
        if (VellicorProcess::waitFor([&] { return listed(index) > n; }, 100)) {
          answered = true;
          break;
        }
      }
      const double ms = bench::NowMs() - t0;
      peak = std::max(peak, bench::ResidentMb("VmHWM:", std::to_string(program.pid())));
      program.terminate();
      if (!answered) {
        std::fprintf(stderr, "no shot listed within 60 s with %d shots\n", n);
        return 1;
      }
      times.push_back(ms);
    }
    const double m = bench::Median(times);
    if (n == 0) emptyMedian = m;
    std::printf("%6d shots: start to the first F7 shot listed, median %6.0f ms (%+.0f ms against an empty cache), "
                "peak memory %.0f MB\n",
                n, m, m - emptyMedian, peak);
    std::fflush(stdout);
  }
  std::printf("load average at the end: %.2f\n", bench::LoadAverage());
  return 0;
}
