// Time and size of writing a 1920 x 1080 screen picture as a shot's picture file, against Qt's
// default PNG writer, and one whole save of a new shot: file, index entry and clipboard.
#include "ScreenPicture.h"

#include "capture/FinalShot.h"
#include "capture/GlobalCapture.h"
#include "capture/ImageCache.h"
#include "platform/pictures/PictureFile.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFileInfo>
#include <QImageWriter>
#include <cstdio>
#include <thread>

int main(int argc, char** argv) {
  bench::OffscreenRun run(argc, argv);
  bench::TempHome& home = run.home;
  const QImage screen = bench::ScreenPicture();
  const int runs = 20;

  std::vector<double> ours;
  qint64 size = 0;
  for (int i = 0; i < runs; ++i) {
    const QString path = home.dir.filePath(QStringLiteral("w%1.pict").arg(i));
    const double t0 = bench::NowMs();
    if (!PictureFile::Write(screen, path)) return 1;
    ours.push_back(bench::NowMs() - t0);
    size = QFileInfo(path).size();
  }
  const bool same = PictureFile::Read(home.dir.filePath("w0.pict")) == screen;

  std::vector<double> qt;
  qint64 qtSize = 0;
  for (int i = 0; i < 5; ++i) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    const double t0 = bench::NowMs();
    QImageWriter(&buffer, "png").write(screen);
    qt.push_back(bench::NowMs() - t0);
    qtSize = buffer.size();
  }

  // A new shot from grab to file, index and clipboard, on a cache of 1,000 shots.
  GlobalCapture::GlobalCache = new ImageCache();
  for (int i = 0; i < 1000; ++i) {
    auto shot = std::make_shared<FinalShot>(screen.copy(0, 0, 8, 8), true);
    GlobalCapture::GlobalCache->AddItem(shot);
  }
  std::vector<double> whole, saving, indexing, copying;
  for (int i = 0; i < runs; ++i) {
    QImage grab = screen;
    grab.setPixel(i, 0, qRgb(i, 0, 0));  // a fresh picture each time, as a grab would be
    const double t0 = bench::NowMs();
    auto shot = std::make_shared<FinalShot>(grab, false);
    shot->SaveImage();
    const double t1 = bench::NowMs();
    GlobalCapture::GlobalCache->AddItem(shot);
    const double t2 = bench::NowMs();
    QApplication::clipboard()->setImage(shot->GetProcessedImage());
    const double t3 = bench::NowMs();
    whole.push_back(t3 - t0);
    saving.push_back(t1 - t0);
    indexing.push_back(t2 - t1);
    copying.push_back(t3 - t2);
  }
  GlobalCapture::ReleaseGlobalCache();

  std::printf("cores: %u\n", std::thread::hardware_concurrency());
  std::printf("picture file write, 1920x1080 screen: median %.1f ms, %lld bytes (%.2f MB), reads back equal: %s\n",
              bench::Median(ours), size, size / 1048576.0, same ? "yes" : "NO");
  std::printf("Qt default PNG writer, same picture: median %.1f ms, %lld bytes (%.2f MB)\n", bench::Median(qt),
              qtSize, qtSize / 1048576.0);
  std::printf("new shot to file + index (1,000 shots) + clipboard: median %.1f ms "
              "(file %.1f, index %.1f, clipboard %.1f)\n",
              bench::Median(whole), bench::Median(saving), bench::Median(indexing), bench::Median(copying));
  return same ? 0 : 1;
}
