/*
 * Keeps pictures in a list ordered most recently used first, plus a map from key to list node, so
 * lookups need no scan. Put and Get move an entry to the front, and trim drops entries from the
 * back; bytes_ must always equal the sum of the listed pictures' sizes.
 */
#include "capture/RawPictureCache.h"

RawPictureCache& RawPictureCache::Instance() {
  // Never destroyed: shots held in static storage may outlive any ordinary static.
  static RawPictureCache* instance = new RawPictureCache();
  return *instance;
}

RawPictureCache& RawPictureCache::Thumbnails() {
  static RawPictureCache* instance = new RawPictureCache(kThumbnailLimitBytes, 0);
  return *instance;
}

void RawPictureCache::Put(uint64_t key, const QImage& picture) {
  // Removing first keeps bytes_ right when a key is replaced, and makes a null picture erase the
  // key.
  Remove(key);
  if (picture.isNull()) return;
  order_.push_front(Entry{key, picture});
  entries_[key] = order_.begin();
  bytes_ += picture.sizeInBytes();
  trim();
}

QImage RawPictureCache::Get(uint64_t key) {
  const auto found = entries_.find(key);
  if (found == entries_.end()) return QImage();
  // splice moves the node without invalidating the iterator stored in the map.
  order_.splice(order_.begin(), order_, found->second);
  return found->second->picture;
}

void RawPictureCache::Remove(uint64_t key) {
  const auto found = entries_.find(key);
  if (found == entries_.end()) return;
  bytes_ -= found->second->picture.sizeInBytes();
  order_.erase(found->second);
  entries_.erase(found);
}

void RawPictureCache::Clear() {
  order_.clear();
  entries_.clear();
  bytes_ = 0;
}

void RawPictureCache::SetLimit(qint64 bytes) {
  limit_ = bytes;
  trim();
}

void RawPictureCache::trim() {
  // The byte bound never drops the last picture, so one picture over the limit stays; the count
  // bound has no floor. With Instance's bounds, a third small Put drops the oldest picture.
  while ((bytes_ > limit_ && order_.size() > 1) || (maxCount_ > 0 && order_.size() > size_t(maxCount_))) {
    const Entry& oldest = order_.back();
    bytes_ -= oldest.picture.sizeInBytes();
    // The map entry goes before pop_back, because oldest refers into the node being popped.
    entries_.erase(oldest.key);
    order_.pop_back();
  }
}
