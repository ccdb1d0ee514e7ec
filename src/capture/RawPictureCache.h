#pragma once
#include <QImage>

#include <cstdint>
#include <list>
#include <unordered_map>

// The process-wide cache of decoded shot pictures, bounded by size and count: the least recently
// used pictures are dropped first. Only pictures that can be loaded again from their unchanging file
// belong here. Used on the event thread only.
class RawPictureCache {
public:
  // Shot pictures: what is being looked at, the newest shot and the browser's preview. Others
  // reload from their files when wanted again, which keeps memory flat however many shots are taken.
  static constexpr qint64 kDefaultLimitBytes = qint64(72) * 1024 * 1024;
  static constexpr int kMaxPictures = 2;
  // About 1,300 thumbnails of 80 x 80: dozens of screens of the browser's strip.
  static constexpr qint64 kThumbnailLimitBytes = qint64(32) * 1024 * 1024;

  // maxCount 0: bounded by bytes only.
  explicit RawPictureCache(qint64 limitBytes = kDefaultLimitBytes, int maxCount = kMaxPictures)
      : limit_(limitBytes), maxCount_(maxCount) {}

  static RawPictureCache& Instance();
  // The same kind of store for the shots' thumbnails, under its own bound: thousands of shots
  // would otherwise keep one each for as long as they live.
  static RawPictureCache& Thumbnails();

  // Keeps the picture under the key as the most recently used, dropping older ones over the limit.
  void Put(uint64_t key, const QImage& picture);
  // The picture kept under the key, now the most recently used; a null picture when none is kept.
  QImage Get(uint64_t key);
  void Remove(uint64_t key);
  void Clear();
  // The bound in bytes; lowering it drops pictures at once. The newest picture is always kept, and
  // never more than the count bound.
  void SetLimit(qint64 bytes);
  qint64 Limit() const { return limit_; }
  qint64 Bytes() const { return bytes_; }
  int Count() const { return int(entries_.size()); }

private:
  struct Entry {
    uint64_t key;
    QImage picture;
  };
  void trim();

  std::list<Entry> order_;  // most recently used first
  std::unordered_map<uint64_t, std::list<Entry>::iterator> entries_;
  qint64 limit_;
  int maxCount_;
  qint64 bytes_ = 0;
};
