// Identities of open files and names (file_identity.h). The identity-checked delete runs
// inside the share guard of the file the name leads to (share_locks.h): a program that
// wants to delete that file and create another under its name needs the same guard, so
// between the check and the delete the name cannot change hands.
#include "platform/file_identity.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "share_locks.h"
#include "platform/dos_errors.h"
#include "platform/dos_paths.h"

namespace platform {
namespace {

FileIdentity identity_of(const struct stat& st) {
  return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

int fail(int error) {
  set_dos_errno(error);
  return -1;
}

}  // namespace

bool handle_identity(int handle, FileIdentity* identity) {
  struct stat st;
  if (!identity || ::fstat(handle, &st) != 0) return false;
  *identity = identity_of(st);
  return true;
}

int unlink_identical(const char* path, const FileIdentity& identity) {
  if (!path) return fail(DOS_ENOPATH);
  ResolvedPath r = resolve_dos_path(path);
  if (r.error) return fail(r.error);
  if (!r.exists || r.is_directory) return fail(DOS_ENOFILE);
  const int err = dos::unless_open(r.host, [&]() -> int {
    struct stat st;
    if (::stat(r.host.c_str(), &st) != 0 || !(identity_of(st) == identity)) return DOS_ENOFILE;
    return ::unlink(r.host.c_str()) == 0 ? 0 : dos_error_from_errno(errno);
  });
  return err ? fail(err) : 0;
}

}  // namespace platform
