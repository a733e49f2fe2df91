// Private to platform/dos: the one open path of every stream and handle.
#pragma once

#include <sys/types.h>

#include "share_locks.h"

namespace platform::dos {

struct OpenRequest {
  int access = kAccessRead;  // kAccessRead | kAccessWrite
  bool create = false;
  bool exclusive = false;    // with create: fail with DOS_EEXIST when the file exists
  bool truncate = false;
  bool append = false;
  int share_flag = -1;
  mode_t permissions = 0666;
};

struct OpenedFile {
  int fd = -1;
  ShareLock share;
};

// Resolves the DOS path, opens the host file and registers its share mode; truncation
// happens only after the share check passed. Returns 0 or a DOS error (also left in
// dos_errno()).
int open_dos_file(const char* dos_path, const OpenRequest& request, OpenedFile& out);

}  // namespace platform::dos
