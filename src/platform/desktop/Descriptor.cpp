/*
 * Loops read and write until the whole request is done. Calls interrupted by a signal (EINTR) are
 * retried, and errno is handed back instead of being thrown.
 */
#include "platform/desktop/Descriptor.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace Descriptor {
int WriteAll(int fd, const char* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    // A write that takes nothing and reports no error would otherwise loop forever.
    if (n == 0) return ENOSPC;
    done += size_t(n);
  }
  return 0;
}

int ReadUpTo(int fd, char* into, size_t size, size_t* got) {
  *got = 0;
  while (*got < size) {
    const ssize_t n = ::read(fd, into + *got, size - *got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    // A read of 0 is the file's end, which leaves got below size.
    if (n == 0) break;
    *got += size_t(n);
  }
  return 0;
}

QString ErrorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }
}  // namespace Descriptor
