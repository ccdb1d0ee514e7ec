#include "capture/ImageCache.h"

#include "capture/FinalShot.h"
#include "capture/GlobalCapture.h"
#include "platform/dialogs/MessageBoxes.h"
#include "platform/pictures/PictureFile.h"
#include "platform/desktop/Descriptor.h"
#include "platform/desktop/StoredFile.h"
#include "platform/desktop/Trash.h"
#include "platform/ValueText.h"
#include "shell/App.h"
#include "shell/LocalizedStrings.h"
#include "shell/PreferenceManager.h"
#include "shell/RunTools.h"
#include "shell/VectorStorage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QMap>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <exception>
#include <sys/stat.h>
#include <utility>

namespace {
void log(const QString& text) { RunTools::DebugWrite(text); }

// Makes folder and what is missing above it: 0, else the errno of the step that failed (a file
// or a link that names nothing at its name: EEXIST).
int makeFolder(const QString& folder) {
  if (QDir().mkpath(folder)) return 0;
  // The toolkit keeps the reason to itself: the last step once more, for the system's.
  if (::mkdir(QFile::encodeName(folder).constData(), 0777) == 0) return 0;
  const int error = errno;
  if (QFileInfo(folder).isDir()) return 0;
  return error != 0 ? error : EIO;
}

// The largest index read: about half a million shots' records.
constexpr qint64 kMaxIndexBytes = 128 * 1024 * 1024;
// Eight values of at least their two length bytes each.
constexpr qsizetype kMinRecordBytes = 16;

// What a load found wrong, one log line per kind however many records share it: a damaged index
// may hold millions of them.
class LoadFindings {
public:
  void note(const QString& kind, qsizetype record, const QString& example, bool damage) {
    // A damaged index repeats one kind millions of times: the last one is found without a lookup.
    if (!last_ || lastKind_ != kind) {
      last_ = &kinds_[kind];
      lastKind_ = kind;
    }
    Finding& f = *last_;
    if (f.count++ == 0) {
      f.firstRecord = record;
      f.example = example;
    }
    if (damage && damage_.isEmpty()) damage_ = kind;
  }
  void report() const {
    for (auto it = kinds_.cbegin(); it != kinds_.cend(); ++it) {
      QString line = QStringLiteral("ImageCache::Load: %1: %2 record(s), the first is record %3")
                         .arg(it.key())
                         .arg(it->count)
                         .arg(it->firstRecord);
      if (!it->example.isEmpty()) line += QStringLiteral(": ") + it->example;
      RunTools::DebugWrite(line);
    }
  }
  // The first kind that makes the index damaged; empty when none did.
  QString damage() const { return damage_; }

private:
  struct Finding {
    qsizetype count = 0;
    qsizetype firstRecord = 0;
    QString example;
  };
  QMap<QString, Finding> kinds_;
  QString damage_;
  // QMap keeps its nodes in place as others are added.
  Finding* last_ = nullptr;
  QString lastKind_;
};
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
    const int notMade = QFileInfo(folder).isDir() ? 0 : makeFolder(folder);
    if (notMade != 0) {
      log(QStringLiteral("Error creating Image Cache Folder. Screen Capture Disabled. Please contact developer."));
      const bool starting = TheApp() && TheApp()->IsOpening();
      App::TellWhy(QStringLiteral("the image cache folder \"%1\" cannot be made (%2); Vellicor keeps its shots there "
                                  "and cannot %3.")
                       .arg(QDir::toNativeSeparators(folder), Descriptor::ErrorText(notMade),
                            starting ? QStringLiteral("start") : QStringLiteral("go on")));
      MessageBoxes::Show(LocalizedStrings::kInitializationError());
      if (TheApp()) TheApp()->QuitFailing();
      return;
    }
    CacheFolder = folder;
    const FolderListing listing = ReadFolder(CacheFolder);
    LoadPicData(listing);
    DetectNewItems(listing);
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
  if (shot->MakeDataString().size() > VectorStorage::kMaxElementBytes) {
    // Listed now, it would vanish from the index at the next save; the user hears of it instead.
    log(QStringLiteral("ImageCache::AddItem: the record of ") + path + QStringLiteral(" is too long to store; not added"));
    MessageBoxes::Show(GlobalCapture::CaptureErrorMessage());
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

bool ImageCache::Contains(const std::shared_ptr<FinalShot>& shot) const {
  return shot && std::find(shots.begin(), shots.end(), shot) != shots.end();
}

void ImageCache::DeleteItem(const std::shared_ptr<FinalShot>& shot) {
  log(QStringLiteral("globalCache.removeshot"));
  if (!shot) return;
  for (size_t i = shots.size(); i-- > 0;) {
    if (shots[i] != shot) continue;
    // Only pictures are moved to the Trash: a listed file of any other kind (a damaged or edited
    // index may name any file) is unlisted and left where it is.
    if (QFileInfo::exists(shot->Location()) && !PictureFile::IsPicture(shot->Location())) {
      log(QStringLiteral("globalCache.removeshot: not a picture, unlisted and left in place: ") + shot->Location());
      unlistAt(i);
      continue;
    }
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

  // The start writes the index it has just read; when that would change nothing, the file stays.
  const QByteArray unchanged = std::exchange(unchangedIndex_, QByteArray());
  if (!unchanged.isNull() && data == unchanged) {
    const QFileInfo index(QDir(CacheFolder).filePath(QLatin1String(kIndexName)));
    if (index.isFile() && !index.isSymLink() && index.size() == data.size()) return true;
  }

  // Written beside the old index and renamed over it: a failure never leaves half an index, and
  // a link at its name is replaced, never written through.
  QString why;
  if (!StoredFile::Replace(QDir(CacheFolder).filePath(QLatin1String(kIndexName)), data, &why)) {
    log(QStringLiteral("error writing picdata: ") + why);
    return false;
  }
  return true;
}

void ImageCache::LoadPicData(const FolderListing& listing) {
  log(QStringLiteral("ImageCache::Load"));
  unchangedIndex_.clear();
  QDir folder(CacheFolder);
  if (!folder.exists()) {
    log(QStringLiteral("imagecache.load {creating cache folder}"));
    QDir().mkpath(CacheFolder);
  }
  const QString indexPath = folder.filePath(QLatin1String(kIndexName));
  QByteArray data;
  QString why;
  const StoredFile::Status status = StoredFile::Read(indexPath, kMaxIndexBytes, data, &why);
  if (status == StoredFile::Status::Missing) {
    log(QStringLiteral("Failed loading picdata.txt (File doesn't exist)"));
    return;
  }
  if (status != StoredFile::Status::Ok) {
    log(QStringLiteral("Failed reading picdata.txt"));
    log(indexPath + QStringLiteral(": ") + why);
    // The Trash keeps it; if even that fails the index must not be overwritten.
    if (!Trash::MoveToTrash(indexPath)) {
      log(QStringLiteral("ImageCache::Load: picdata.txt could not be moved to the Trash either"));
      indexLocked_ = true;
    }
    return;
  }

  LoadFindings findings;
  qsizetype records = 0;
  if (!VectorStorage::IsWhole(data, &records))
    findings.note(QStringLiteral("the index ends inside a record"), 0, QString(), true);
  // Room for every record at once, so the lists and tables are not moved again and again as they
  // grow; no more than whole records of eight values could fill the file.
  records = qMin(records, data.size() / (kMinRecordBytes + 2));
  shots.reserve(shots.size() + size_t(records));
  ownedNames_.reserve(ownedNames_.size() + records);
  ownedPaths_.reserve(ownedPaths_.size() + records);

  // Records of this load by file, to tell an exact repeat from two different records for one file.
  // Kept as hashes: a copy of every record would hold the whole index a second time, in 100,000
  // small blocks at that.
  QHash<QString, size_t> loaded;
  loaded.reserve(records);
  qsizetype count = 0;
  // Walked, not split into a list first: a damaged index of millions of empty records stays cheap.
  VectorStorage::ForEachElement(data, [&](const QByteArray& bytes) {
    const qsizetype i = count++;
    if (bytes.size() < kMinRecordBytes) {
      // An empty index reads as one empty record: the valid form of an empty store.
      if (!data.isEmpty()) findings.note(QStringLiteral("fewer than eight values"), i, QString(), true);
      return;
    }
    VectorStorage record;
    record.SetVString(bytes);
    if (record.Elements.size() < 8) {
      findings.note(QStringLiteral("fewer than eight values"), i, QString(), true);
      return;
    }
    if (!VectorStorage::IsWhole(bytes)) findings.note(QStringLiteral("cut short"), i, QString(), true);
    bool damagedValue = false;
    const auto shot = std::make_shared<FinalShot>(record, &damagedValue);
    if (damagedValue) findings.note(QStringLiteral("a value out of range"), i, shot->Location(), true);
    const QString path = shot->Location();
    if (path.isEmpty()) {
      findings.note(QStringLiteral("names no picture file; skipped"), i, QString(), true);
      return;
    }
    // The files are not opened here, or a store of 100,000 shots would read 100,000 files before
    // the first hot key is answered. Their kind is checked where a file is acted on (DeleteItem;
    // opening and exporting read the picture).
    const FileKind kind = KindOf(path, listing);
    if (kind == FileKind::Missing) {
      findings.note(QStringLiteral("the picture file is gone; dropped"), i, path, false);
      return;
    }
    // A folder, a FIFO or a device is never a picture, and the directory already tells.
    if (kind != FileKind::Regular) {
      findings.note(QStringLiteral("the file is not a picture; dropped"), i, path, false);
      return;
    }
    if (ownedPaths_.contains(path)) {
      const auto earlier = loaded.constFind(path);
      const bool differs = earlier != loaded.constEnd() && *earlier != qHash(bytes);
      findings.note(differs ? QStringLiteral("two different records name one file; the first is kept")
                            : QStringLiteral("repeats a listed shot; skipped"),
                    i, path, differs);
      return;
    }
    loaded.insert(path, qHash(bytes));
    listShot(shot);
  });
  // A damaged index promised more records than it held: the room is given back.
  if (shots.capacity() > 2 * shots.size() + 1024) {
    shots.shrink_to_fit();
    ownedNames_.squeeze();
    ownedPaths_.squeeze();
  }
  log(QStringLiteral("%1 elements in vectorStorage").arg(count));
  findings.report();
  if (!findings.damage().isEmpty())
    keepDamagedIndex(indexPath, findings.damage());
  else
    unchangedIndex_ = data;
}

void ImageCache::keepDamagedIndex(const QString& indexPath, const QString& why) {
  const QString keep = StoredFile::KeepDamagedCopy(indexPath);
  if (!keep.isEmpty()) {
    log(QStringLiteral("ImageCache::Load: picdata.txt could not be read whole (") + why +
        QStringLiteral("); the old file is kept as ") + QFileInfo(keep).fileName());
  } else {
    log(QStringLiteral("ImageCache::Load: picdata.txt could not be read whole (") + why +
        QStringLiteral(") and could not be kept; it will not be rewritten"));
    indexLocked_ = true;
  }
}

void ImageCache::DetectNewItems(const FolderListing& listing) {
  log(QStringLiteral("ImageCache::clearOldPics"));
  const QDir folder(CacheFolder);
  // Names only, unsorted: nearly every item is a listed shot's file, and only the others need a
  // stat and an order. Sorted as QDir::Name sorts (by UTF-16 code units, letter case counting).
  QStringList names;
  QStringList indexNames;
  const QStringList entries =
      listing.read ? listing.kinds.keys()
                   : folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
  for (const QString& name : entries) {
    // The index, its kept damaged copies and the save file's temporary are the store's own.
    if (name.startsWith(QLatin1String(kIndexName))) {
      indexNames << name;
      continue;
    }
    if (ownedNames_.value(name) > 0) continue;
    names << name;
  }
  // An index write cut off by the end of an earlier run left its new file beside the index.
  for (const QString& name : StoredFile::RemoveReplaceLeftovers(CacheFolder, {QLatin1String(kIndexName)}, indexNames))
    log(QStringLiteral("ImageCache::clearOldPics: removed a new index an earlier run did not finish: ") + name);
  std::sort(names.begin(), names.end());
  // From the last item to the first, so files found together are appended in reverse name order.
  for (qsizetype i = names.size() - 1; i >= 0; --i) {
    const QFileInfo item(folder.filePath(names[i]));
    const QString& name = names[i];
    if (!item.exists()) continue;
    if (name.startsWith(QLatin1String(PictureFile::kPartialPrefix)) && !item.isDir()) {
      // A picture whose writing was cut off by the end of an earlier run.
      if (QFile::remove(item.absoluteFilePath()))
        log(QStringLiteral("ImageCache::clearOldPics: removed a picture left half written: ") + name);
      continue;
    }
    if (item.isDir()) {
      log(QStringLiteral("ImageCache::clearOldPics: a folder, left in place: ") + name);
      continue;
    }
    if (!PictureFile::IsCompletePicture(item.absoluteFilePath())) {
      log(QStringLiteral("ImageCache::clearOldPics: not a whole picture, left in place: ") + name);
      continue;
    }
    listShot(std::make_shared<FinalShot>(item));
    log(QStringLiteral("ImageCache::clearOldPics: adopted ") + name);
  }
  SavePicData();
}

ImageCache::FolderListing ImageCache::ReadFolder(const QString& folder) {
  FolderListing listing;
  DIR* dir = ::opendir(QFile::encodeName(folder).constData());
  if (!dir) return listing;
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const char* name = entry->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    listing.kinds.insert(QFile::decodeName(name), entry->d_type);
  }
  // A listing cut short by an error is not used: every file is then asked about on its own.
  listing.read = errno == 0;
  ::closedir(dir);
  if (!listing.read) listing.kinds.clear();
  return listing;
}

ImageCache::FileKind ImageCache::KindOf(const QString& path, const FolderListing& listing) const {
  // A file straight in the cache folder, as the program's own shots are, is looked up in the listing.
  if (listing.read && path.size() > CacheFolder.size() + 1 && path.startsWith(CacheFolder) &&
      path.at(CacheFolder.size()) == QLatin1Char('/') && path.indexOf(QLatin1Char('/'), CacheFolder.size() + 1) < 0) {
    const QString name = path.mid(CacheFolder.size() + 1);
    const auto it = listing.kinds.constFind(name);
    // Not "." or "..", which the listing leaves out.
    if (it == listing.kinds.constEnd() && name != QLatin1String(".") && name != QLatin1String(".."))
      return FileKind::Missing;
    if (it != listing.kinds.constEnd() && *it == DT_REG) return FileKind::Regular;
    // A link is followed, and a file system that does not tell the kind is asked, as below.
    if (it != listing.kinds.constEnd() && *it != DT_LNK && *it != DT_UNKNOWN) return FileKind::Other;
  }
  const QFileInfo file(path);
  if (!file.exists()) return FileKind::Missing;
  return file.isFile() ? FileKind::Regular : FileKind::Other;
}

bool ImageCache::ItemOwned(const QString& file) const {
  return ownedNames_.value(QFileInfo(file).fileName()) > 0;
}

void ImageCache::listShot(const std::shared_ptr<FinalShot>& shot) {
  shots.push_back(shot);
  const QString path = QDir::cleanPath(shot->Location());
  // The name as QFileInfo::fileName gives it, without a QFileInfo for each of 100,000 shots.
  ++ownedNames_[path.mid(path.lastIndexOf(QLatin1Char('/')) + 1)];
  ++ownedPaths_[path];
}

void ImageCache::unlistAt(size_t index) {
  const QString path = QDir::cleanPath(shots[index]->Location());
  const QString name = QFileInfo(path).fileName();
  if (--ownedNames_[name] <= 0) ownedNames_.remove(name);
  if (--ownedPaths_[path] <= 0) ownedPaths_.remove(path);
  shots.erase(shots.begin() + qsizetype(index));
}
