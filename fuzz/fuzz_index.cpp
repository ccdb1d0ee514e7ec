// The image cache reads its index "picdata.txt" as it finds it. Whatever it lists must be written
// and read back to the same list, within bounded time and memory.
#include "capture/FinalShot.h"
#include "capture/ImageCache.h"
#include "platform/pictures/PictureFile.h"
#include "shell/PreferenceManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdlib>

namespace {
QTemporaryDir* folder = nullptr;

QString cacheFolder() { return folder->path() + "/Image Cache"; }

QStringList listed(const ImageCache& cache) {
  QStringList out;
  for (int32_t i = 0; i < cache.ItemCount(); ++i) out << cache.GetShot(i)->Location();
  return out;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const bool shm = QFileInfo(QStringLiteral("/dev/shm")).isWritable();
  folder = new QTemporaryDir(shm ? QStringLiteral("/dev/shm/vellicor-fuzz-XXXXXX") : QString());
  // libFuzzer ends the run with exit(): the folder goes then, or every run would leave one in memory.
  std::atexit([] { delete folder; });
  qputenv("XDG_CONFIG_HOME", (folder->path() + "/config").toUtf8());
  PreferenceManager::LoadPrefs();
  PreferenceManager::SetPref(QStringLiteral("ImageCacheFolderLocation"), QFile::encodeName(folder->path()));
  QDir().mkpath(cacheFolder());
  // Records may name these: one picture, and one file that is not a picture.
  QImage picture(4, 3, QImage::Format_RGB32);
  picture.fill(Qt::red);
  if (!PictureFile::Write(picture, cacheFolder() + "/00000000001.pict")) abort();
  QFile text(folder->path() + "/notes.txt");
  if (!text.open(QIODevice::WriteOnly)) abort();
  text.write("not a picture");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString index = cacheFolder() + "/" + ImageCache::kIndexName;
  // Kept damaged copies of the last run go, so the folder does not fill up.
  for (const QString& name : QDir(cacheFolder()).entryList(QDir::Files | QDir::Hidden))
    if (name.startsWith(QLatin1String(ImageCache::kIndexName))) QFile::remove(cacheFolder() + "/" + name);
  {
    QFile file(index);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) abort();
    file.write(reinterpret_cast<const char*>(data), qint64(size));
  }
  QStringList first;
  {
    ImageCache cache;
    first = listed(cache);
    for (int32_t i = 0; i < cache.ItemCount(); ++i) {
      // Only pictures are listed.
      if (!PictureFile::IsPicture(cache.GetShot(i)->Location())) abort();
      cache.GetShot(i)->MakeDataString();
    }
  }
  // The constructor rewrote the index (a damaged one was kept aside first): a reload lists the
  // same shots in the same order.
  ImageCache again;
  if (listed(again) != first) abort();
  return 0;
}
