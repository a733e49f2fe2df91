// Identities of files by handle and by name (file_identity.h): one fstat or one stat of the
// resolved host path.
#include "platform/file_identity.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/dos_errors.h"
#include "platform/dos_paths.h"
#include "file_io.h"

namespace platform {

bool handle_identity(int handle, FileIdentity* identity) {
  struct stat st;
  // Goes through file_fstat, so an SMB placeholder handle is answered by the server; on failure
  // *identity is left as it was.
  if (!identity || dos::file_fstat(handle, &st) != 0) return false;
  *identity = FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  return true;
}

int dos_file_identity(const char* path, DosFileIdentity* identity) {
  if (!path || !identity) {
    set_dos_errno(DOS_EINVAL);
    return -1;
  }
  *identity = DosFileIdentity{};
  ResolvedPath r = resolve_dos_path(path);
  if (r.error) {
    set_dos_errno(r.error);
    return -1;
  }
  if (!r.exists) return 0;
  struct stat st;
  // An entry deleted between resolution and this stat also counts as absent.
  if ((dos::smb::is_url(r.host) ? dos::smb::stat(r.host, &st) : ::stat(r.host.c_str(), &st)) != 0) {
    if (errno == ENOENT) return 0;  // gone since it was resolved
    set_dos_errno(dos_error_from_errno(errno));
    return -1;
  }
  identity->exists = true;
  identity->device = static_cast<uint64_t>(st.st_dev);
  identity->inode = static_cast<uint64_t>(st.st_ino);
  identity->size = static_cast<int64_t>(st.st_size);
  // Nanoseconds since the epoch: tv_sec 2, tv_nsec 5 gives 2000000005.
  identity->mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  identity->ctime_ns = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return 0;
}

}  // namespace platform
