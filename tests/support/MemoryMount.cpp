/*
 * Serves the kernel's FUSE protocol for MemoryMount: the constructor opens /dev/fuse, mounts the
 * temporary folder with the device's descriptor in the mount options and starts a thread running
 * serve. serve waits on the device, reads one request at a time and hands it to answer, which
 * decodes the header, acts on nodes_ (the files of the single flat folder, keyed by node id) and
 * writes exactly one reply through reply, or none for the requests the kernel never awaits. The
 * destructor detaches the mount before stopping and joining the thread, and closes the device
 * last.
 */
#include "support/MemoryMount.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <linux/fuse.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {
// The root folder's node id; files take ids from nextNode_, which starts at 2, so no file id
// equals it and 0 is free to mean "none".
constexpr uint64_t kRoot = FUSE_ROOT_ID;
// The largest write offered to the kernel at FUSE_INIT; serve sizes its request buffer from it.
constexpr uint32_t kMaxWrite = 128 * 1024;

// The reply to a request: the header, then the body's parts. error is an errno value, 0 for none.
void reply(int device, uint64_t unique, int error, std::initializer_list<std::pair<const void*, size_t>> parts = {}) {
  fuse_out_header head{};
  head.unique = unique;
  // The kernel expects a negated errno in the header, so ENOENT goes out as -ENOENT.
  head.error = -error;
  std::vector<iovec> pieces{{&head, sizeof head}};
  // An error reply carries the header alone; any body parts passed with it are dropped.
  if (error == 0)
    for (const auto& [data, size] : parts) pieces.push_back({const_cast<void*>(data), size});
  size_t length = 0;
  for (const iovec& piece : pieces) length += piece.iov_len;
  // len counts the header and every part, so a bare error reply is just the header's size.
  head.len = uint32_t(length);
  // A request the kernel gave up on (interrupted) refuses its reply with ENOENT: nothing to do.
  (void)::writev(device, pieces.data(), int(pieces.size()));
}
}  // namespace

// Each failure below leaves error_ set and mounted_ false, so IsMounted reports it and the
// destructor has nothing to unmount.
MemoryMount::MemoryMount(Sync sync) : sync_(sync) {
  if (!folder_.isValid()) {
    error_ = QStringLiteral("no temporary folder");
    return;
  }
  device_ = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
  if (device_ < 0) {
    error_ = QStringLiteral("/dev/fuse: ") + QString::fromLocal8Bit(std::strerror(errno));
    return;
  }
  // The kernel is told which descriptor serves the mount and that the effective user and group own
  // it.
  const QByteArray options = QStringLiteral("fd=%1,rootmode=40000,user_id=%2,group_id=%3")
                                 .arg(device_)
                                 .arg(::geteuid())
                                 .arg(::getegid())
                                 .toLatin1();
  if (::mount("vellicor-memory", QFile::encodeName(folder_.path()).constData(), "fuse.vellicor-memory",
              MS_NOSUID | MS_NODEV, options.constData()) != 0) {
    error_ = QStringLiteral("mount: ") + QString::fromLocal8Bit(std::strerror(errno));
    ::close(device_);
    // Reset so the destructor does not close the descriptor a second time.
    device_ = -1;
    return;
  }
  mounted_ = true;
  // The server starts only once the mount exists; before that the device would have no requests.
  server_ = std::thread([this] { serve(); });
}

MemoryMount::~MemoryMount() {
  // A lazy detach cuts the kernel's connection, so a blocked read in serve ends with ENODEV
  // instead of waiting for the folder to be let go.
  if (mounted_) ::umount2(QFile::encodeName(folder_.path()).constData(), MNT_DETACH);
  stop_ = true;
  // Joined before the device is closed, so the server never reads a closed or reused descriptor.
  if (server_.joinable()) server_.join();
  if (device_ >= 0) ::close(device_);
}

void MemoryMount::serve() {
  // Room for the largest write the kernel is told it may send, and its headers.
  std::vector<char> request(kMaxWrite + 64 * 1024);
  while (!stop_) {
    pollfd wait{device_, POLLIN, 0};
    // The 100 ms timeout lets the loop see stop_ even when no request comes.
    if (::poll(&wait, 1, 100) <= 0) continue;
    const ssize_t n = ::read(device_, request.data(), request.size());
    if (n < 0 && errno == ENODEV) break;  // unmounted
    // Reads too short for a header, and read errors other than ENODEV, are skipped.
    if (n < ssize_t(sizeof(fuse_in_header))) continue;
    answer(request.data(), size_t(n));
  }
}

