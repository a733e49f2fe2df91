/* Identity of a file by name: enough to tell, without reading it, whether the file under a
 * name is still the one seen before. A file replaced under its name (written elsewhere and
 * renamed into place) has another inode; one rewritten in place another size or times. */
#ifndef PLATFORM_DOS_FILE_IDENTITY_H
#define PLATFORM_DOS_FILE_IDENTITY_H

#include "platform/types.h"

#ifdef __cplusplus
#include <cstdint>

namespace platform {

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

#endif
