#pragma once
#include <QString>

#include <cstddef>

// Whole reads and writes on an open file descriptor, and the system's words for an errno value:
// the loops every writer of our files needs, in one place.
namespace Descriptor {
// Writes all size bytes. 0 when done, else the errno of the write that failed; a disk that fills
// up first takes part of a write without an error, so the writes go on until one says why
// (ENOSPC when a write takes nothing and says nothing).
int WriteAll(int fd, const char* data, size_t size);
// Reads up to size bytes, fewer only at the file's end; got is what was read. 0, or the errno of
// the read that failed.
int ReadUpTo(int fd, char* into, size_t size, size_t* got);
// "No space left on device": strerror in the user's locale.
QString ErrorText(int error);
}  // namespace Descriptor
