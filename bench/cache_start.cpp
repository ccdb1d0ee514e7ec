// Start-up of the image cache with N shots in its index and 100 stray picture files, for several
// N to show the growth, and AddItem on a cache of 10,000 shots (index rewrite included).
// The shots' files are real pictures: hard links to a few small PNGs, so that a store of 100,000
// costs little disk. Time to ready is the ImageCache constructor, which stands between the
// program's start and its first answer to a hot key, run in a fresh process for each start;
// memory is that process's resident size after it and its peak (Qt's own start included).
//
//   cache_start [largest N]     (default 100000)
#include "ScreenPicture.h"

#include "capture/FinalShot.h"
#include "capture/GlobalCapture.h"
#include "capture/ImageCache.h"
#include "platform/pictures/PictureFile.h"
#include "shell/PreferenceManager.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace {
// An index of n shots whose files are links to a few real pictures, plus 100 stray pictures nobody lists.
void makeStore(const QString& folder, const QString& originals, int n) {
  QDir(folder).removeRecursively();
  QDir().mkpath(folder);
  QByteArray index;
  index.reserve(qsizetype(n) * 120);
  for (int i = 0; i < n; ++i) {
    const QString path = folder + QStringLiteral("/%1.pict").arg(3000000000LL + i, 11, 10, QLatin1Char('0'));
    const QByteArray original = QFile::encodeName(originals + QStringLiteral("/%1.png").arg(i % 4));
    if (::link(original.constData(), QFile::encodeName(path).constData()) != 0) std::perror("link");
    index += bench::IndexEntry(3000000000LL + i, path);
  }
  QFile f(folder + "/picdata.txt");
  f.open(QIODevice::WriteOnly);
  f.write(index);
  f.close();
  const QImage small = bench::ScreenPicture().copy(0, 0, 64, 48);
  for (int i = 0; i < 100; ++i) PictureFile::Write(small, folder + QStringLiteral("/stray %1.png").arg(i));
  // On disk before the clock starts, as a store made by earlier runs is: otherwise the index
  // write's sync at the end of the start would wait for all of the store's making.
  ::sync();
}
}  // namespace

// The child: one start of the store the parent made (same XDG folders, inherited), printed as
// "milliseconds shots residentMB peakMB".
int oneStart(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const double t0 = bench::NowMs();
  GlobalCapture::GlobalCache = new ImageCache();
  const double ms = bench::NowMs() - t0;
  std::printf("%.1f %d %.1f %.1f\n", ms, GlobalCapture::GlobalCache->ItemCount(), bench::ResidentMb(),
              bench::ResidentMb("VmHWM:"));
  return 0;
}

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--one-start") == 0) return oneStart(argc, argv);
  const int largest = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
  bench::OffscreenRun run(argc, argv);
  bench::TempHome& home = run.home;
  PreferenceManager::SetPref("watermarkText", QByteArray("<date>, <time>"));
  std::printf("load average at start: %.2f\n", bench::LoadAverage());

  // Hard links must share the originals' file system: they lie beside the cache folder.
  const QString originals = home.dir.path() + "/originals";
  QDir().mkpath(originals);
  const QImage screen = bench::ScreenPicture();
  for (int i = 0; i < 4; ++i) PictureFile::Write(screen.copy(i * 200, i * 100, 160, 100), originals + QStringLiteral("/%1.png").arg(i));

  std::vector<int> sizes;
  for (int n : {2500, 10000, 25000, 50000, 100000})
    if (n <= largest) sizes.push_back(n);
  if (sizes.empty() || sizes.back() != largest) sizes.push_back(largest);
  for (int n : sizes) {
    std::vector<double> times;
    int count = 0;
    double resident = 0, peak = 0;
    const int runs = n >= 50000 ? 2 : 3;
    for (int r = 0; r < runs; ++r) {
      makeStore(home.cacheFolder(), originals, n);
      // Each start in a fresh process of its own, as a program's start is: its heap grows from
      // nothing instead of reusing what an earlier start freed.
      QProcess child;
      child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--one-start")});
      if (!child.waitForFinished(-1) || child.exitCode() != 0) return 1;
      const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
      if (fields.size() != 4) return 1;
      double result[4];
      for (int k = 0; k < 4; ++k) result[k] = fields[k].toDouble();
      times.push_back(result[0]);
      count = int(result[1]);
      resident = result[2];
      peak = result[3];
    }
    std::printf("cache start, %6d indexed pictures + 100 strays: time to ready median %6.0f ms (%d shots listed), "
                "process resident %.0f MB, peak %.0f MB\n",
                n, bench::Median(times), count, resident, peak);
    std::fflush(stdout);
  }
  std::printf("load average at the end: %.2f\n", bench::LoadAverage());

  makeStore(home.cacheFolder(), originals, 10000);
  GlobalCapture::GlobalCache = new ImageCache();
  const QImage small = bench::ScreenPicture().copy(0, 0, 32, 32);
  std::vector<double> adds;
  for (int i = 0; i < 30; ++i) {
    auto shot = std::make_shared<FinalShot>(small, true);
    const double t0 = bench::NowMs();
    GlobalCapture::GlobalCache->AddItem(shot);
    adds.push_back(bench::NowMs() - t0);
  }
  std::printf("AddItem on %d shots (index rewrite included): median %.1f ms, worst %.1f ms, index %lld bytes\n",
              GlobalCapture::GlobalCache->ItemCount() - 1, bench::Median(adds),
              *std::max_element(adds.begin(), adds.end()),
              QFileInfo(home.cacheFolder() + "/picdata.txt").size());
  GlobalCapture::ReleaseGlobalCache();
  return 0;
}
