#include "capture/ImageCache.h"

#include "capture/FinalShot.h"
#include "platform/Clock.h"
#include "platform/MessageBoxes.h"
#include "platform/PictureFile.h"
#include "platform/Trash.h"
#include "platform/ValueText.h"
#include "shell/App.h"
#include "shell/LocalizedStrings.h"
#include "shell/PreferenceManager.h"
#include "shell/RunTools.h"
#include "shell/VectorStorage.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <exception>

namespace {
void log(const QString& text) { RunTools::DebugWrite(text); }

// True when the bytes split exactly into length-prefixed elements: nothing cut off at the end.
bool parsesWhole(const QByteArray& s) {
  qsizetype pos = 0;
  while (pos < s.size()) {
    if (pos + 2 > s.size()) return false;
    const qsizetype length = uint8_t(s[pos]) * 256 + uint8_t(s[pos + 1]);
    pos += 2 + length;
    if (pos > s.size()) return false;
  }
  return true;
}
}  // namespace

ImageCache::ImageCache() { Initialize(); }

void ImageCache::Initialize() {
  log(QStringLiteral("ImageCache Being Built"));
  indexLocked_ = false;
  try {
    QString location =
        QFile::decodeName(ValueText::ToText(PreferenceManager::GetPref(QStringLiteral("ImageCacheFolderLocation"))));
    if (location.isEmpty() || !QFileInfo(location).isDir()) {
      location = App::SupportFolder();
      PreferenceManager::SetPref(QStringLiteral("ImageCacheFolderLocation"), QFile::encodeName(location));
    }
    const QString folder = QDir::cleanPath(QDir(location).absoluteFilePath(QStringLiteral("Image Cache")));
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
      log(QStringLiteral("Error creating Image Cache Folder. Screen Capture Disabled. Please contact developer."));
      MessageBoxes::Show(LocalizedStrings::kInitializationError());
      if (TheApp()) TheApp()->Quit();
      return;
    }
    CacheFolder = folder;
    LoadPicData();
    DetectNewItems();
    log(QStringLiteral("ImageCache Ready"));
  } catch (const std::exception& e) {
    log(QStringLiteral("nilobject in ImageCache constructor"));
    log(QString::fromUtf8(e.what()));
  }
}

bool ImageCache::AddItem(const std::shared_ptr<FinalShot>& shot) {
  if (!shot) {
    log(QStringLiteral("ImageCache::AddItem: no shot"));
    return false;
  }
  const QString path = shot->Location();
  if (path.isEmpty() || !QFileInfo::exists(path)) {
    log(QStringLiteral("ImageCache::AddItem: the shot has no picture file; not added"));
    return false;
  }
  if (ownedPaths_.contains(QDir::cleanPath(path))) {
    log(QStringLiteral("ImageCache::AddItem: already listed: ") + path);
    return false;
  }
  listShot(shot);
  SavePicData();
  return true;
}

std::shared_ptr<FinalShot> ImageCache::GetShot(int32_t index) const {
  if (index < 0 || size_t(index) >= shots.size()) return nullptr;
  return shots[size_t(index)];
}

void ImageCache::DeleteItem(const std::shared_ptr<FinalShot>& shot) {
  log(QStringLiteral("globalCache.removeshot"));
  if (!shot) return;
  for (size_t i = shots.size(); i-- > 0;) {
    if (shots[i] != shot) continue;
    // A file that could not be trashed stays listed; unlisted it would come back as a stray.
    if (shot->Delete() || !QFileInfo::exists(shot->Location())) {
      unlistAt(i);
    } else {
      log(QStringLiteral("globalCache.removeshot: kept ") + shot->Location() +
          QStringLiteral(", its file could not be moved to the Trash"));
    }
  }
}

bool ImageCache::SavePicData() {
  if (CacheFolder.isEmpty()) {
    log(QStringLiteral("Error acccessing cache folder."));
    return false;
  }
  if (indexLocked_) {
    log(QStringLiteral("error writing picdata: the damaged index could not be kept, so it is left as it is"));
    return false;
  }
  // The string form of a VectorStorage of the records, built in one buffer: this runs after every shot.
  QByteArray data;
  data.reserve(qsizetype(shots.size()) * 160);
  for (const std::shared_ptr<FinalShot>& shot : shots) {
    const QByteArray record = shot->MakeDataString();
    if (record.size() > VectorStorage::kMaxElementBytes) {
      log(QStringLiteral("ImageCache: the record of ") + shot->Location() + QStringLiteral(" is too long to store"));
      continue;
    }
    data.append(char(record.size() >> 8));
    data.append(char(record.size() & 0xFF));
    data.append(record);
  }

  // Written beside the old index and renamed over it: a failure never leaves half an index.
  QSaveFile file(QDir(CacheFolder).filePath(QLatin1String(kIndexName)));
  // Unbuffered, so a short write (a full disk, a file size limit) shows in write's count: through
  // the buffer it would be lost at commit and half an index renamed over the whole one.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
    log(QStringLiteral("error writing picdata: ") + file.errorString());
    return false;
  }
  if (file.write(data) != data.size() || !file.commit()) {
    log(QStringLiteral("error writing picdata: ") + file.errorString());
    file.cancelWriting();
    return false;
  }
  return true;
}

