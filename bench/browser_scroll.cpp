// The image browser with 10,000 shots of 1920 x 1080 (real PNG files) in the cache: opening it until
// the first screen of thumbnails is drawn, first with no thumbnail made yet and then with the
// thumbnails on disk from before (a restart), and scrolling from top to bottom a screen at a time
// once every thumbnail exists, with the peak resident memory during that scroll.
#include "ScreenPicture.h"

#include "browser/ThumbViewer.h"
#include "browser/wImageBrowser.h"
#include "capture/GlobalCapture.h"
#include "capture/ImageCache.h"
#include "capture/RawPictureCache.h"
#include "platform/pictures/PictureFile.h"
#include "platform/desktop/ThumbnailCache.h"
#include "shell/PreferenceManager.h"

#include <QFile>
#include <QScrollBar>
#include <cstdio>
#include <unistd.h>

namespace {
constexpr int kShots = 10000;
// Distinct pictures; the shots' files are hard links to them, so the disk holds few bytes while
// every shot still has a real picture file of its own name to decode.
constexpr int kDistinct = 16;

QString shotPath(const QString& folder, int i) {
  return folder + QStringLiteral("/%1.pict").arg(3000000000LL + i, 11, 10, QLatin1Char('0'));
}

void makeStore(const QString& folder) {
  QDir().mkpath(folder);
  QStringList originals;
  for (int k = 0; k < kDistinct; ++k) {
    originals << folder + QStringLiteral("/../original %1.png").arg(k);
    PictureFile::Write(bench::ScreenPicture(quint32(k + 1)), originals.last());
  }
  QByteArray index;
  for (int i = 0; i < kShots; ++i) {
    const QString path = shotPath(folder, i);
    ::link(QFile::encodeName(originals[i % kDistinct]).constData(), QFile::encodeName(path).constData());
    index += bench::IndexEntry(3000000000LL + i, path);
  }
  QFile f(folder + "/picdata.txt");
  f.open(QIODevice::WriteOnly);
  f.write(index);
}

// Waits until the strip has been painted on screen; the milliseconds since t0.
double untilPainted(ThumbViewer* strip, double t0) {
  struct Watch : QObject {
    bool painted = false;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) painted = true;
      return false;
    }
  } watch;
  strip->installEventFilter(&watch);
  while (!watch.painted) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  const double ms = bench::NowMs() - t0;
  strip->removeEventFilter(&watch);
  return ms;
}

// Forgets every picture and thumbnail in memory, as a new run of the program would start.
void forgetMemory() {
  delete wImageBrowser();
  QCoreApplication::processEvents();
  RawPictureCache::Instance().Clear();
  RawPictureCache::Thumbnails().Clear();
}

double openBrowser() {
  const double t0 = bench::NowMs();
  class wImageBrowser* browser = wImageBrowser();
  const double made = bench::NowMs() - t0;
  const double painted = untilPainted(browser->Thumbnails, t0);
  if (qEnvironmentVariableIsSet("BENCH_DETAIL")) std::printf("  (window made in %.0f ms, painted at %.0f ms)\n", made, painted);
  return painted;
}

}  // namespace

int main(int argc, char** argv) {
  bench::OffscreenRun run(argc, argv);
  PreferenceManager::SetPref("watermarkText", QByteArray("<date>, <time>"));
  double t0 = bench::NowMs();
  makeStore(run.home.cacheFolder());
  std::printf("store of %d shots made in %.1f s\n", kShots, (bench::NowMs() - t0) / 1000);

  t0 = bench::NowMs();
  GlobalCapture::GlobalCache = new ImageCache();
  std::printf("image cache loaded: %d shots in %.0f ms\n", GlobalCapture::GlobalCache->ItemCount(), bench::NowMs() - t0);

  std::vector<double> decodes;
  for (int i = 0; i < 5; ++i) {
    t0 = bench::NowMs();
    PictureFile::Read(run.home.cacheFolder() + QStringLiteral("/../original %1.png").arg(i));
    decodes.push_back(bench::NowMs() - t0);
  }
  std::printf("one 1920 x 1080 shot decoded: median %.0f ms (the yardstick of this machine)\n", bench::Median(decodes));

  const double cold = openBrowser();
  std::printf("open, no thumbnail made yet:   %.0f ms to the first screen of thumbnails (goal 300 ms)\n", cold);
  forgetMemory();
  std::vector<double> warm;
  for (int i = 0; i < 5; ++i) {
    warm.push_back(openBrowser());
    forgetMemory();
  }
  std::printf("open, thumbnails made before: median %.0f ms of %zu opens to the first screen of thumbnails (goal 100 ms)\n",
              bench::Median(warm), warm.size());

  // Every other thumbnail, as an earlier run would have left them.
  t0 = bench::NowMs();
  for (int k = 0; k < kDistinct; ++k) {
    // Shrunk once per distinct picture; each shot's file still gets its own thumbnail file.
    const QImage picture = PictureFile::Read(run.home.cacheFolder() + QStringLiteral("/../original %1.png").arg(k))
                               .scaled(256, 256, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    for (int i = k; i < kShots; i += kDistinct)
      ThumbnailCache::Store(shotPath(run.home.cacheFolder(), i), picture, ThumbnailCache::Flavour::Normal);
  }
  std::printf("thumbnails of all shots stored in %.1f s\n", (bench::NowMs() - t0) / 1000);

  // Peak resident memory counts from here.
  { std::ofstream("/proc/self/clear_refs") << "5"; }
  openBrowser();
  class wImageBrowser* browser = wImageBrowser();
  QScrollBar* bar = browser->ScrollBar1;
  const int step = browser->Thumbnails->height();
  std::vector<double> steps;
  for (int value = step; value - step < bar->maximum(); value += step) {
    const double s0 = bench::NowMs();
    bar->setValue(std::min(value, bar->maximum()));
    steps.push_back(untilPainted(browser->Thumbnails, s0));
  }
  std::vector<double> sorted = steps;
  std::sort(sorted.begin(), sorted.end());
  std::printf("scroll top to bottom: %zu steps of %d px, median %.2f ms, 95th %.2f ms, worst %.2f ms (goal: median 50 ms)\n",
              steps.size(), step, bench::Median(steps), sorted[sorted.size() * 95 / 100], sorted.back());
  std::printf("peak resident memory during the scroll: %.0f MB (goal 300 MB); thumbnails kept in memory: %d\n",
              bench::ResidentMb("VmHWM:"), RawPictureCache::Thumbnails().Count());
  delete wImageBrowser();
  GlobalCapture::ReleaseGlobalCache();
  return 0;
}
