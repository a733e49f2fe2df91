/* Which file an open handle or a DOS name leads to. A name can be given to another file
 * (deleted and created again by another program) while a handle keeps its own; the
 * identity (device and inode) tells the two apart. */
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

/* The identity of the file an open handle (fileno of a stream) holds; false on failure. */
PLATFORM_EXPORT bool handle_identity(int handle, FileIdentity* identity);
/* Deletes the DOS path only while it still leads to the file of that identity and no open
 * of it exists in any process; checked and done under the file's share guard, so no other
 * program can put another file under the name in between. 0, or -1 with DOS_ENOFILE (the
 * name is gone or leads to another file) or DOS_EACCES (the file is open). */
PLATFORM_EXPORT int unlink_identical(const char* path, const FileIdentity& identity);

}  // namespace platform
#endif

#endif
