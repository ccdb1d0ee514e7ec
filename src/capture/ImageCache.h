#pragma once
#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class FinalShot;

// The ordered list of stored shots, oldest first, with their folder "Image Cache" and its index
// "picdata.txt" (one shot record per listed shot). One entry per picture file.
class ImageCache {
public:
  // Finds or makes the folder, loads the index, adopts unlisted picture files and writes the index.
  // Listed files are not opened at load: their kind is checked when they are deleted.
  ImageCache();
  ImageCache(const ImageCache&) = delete;
  ImageCache& operator=(const ImageCache&) = delete;

  // The constructor's work; run again on the live instance after "ImageCacheFolderLocation" has
  // changed. Shots already listed stay; nothing is listed twice.
  void Initialize();

  // Appends a saved shot and rewrites the index. A shot without an existing picture file, or whose
  // file is already listed, is refused with a log line; returns whether the shot was appended.
  bool AddItem(const std::shared_ptr<FinalShot>& shot);
  int32_t ItemCount() const { return int32_t(shots.size()); }
  // Null outside 0 .. ItemCount() - 1.
  std::shared_ptr<FinalShot> GetShot(int32_t index) const;
  // Whether this very shot is listed (a deleted one no longer is).
  bool Contains(const std::shared_ptr<FinalShot>& shot) const;
  // Moves the shot's file to the Trash and removes the shot from the list; a shot whose file could
  // not be moved stays listed. A file that is not a picture is unlisted but never trashed. The
  // index is not rewritten.
  void DeleteItem(const std::shared_ptr<FinalShot>& shot);
  // Replaces "picdata.txt" atomically with the records of the list. False, logged, when it fails.
  bool SavePicData();
  // The image cache folder's absolute path; empty before a folder could be had.
  QString StorageFolder() const { return CacheFolder; }
  // True when a listed shot's picture file has the name of the given file (folders are not compared).
  bool ItemOwned(const QString& file) const;

  static constexpr const char* kIndexName = "picdata.txt";

private:
  // The folder's entries by name with their kind as the directory gives it (a dirent d_type), read
  // once for the load and the scan: a stat for each of 100,000 shots would slow every start.
  struct FolderListing {
    bool read = false;
    QHash<QString, unsigned char> kinds;
  };
  enum class FileKind { Missing, Regular, Other };
  static FolderListing ReadFolder(const QString& folder);
  FileKind KindOf(const QString& path, const FolderListing& listing) const;
  void LoadPicData(const FolderListing& listing);
  // Adopts the folder's picture files that no listed shot owns, then SavePicData.
  void DetectNewItems(const FolderListing& listing);
  void listShot(const std::shared_ptr<FinalShot>& shot);
  void unlistAt(size_t index);
  // Keeps a copy of an index that could not be read whole before it is rewritten.
  void keepDamagedIndex(const QString& indexPath, const QString& why);

  std::vector<std::shared_ptr<FinalShot>> shots;
  QString CacheFolder;
  // Ownership by hash, so start-up stays linear in the number of shots and files.
  QHash<QString, int> ownedNames_;
  QHash<QString, int> ownedPaths_;
  // Set when a damaged index could not be kept: it is then never overwritten in this run.
  bool indexLocked_ = false;
  // The index as the load read it, when it was whole: the start's save leaves a file that would
  // be written again unchanged alone (a store of 100,000 shots has an index of some 16 MB).
  QByteArray unchangedIndex_;
};
