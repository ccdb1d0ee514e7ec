// Start-up of the image cache with N shots in its index and 100 stray picture files, for several
// N to show the growth, and AddItem on a cache of 10,000 shots (index rewrite included).
#include "ScreenPicture.h"

#include "capture/FinalShot.h"
#include "capture/GlobalCapture.h"
#include "capture/ImageCache.h"
#include "platform/pictures/PictureFile.h"
#include "shell/PreferenceManager.h"

#include <QApplication>
#include <QFile>
#include <cstdio>

namespace {
// An index of n shots whose (tiny) files exist, plus 100 stray pictures nobody lists.
void makeStore(const QString& folder, int n) {
  QDir(folder).removeRecursively();
  QDir().mkpath(folder);
  QByteArray index;
  for (int i = 0; i < n; ++i) {
    const QString path = folder + QStringLiteral("/%1.pict").arg(3000000000LL + i, 11, 10, QLatin1Char('0'));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("x");
    index += bench::IndexEntry(3000000000LL + i, path);
  }
  QFile f(folder + "/picdata.txt");
  f.open(QIODevice::WriteOnly);
  f.write(index);
  f.close();
  const QImage small = bench::ScreenPicture().copy(0, 0, 64, 48);
  for (int i = 0; i < 100; ++i) PictureFile::Write(small, folder + QStringLiteral("/stray %1.png").arg(i));
}
}  // namespace

int main(int argc, char** argv) {
  bench::OffscreenRun run(argc, argv);
  bench::TempHome& home = run.home;
  PreferenceManager::SetPref("watermarkText", QByteArray("<date>, <time>"));

  for (int n : {2500, 5000, 10000}) {
    std::vector<double> times;
    int count = 0;
    for (int run = 0; run < 3; ++run) {
      makeStore(home.cacheFolder(), n);
      const double t0 = bench::NowMs();
      GlobalCapture::GlobalCache = new ImageCache();
      times.push_back(bench::NowMs() - t0);
      count = GlobalCapture::GlobalCache->ItemCount();
      GlobalCapture::ReleaseGlobalCache();
    }
    std::printf("cache start, %5d indexed shots + 100 strays: median %.0f ms (%d shots listed)\n", n,
                bench::Median(times), count);
  }

  makeStore(home.cacheFolder(), 10000);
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
