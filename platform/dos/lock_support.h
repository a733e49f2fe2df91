// Private to platform/dos: whether byte-range locks on a file reach every host that shares it,
// and the one report when they do not.
#pragma once

#include <sys/types.h>

#include <string>

namespace platform::dos {

// The reason why locks on files of the device `dev` stay on this host (an NFS mount with
// "nolock" or "local_lock=...", a CIFS mount with "nobrl"), or "" when they are forwarded.
// Read from the mount table once per device.
std::string local_only_locks(dev_t dev);

// Writes, once per directory, why files below the directory of host_path are not opened:
// `cause` says what failed. Returns DOS_EDEADLOCK (locking violation) for the caller to give.
int refuse_without_locks(const std::string& host_path, const std::string& cause);

}  // namespace platform::dos
