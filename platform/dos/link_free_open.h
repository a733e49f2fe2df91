// Private to platform/dos: opening host files below a drive's directory without following a
// symbolic link. Files of a drive (the post office, the local mail folder) are plain files and
// directories: a link below the drive's directory could lead a write into a file beside them
// that the user who planted it may not write himself. The drive's directory itself, and the
// directories above it, may be links (an administrator's choice in drives.ini).
#pragma once

#include <sys/types.h>

#include <string>

namespace platform::dos {

// open(2) of `host`, which is `root` or lies below it, where no name below `root` may be a
// symbolic link (the last one included). -1 with errno on failure: ELOOP when a link is met.
int open_below_root(const std::string& root, const std::string& host, int flags, mode_t mode = 0);

// An O_PATH descriptor of the directory holding the last name of `host`, reached the same
// way, and that last name; -1 with errno.
int open_parent_below_root(const std::string& root, const std::string& host, std::string& last_name);

// Says once per host path on stderr that `dos_path` (host `host`) is or passes a symbolic link
// and was refused, and returns DOS_EACCES for the caller to give.
int refuse_link(const std::string& dos_path, const std::string& host);

}  // namespace platform::dos