void MemoryMount::answer(const char* request, size_t size) {
  fuse_in_header in{};
  std::memcpy(&in, request, sizeof in);
  const char* body = request + sizeof in;
  // Assumes size is at least the header's, which serve checks before calling.
  const size_t bodySize = size - sizeof in;

  const auto attrOf = [&](uint64_t node) {
    fuse_attr attr{};
    attr.ino = node;
    attr.uid = ::geteuid();
    attr.gid = ::getegid();
    attr.blksize = 4096;
    if (node == kRoot) {
      attr.mode = S_IFDIR | 0755;
      attr.nlink = 2;
    } else {
      const Node& file = nodes_.at(node);
      attr.mode = file.mode;
      attr.nlink = 1;
      attr.size = uint64_t(file.data.size());
      // Blocks are counted in 512-byte units rounded up: a 1000-byte file has 2.
      attr.blocks = (attr.size + 511) / 512;
    }
    return attr;
  };
  // A linear search by name over every file; 0 when no file has it.
  const auto find = [&](const char* name) -> uint64_t {
    for (const auto& [node, file] : nodes_)
      if (file.name == name) return node;
    return 0;
  };
  // Only the root folder has entries.
  const auto known = [&](uint64_t node) { return node == kRoot || nodes_.count(node) != 0; };
  // The optional second part lets FUSE_CREATE send its open reply right after the entry, as one
  // reply.
  const auto entryReply = [&](uint64_t node, const void* more = nullptr, size_t moreSize = 0) {
    fuse_entry_out entry{};
    entry.nodeid = node;
    entry.generation = 1;
    entry.attr = attrOf(node);
    reply(device_, in.unique, 0, {{&entry, sizeof entry}, {more, moreSize}});
  };

  switch (in.opcode) {
    case FUSE_INIT: {
      fuse_init_in init{};
      std::memcpy(&init, body, std::min(bodySize, sizeof init));
      fuse_init_out out{};
      out.major = FUSE_KERNEL_VERSION;
      // The protocol's minor version is the lower of what the kernel offers and what the header
      // was built with.
      out.minor = std::min<uint32_t>(init.minor, FUSE_KERNEL_MINOR_VERSION);
      out.max_readahead = init.max_readahead;
      // Of the kernel's offered flags only big writes are kept, so writes may come as large as
      // max_write.
      out.flags = init.flags & FUSE_BIG_WRITES;
      out.max_background = 16;
      out.congestion_threshold = 12;
      out.max_write = kMaxWrite;
      out.time_gran = 1;
      reply(device_, in.unique, 0, {{&out, sizeof out}});
      return;
    }
    case FUSE_FORGET:
    case FUSE_BATCH_FORGET:
    case FUSE_INTERRUPT:
      // The kernel expects no reply to these; answering would be an error.
      return;  // never answered
    case FUSE_GETATTR: {
      if (!known(in.nodeid)) return reply(device_, in.unique, ENOENT);
      fuse_attr_out out{};
      out.attr = attrOf(in.nodeid);
      return reply(device_, in.unique, 0, {{&out, sizeof out}});
    }
    case FUSE_SETATTR: {
      // The root's attributes cannot be changed, and unknown nodes are refused the same way.
      if (!known(in.nodeid) || in.nodeid == kRoot) return reply(device_, in.unique, EPERM);
      fuse_setattr_in set{};
      std::memcpy(&set, body, std::min(bodySize, sizeof set));
      Node& file = nodes_.at(in.nodeid);
      // Only the permission bits change; the node stays a regular file.
      if (set.valid & FATTR_MODE) file.mode = S_IFREG | (set.mode & 07777);
      if (set.valid & FATTR_SIZE) {
        const qsizetype length = qsizetype(set.size);
        // Truncates or zero-pads: setting a 4-byte file's size to 10 appends 6 zero bytes.
        file.data = length <= file.data.size() ? file.data.left(length)
                                               : file.data + QByteArray(length - file.data.size(), '\0');
      }
      fuse_attr_out out{};
      out.attr = attrOf(in.nodeid);
      return reply(device_, in.unique, 0, {{&out, sizeof out}});
    }
    case FUSE_LOOKUP: {
      // The body is the NUL-terminated name; only the root has entries to look up.
      const uint64_t node = in.nodeid == kRoot ? find(body) : 0;
      return node ? entryReply(node) : reply(device_, in.unique, ENOENT);
    }
    case FUSE_CREATE: {
      fuse_create_in create{};
      std::memcpy(&create, body, sizeof create);
      const char* name = body + sizeof create;
      if (in.nodeid != kRoot) return reply(device_, in.unique, ENOENT);
      // A name already in the folder is refused, so names stay unique and find's first match is
      // the only one.
      if (find(name)) return reply(device_, in.unique, EEXIST);
      const uint64_t node = nextNode_++;
      // The umask is applied here: mode 0666 with umask 022 gives 0644.
      nodes_[node] = Node{name, {}, S_IFREG | (create.mode & 07777 & ~create.umask)};
      fuse_open_out open{};
      // The handle is the node id, so reads and writes find their file from the header's node id
      // alone.
      open.fh = node;
      return entryReply(node, &open, sizeof open);
    }
    case FUSE_OPEN:
    case FUSE_OPENDIR: {
      if (!known(in.nodeid)) return reply(device_, in.unique, ENOENT);
      fuse_open_out open{};
      open.fh = in.nodeid;
      return reply(device_, in.unique, 0, {{&open, sizeof open}});
    }
    case FUSE_READ: {
      fuse_read_in read{};
      std::memcpy(&read, body, std::min(bodySize, sizeof read));
      if (!nodes_.count(in.nodeid)) return reply(device_, in.unique, EBADF);
      const QByteArray& data = nodes_.at(in.nodeid).data;
      // Clamped to the data: a 100-byte file read at offset 80 for 4096 bytes gives 20 bytes; an
      // offset past the end gives none.
      const qsizetype from = std::min<qsizetype>(qsizetype(read.offset), data.size());
      const qsizetype length = std::min<qsizetype>(qsizetype(read.size), data.size() - from);
      return reply(device_, in.unique, 0, {{data.constData() + from, size_t(length)}});
    }
    case FUSE_WRITE: {
      fuse_write_in write{};
      std::memcpy(&write, body, sizeof write);
      if (!nodes_.count(in.nodeid)) return reply(device_, in.unique, EBADF);
      QByteArray& data = nodes_.at(in.nodeid).data;
      const qsizetype end = qsizetype(write.offset + write.size);
      // A write past the end first fills the gap with zero bytes.
      if (data.size() < end) data.append(QByteArray(end - data.size(), '\0'));
      std::memcpy(data.data() + write.offset, body + sizeof write, write.size);
      fuse_write_out out{};
      out.size = write.size;
      return reply(device_, in.unique, 0, {{&out, sizeof out}});
    }
    case FUSE_FSYNC:
      // The one place the Sync choice shows: a sync either succeeds or reports an I/O error.
      return reply(device_, in.unique, sync_ == Sync::Works ? 0 : EIO);
    case FUSE_FLUSH:
    case FUSE_RELEASE:
    case FUSE_RELEASEDIR:
    case FUSE_FSYNCDIR:
      return reply(device_, in.unique, 0);
    case FUSE_READDIR: {
      fuse_read_in read{};
      std::memcpy(&read, body, std::min(bodySize, sizeof read));
      // Listed as ".", "..", then the files in node-id order, so an offset keeps naming the same
      // entry while the folder is unchanged.
      std::vector<std::pair<uint64_t, std::string>> all{{kRoot, "."}, {kRoot, ".."}};
      for (const auto& [node, file] : nodes_) all.emplace_back(node, file.name);
      std::vector<char> out;
      // The offset of an entry is the index of the one after it.
      for (size_t i = size_t(read.offset); i < all.size(); ++i) {
        const std::string& name = all[i].second;
        const size_t length = FUSE_DIRENT_ALIGN(FUSE_NAME_OFFSET + name.size());
        // Stops before the entry that would overflow the caller's buffer; the next read resumes
        // from that entry's index.
        if (out.size() + length > read.size) break;
        std::vector<char> entry(length, '\0');
        fuse_dirent dirent{};
        dirent.ino = all[i].first;
        dirent.off = i + 1;
        dirent.namelen = uint32_t(name.size());
        dirent.type = all[i].first == kRoot ? DT_DIR : DT_REG;
        // Only the fixed part of the dirent is copied; the name follows it, zero-padded to the
        // aligned length.
        std::memcpy(entry.data(), &dirent, FUSE_NAME_OFFSET);
        std::memcpy(entry.data() + FUSE_NAME_OFFSET, name.data(), name.size());
        out.insert(out.end(), entry.begin(), entry.end());
      }
      return reply(device_, in.unique, 0, {{out.data(), out.size()}});
    }
    case FUSE_UNLINK: {
      const uint64_t node = in.nodeid == kRoot ? find(body) : 0;
      if (!node) return reply(device_, in.unique, ENOENT);
      // Checked after the lookup, so a missing file still gets ENOENT whatever error is set.
      if (const int error = unlinkError_) return reply(device_, in.unique, error);
      nodes_.erase(node);
      return reply(device_, in.unique, 0);
    }
    case FUSE_RENAME:
    case FUSE_RENAME2: {
      uint64_t newFolder = 0;
      size_t names = 0;
      if (in.opcode == FUSE_RENAME) {
        fuse_rename_in rename{};
        std::memcpy(&rename, body, sizeof rename);
        newFolder = rename.newdir;
        names = sizeof rename;
      } else {
        fuse_rename2_in rename{};
        std::memcpy(&rename, body, sizeof rename);
        // Any rename flag is refused, so only a plain rename is served.
        if (rename.flags != 0) return reply(device_, in.unique, EINVAL);
        newFolder = rename.newdir;
        names = sizeof rename;
      }
      const char* from = body + names;
      // The old and new names follow the fixed part, each ended by a NUL.
      const char* to = from + std::strlen(from) + 1;
      const uint64_t node = in.nodeid == kRoot ? find(from) : 0;
      if (!node || newFolder != kRoot) return reply(device_, in.unique, ENOENT);
      // A file already holding the new name is dropped; renaming a file to its own name keeps it.
      if (const uint64_t replaced = find(to); replaced && replaced != node) nodes_.erase(replaced);
      nodes_.at(node).name = to;
      return reply(device_, in.unique, 0);
    }
    default:
      // Extended attributes, access checks, folders, links and the rest: not served.
      return reply(device_, in.unique, ENOSYS);
  }
}
