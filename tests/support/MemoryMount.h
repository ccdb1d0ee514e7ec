#pragma once
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <thread>

// A file system of one flat folder held in memory, mounted through the kernel's FUSE device at a
// temporary folder and served by a thread of the test: a real file system that the test decides
// the answers of, such as a disk that loses writes and says so only when asked to sync. Mounting
// takes root (CI runs as root). Folders inside it and links are not served.
class MemoryMount {
public:
  enum class Sync { Works, FailsWithIoError };

  explicit MemoryMount(Sync sync);
  ~MemoryMount();
  MemoryMount(const MemoryMount&) = delete;
  MemoryMount& operator=(const MemoryMount&) = delete;

  // True when mounted; Error() says why not otherwise.
  bool IsMounted() const { return mounted_; }
  QString Error() const { return error_; }
  QString Path() const { return folder_.path(); }
  // From now on every removal of a file is refused with error (an errno value), as by a disk that
  // no longer lets its files go; 0 lets them go again.
  void SetUnlinkError(int error) { unlinkError_ = error; }

private:
  struct Node {
    std::string name;
    QByteArray data;
    uint32_t mode = 0;
  };

  void serve();
  void answer(const char* request, size_t size);

  const Sync sync_;
  QTemporaryDir folder_;
  int device_ = -1;
  bool mounted_ = false;
  QString error_;
  std::atomic<bool> stop_{false};
  std::atomic<int> unlinkError_{0};
  std::map<uint64_t, Node> nodes_;
  uint64_t nextNode_ = 2;
  std::thread server_;
};
