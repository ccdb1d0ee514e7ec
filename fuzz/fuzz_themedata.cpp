// A theme's "themedata.txt" is read as it finds it, and its geometry attributes end up as window
// rectangles. Neither may crash or overflow, whatever the file holds.
#include "hotkeys/ThemeData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRect>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdlib>

namespace {
QTemporaryDir* folder = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const bool shm = QFileInfo(QStringLiteral("/dev/shm")).isWritable();
  folder = new QTemporaryDir(shm ? QStringLiteral("/dev/shm/vellicor-fuzz-XXXXXX") : QString());
  // libFuzzer ends the run with exit(): the folder goes then, or every run would leave one in memory.
  std::atexit([] { delete folder; });
  // The pictures a theme may name: a picture, a mask, and a file that is not a picture.
  QImage picture(8, 6, QImage::Format_RGB32);
  picture.fill(Qt::blue);
  QImage mask(8, 6, QImage::Format_Grayscale8);
  mask.fill(200);
  if (!picture.save(folder->path() + "/face.png") || !mask.save(folder->path() + "/mask.png")) abort();
  QFile text(folder->path() + "/notes.txt");
  if (!text.open(QIODevice::WriteOnly)) abort();
  text.write("not a picture");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    QFile file(folder->path() + "/themedata.txt");
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) abort();
    file.write(reinterpret_cast<const char*>(data), qint64(size));
  }
  ThemeData theme(folder->path());
  if (theme.Valid() && theme.LoadImage().isNull()) abort();
  theme.ThemeScene();
  // Every attribute as the tools window reads its areas and its position.
  for (const char* name : {"WindowPosition", "ButtonRegion", "ButtonScreen", "ButtonMovie", "ButtonClose", "ThemeName"}) {
    const QStringList f = theme.GetAttribute(QString::fromLatin1(name)).split(QLatin1Char(','));
    auto field = [&f](int i) { return i < f.size() ? ThemeData::Coordinate(f[i]) : 0; };
    const QRect r(field(0), field(1), field(2), field(3));
    // Origin and size are each within 32767, so the far edge is too, by twice that.
    if (qAbs(r.right()) > 2 * 32767 + 1 || qAbs(r.bottom()) > 2 * 32767 + 1) abort();
  }
  return 0;
}
