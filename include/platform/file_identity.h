/* Which file a name or an open handle leads to.
 *
 * A name can be given to another file (deleted and created again, or written elsewhere and
 * renamed into place by another program) while a handle keeps its own. The identity (device
 * and inode) tells two files apart as long as both are open; the number of a deleted file that
 * nobody holds may be given to a new one at once. A name's identity adds size and times, so a
 * file rewritten in place is told apart too, without reading it. */
#pragma once

#include "platform/types.h"

#ifdef __cplusplus
#include <cstdint>

namespace platform {

struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

/* The identity of the file an open handle (sopen, or fileno of a stream) holds; false on
 * failure. */
PLATFORM_EXPORT bool handle_identity(int handle, FileIdentity* identity);

struct DosFileIdentity {
  bool exists = false;  /* false: nothing under the name (the other fields are 0) */
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t mtime_ns = 0; /* last write, nanoseconds since the epoch */
  int64_t ctime_ns = 0; /* last change of the entry (a rename or a write) */
  bool operator==(const DosFileIdentity&) const = default;
};

/* Fills identity for the DOS path. A missing file gives 0 and exists = false; -1 with
 * DOS_ENOPATH when a directory on the way is missing (also in dos_errno()). */
PLATFORM_EXPORT int dos_file_identity(const char* path, DosFileIdentity* identity);

}  // namespace platform
#endif
