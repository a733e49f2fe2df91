// Opening a DOS file: path resolution, the host open and the share check in one place.
// Contract: a file is opened only when it is a regular file (a directory or device gives
// DOS error 5), the share mode is checked before anything changes the file (O_TRUNC is
// applied afterwards), and an exclusive creation of an existing name fails with 35.
#include "file_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "drive_state.h"
#include "smb_drive.h"
#include "platform/dos_errors.h"
#include "platform/dos_paths.h"

namespace platform::dos {
namespace {

int fail(int error) {
  set_dos_errno(error);
  return error;
}

}  // namespace

int open_dos_file(const char* dos_path, const OpenRequest& request, OpenedFile& out) {
  if (!dos_path) return fail(DOS_ENOPATH);
  ResolvedPath first;
  {
    // A file on a server is found, checked against the share modes and opened by the server
    // in one exchange; the truncation follows only when it let the open in.
    smb::UnaskedResolution unasked;
    first = resolve_dos_path(dos_path);
  }
  if (!first.error && smb::is_url(first.host)) {
    if (first.is_directory) return fail(DOS_EACCES);
    const int e = smb::open_dos(first.host,
                                {request.access, request.create, request.exclusive, request.truncate, request.append,
                                 request.share_flag},
                                &out.fd);
    return e ? fail(e) : 0;
  }
  // A delete or rename may remove the name between our open and the share check; then the
  // open starts over.
  for (int attempt = 0; attempt < 8; ++attempt) {
    ResolvedPath r = attempt == 0 ? std::move(first) : resolve_dos_path(dos_path);
    if (r.error) return fail(r.error);
    if (r.exists && r.is_directory) return fail(DOS_EACCES);
    if (r.exists && request.create && request.exclusive) return fail(DOS_EEXIST);
    if (!r.exists && !request.create) return fail(DOS_ENOFILE);

    int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    if (request.access == (kAccessRead | kAccessWrite)) {
      flags |= O_RDWR;
    } else if (request.access == kAccessWrite) {
      flags |= O_WRONLY;
    } else {
      flags |= O_RDONLY;
    }
    if (request.create) flags |= O_CREAT;
    if (request.create && request.exclusive) flags |= O_EXCL;
    if (request.append) flags |= O_APPEND;
    // Resolution checked any link under the last name; one planted since is not followed.
    if (!r.is_link) flags |= O_NOFOLLOW;

    // An exclusive creation knows the one change it makes to the directory.
    const bool creating = request.create && request.exclusive;
    const size_t cut = r.host.find_last_of('/');
    const std::string dir = creating ? (cut == 0 ? "/" : r.host.substr(0, cut)) : std::string();
    struct stat dir_before {};
    const bool dir_seen = creating && ::stat(dir.c_str(), &dir_before) == 0;

    int fd = ::open(r.host.c_str(), flags, request.permissions);
    if (fd >= 0 && dir_seen) note_own_change(dir, std::string_view(r.host).substr(cut + 1), true, dir_before);
    if (fd < 0) {
      if (errno == ENOENT && request.create) return fail(DOS_ENOPATH);
      if (errno == ELOOP) return fail(DOS_EACCES);
      return fail(dos_error_from_errno(errno));
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return fail(DOS_EACCES);
    }
    // O_NONBLOCK kept a planted FIFO from holding the open; reads and writes block as usual.
    ::fcntl(fd, F_SETFL, flags & O_APPEND);

    ShareLock share;
    int err = acquire_share(fd, st, r.host, request.access, request.share_flag, share);
    if (err == -1) {
      ::close(fd);
      continue;
    }
    if (err != 0) {
      ::close(fd);
      return fail(err);
    }
    if (request.truncate && st.st_size != 0 && ::ftruncate(fd, 0) != 0) {
      int e = errno;
      ::close(fd);
      return fail(dos_error_from_errno(e));
    }
    out.fd = fd;
    out.share = std::move(share);
    return 0;
  }
  return fail(DOS_EACCES);
}

}  // namespace platform::dos
