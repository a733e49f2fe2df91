/* Which file an open handle leads to. A name can be given to another file (deleted and
 * created again by another program) while a handle keeps its own; the identity (device and
 * inode) tells two files apart as long as both are open (the number of a deleted file that
 * nobody holds may be given to a new one). */
#ifndef PLATFORM_FILE_IDENTITY_H
#define PLATFORM_FILE_IDENTITY_H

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

}  // namespace platform
#endif

#endif