void ImageCache::LoadPicData() {
  log(QStringLiteral("ImageCache::Load"));
  QDir folder(CacheFolder);
  if (!folder.exists()) {
    log(QStringLiteral("imagecache.load {creating cache folder}"));
    QDir().mkpath(CacheFolder);
  }
  const QString indexPath = folder.filePath(QLatin1String(kIndexName));
  const QFileInfo info(indexPath);
  if (!info.exists()) {
    log(QStringLiteral("Failed loading picdata.txt (File doesn't exist)"));
    return;
  }
  QFile file(indexPath);
  if (!file.open(QIODevice::ReadOnly)) {
    log(QStringLiteral("Failed reading picdata.txt"));
    log(indexPath + QStringLiteral(": ") + file.errorString());
    // The Trash keeps it; if even that fails the index must not be overwritten.
    if (!Trash::MoveToTrash(indexPath)) {
      log(QStringLiteral("ImageCache::Load: picdata.txt could not be moved to the Trash either"));
      indexLocked_ = true;
    }
    return;
  }
  const QByteArray data = file.readAll();
  const bool readWhole = file.error() == QFileDevice::NoError && data.size() == info.size();
  file.close();

  QString damage;
  if (!readWhole) damage = QStringLiteral("it could not be read to its end");
  else if (!parsesWhole(data)) damage = QStringLiteral("it ends inside a record");

  VectorStorage records;
  records.SetVString(data);
  log(QStringLiteral("%1 elements in vectorStorage").arg(records.Elements.size()));

  // Records of this load by file, to tell an exact repeat from two different records for one file.
  QHash<QString, QByteArray> loaded;
  for (qsizetype i = 0; i < records.Elements.size(); ++i) {
    const QByteArray bytes = ValueText::ToText(records.Elements[i]);
    VectorStorage record;
    record.SetVString(bytes);
    const auto shot = std::make_shared<FinalShot>(record);
    if (record.Elements.size() < 8) {
      // An empty index reads as one empty record: the valid form of an empty store.
      if (!data.isEmpty()) damage = QStringLiteral("record %1 has fewer than eight values").arg(i);
      continue;
    }
    if (!parsesWhole(bytes)) damage = QStringLiteral("record %1 is cut short").arg(i);
    const QString path = shot->Location();
    if (path.isEmpty()) {
      log(QStringLiteral("ImageCache::Load: record %1 names no picture file; skipped").arg(i));
      damage = QStringLiteral("record %1 names no picture file").arg(i);
      continue;
    }
    if (!QFileInfo::exists(path)) {
      log(QStringLiteral("ImageCache::Load: the picture file of record %1 is gone; dropped: ").arg(i) + path);
      continue;
    }
    if (ownedPaths_.contains(path)) {
      log(QStringLiteral("ImageCache::Load: record %1 repeats a listed shot; skipped: ").arg(i) + path);
      const auto earlier = loaded.constFind(path);
      if (earlier != loaded.constEnd() && *earlier != bytes)
        damage = QStringLiteral("two different records name %1").arg(path);
      continue;
    }
    loaded.insert(path, bytes);
    listShot(shot);
  }
  if (!damage.isEmpty()) keepDamagedIndex(indexPath, damage);
}

void ImageCache::keepDamagedIndex(const QString& indexPath, const QString& why) {
  const QString stamp =
      QDateTime::fromSecsSinceEpoch(Clock::Current().Seconds()).toString(QStringLiteral("yyyyMMdd-hhmmss"));
  const QString base = indexPath + QStringLiteral(".damaged-") + stamp;
  QString keep = base;
  for (int n = 2; QFileInfo::exists(keep) || QFileInfo(keep).isSymLink(); ++n) keep = base + QStringLiteral("-%1").arg(n);
  if (QFile::copy(indexPath, keep)) {
    log(QStringLiteral("ImageCache::Load: picdata.txt could not be read whole (") + why +
        QStringLiteral("); the old file is kept as ") + QFileInfo(keep).fileName());
  } else {
    log(QStringLiteral("ImageCache::Load: picdata.txt could not be read whole (") + why +
        QStringLiteral(") and could not be kept; it will not be rewritten"));
    indexLocked_ = true;
  }
}

void ImageCache::DetectNewItems() {
  log(QStringLiteral("ImageCache::clearOldPics"));
  const QDir folder(CacheFolder);
  const QFileInfoList items =
      folder.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
  // From the last item to the first, so files found together are appended in reverse name order.
  for (qsizetype i = items.size() - 1; i >= 0; --i) {
    const QFileInfo& item = items[i];
    const QString name = item.fileName();
    if (!item.exists()) continue;
    // The index, its kept damaged copies and the save file's temporary are the store's own.
    if (name.startsWith(QLatin1String(kIndexName))) continue;
    if (ItemOwned(name)) continue;
    if (item.isDir()) {
      log(QStringLiteral("ImageCache::clearOldPics: a folder, left in place: ") + name);
      continue;
    }
    if (!PictureFile::IsPicture(item.absoluteFilePath())) {
      log(QStringLiteral("ImageCache::clearOldPics: not a picture, left in place: ") + name);
      continue;
    }
    listShot(std::make_shared<FinalShot>(item));
    log(QStringLiteral("ImageCache::clearOldPics: adopted ") + name);
  }
  SavePicData();
}

bool ImageCache::ItemOwned(const QString& file) const {
  return ownedNames_.value(QFileInfo(file).fileName()) > 0;
}

void ImageCache::listShot(const std::shared_ptr<FinalShot>& shot) {
  shots.push_back(shot);
  const QString path = QDir::cleanPath(shot->Location());
  ++ownedNames_[QFileInfo(path).fileName()];
  ++ownedPaths_[path];
}

void ImageCache::unlistAt(size_t index) {
  const QString path = QDir::cleanPath(shots[index]->Location());
  const QString name = QFileInfo(path).fileName();
  if (--ownedNames_[name] <= 0) ownedNames_.remove(name);
  if (--ownedPaths_[path] <= 0) ownedPaths_.remove(path);
  shots.erase(shots.begin() + qsizetype(index));
}
