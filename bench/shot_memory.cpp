// Resident memory after creating and caching 300 full-screen shots, then drawing all their
// thumbnails (which loads every picture once more).
#include "ScreenPicture.h"

#include "capture/FinalShot.h"
#include "capture/GlobalCapture.h"
#include "capture/ImageCache.h"
#include "capture/RawPictureCache.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char** argv) {
  bench::OffscreenRun run(argc, argv);
  // Taken before the cache exists, so the later readings can be compared against the program's own
  // starting footprint.
  const double baseline = bench::ResidentMb();
  // The cache must be installed before the first AddItem below; it is released again only at the
  // end of main.
  GlobalCapture::GlobalCache = new ImageCache();
  const QImage screen = bench::ScreenPicture();
  double peak = 0;
  const double t0 = bench::NowMs();
  for (int i = 0; i < 300; ++i) {
    QImage grab = screen.copy();  // a new picture per shot, as each grab is
    // Setting pixel (i, 0) makes each of the 300 shots differ from the others; i stays below 300,
    // so it lies inside any picture at least 300 pixels wide.
    grab.setPixel(i, 0, qRgb(255, 0, 0));
    auto shot = std::make_shared<FinalShot>(grab, true);
    GlobalCapture::GlobalCache->AddItem(shot);
    // Sampled after every shot, because the reading after the loop alone would miss a high level
    // reached during creation and released afterwards.
    peak = std::max(peak, bench::ResidentMb());
  }
  const double created = bench::ResidentMb();
  const double elapsed = bench::NowMs() - t0;
  // The bound is read from the cache on each pass, so the loop covers however many shots the cache
  // actually lists rather than assuming 300.
  for (int i = 0; i < GlobalCapture::GlobalCache->ItemCount(); ++i) GlobalCapture::GlobalCache->GetShot(i)->GetThumbnail(80);
  const double thumbs = bench::ResidentMb();
  std::printf("300 shots of 1920x1080 created and cached in %.1f s (%d listed)\n", elapsed / 1000,
              GlobalCapture::GlobalCache->ItemCount());
  // The reported peak also takes the thumbnail reading into account, because the creation loop
  // sampled memory only while shots were being added.
  std::printf("resident memory: %.0f MB at start, %.0f MB after 300 shots (peak %.0f MB), %.0f MB after all thumbnails\n",
              baseline, created, std::max(peak, thumbs), thumbs);
  // Byte counts are divided by 1048576 to give megabytes.
  std::printf("decoded pictures kept: %d, %.0f MB of a %.0f MB bound\n", RawPictureCache::Instance().Count(),
              RawPictureCache::Instance().Bytes() / 1048576.0, RawPictureCache::Instance().Limit() / 1048576.0);
  GlobalCapture::ReleaseGlobalCache();
  return 0;
}
