/* The one call through which the DOS file layer sets and tests the byte-range locks that
 * carry share modes between processes. It can be replaced, so that a test can make locks fail
 * as they do on a file system that refuses them (an NFS mount without its lock manager). */
#pragma once

#include "platform/api.h"

struct flock;

namespace platform {

/* fcntl(fd, command, lock) for F_OFD_SETLK, F_OFD_SETLKW and F_OFD_GETLK: 0, or -1 with errno. */
using FileLockCall = int (*)(int fd, int command, struct flock* lock);

/* Installs `call` (null: the host's fcntl again) and returns the one it replaces. */
PLATFORM_EXPORT FileLockCall set_file_lock_call(FileLockCall call);

}  // namespace platform
