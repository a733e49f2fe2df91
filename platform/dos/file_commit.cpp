// Stable storage: commit of a handle, a file or a directory (contract in dos_files.h).
// File data goes out with fdatasync (the size and blocks that reading it back needs, not its
// times); a directory with fsync. A file is opened read-only for it, beside the DOS share
// modes: a commit neither reads nor writes the file, so it conflicts with no open.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "drive_state.h"
#include "link_free_open.h"
#include "platform/dos_errors.h"
#include "platform/dos_files.h"
#include "platform/dos_paths.h"
#include "smb_drive.h"

namespace platform {
namespace {

std::atomic<void (*)(const std::string&)> g_observer{nullptr};

void observe(const std::string& host_path) {
  if (auto observer = g_observer.load()) observer(host_path);
}

int fail(int error) {
  set_dos_errno(error);
  return -1;
}

// Resolves a path that must name an existing entry of the kind wanted.
int resolve_existing(const char* path, bool directory, ResolvedPath& r) {
  if (!path) return DOS_ENOPATH;
  r = resolve_dos_path(path);
  if (r.error) return r.error;
  if (!r.exists) return directory ? DOS_ENOPATH : DOS_ENOFILE;
  if (r.is_directory != directory) return DOS_EACCES;
  return 0;
}

// Opens the resolved entry without following a link below its drive's directory.
int open_resolved(const ResolvedPath& r, int flags) {
  const int fd = dos::open_below_root(r.root, r.host, flags);
  if (fd < 0 && errno == ELOOP) {
    dos::forget_found_paths();
    dos::refuse_link(r.dos, r.host);
    errno = EACCES;
  }
  return fd;
}

int sync_data(int fd) {
  while (::fdatasync(fd) != 0) {
    if (errno != EINTR) return fail(dos_error_from_errno(errno));
  }
  return 0;
}

}  // namespace

void set_commit_observer(void (*observer)(const std::string& host_path)) { g_observer.store(observer); }

int commit(int handle) {
  // A server's file: every write was acknowledged; the handle must still reach the server.
  if (dos::smb::is_handle(handle)) return dos::smb::commit(handle) == 0 ? 0 : fail(dos::smb::dos_error(errno));
  if (sync_data(handle) != 0) return -1;
  if (g_observer.load()) {
    char host[4096];
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(handle)).c_str(), host, sizeof host - 1);
    if (n > 0) observe(std::string(host, static_cast<size_t>(n)));
  }
  return 0;
}

int commit_file(const char* path) {
  ResolvedPath r;
  if (int e = resolve_existing(path, false, r)) return fail(e);
  if (dos::smb::is_url(r.host)) {  // written through the server, which acknowledged it
    observe(r.host);
    return 0;
  }
  const int fd = open_resolved(r, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return fail(dos_error_from_errno(errno));
  const int result = sync_data(fd);
  ::close(fd);
  if (result == 0) observe(r.host);
  return result;
}

int commit_directory(const char* path) {
  ResolvedPath r;
  if (int e = resolve_existing(path, true, r)) return fail(e);
  if (dos::smb::is_url(r.host)) {  // the server keeps its directories itself
    observe(r.host);
    return 0;
  }
  const int fd = open_resolved(r, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == EACCES) return 0;  // searchable, not readable: nothing to commit it through
    return fail(dos_error_from_errno(errno));
  }
  int result = 0;
  while (::fsync(fd) != 0) {
    if (errno == EINTR) continue;
    // Directories that cannot be synced this way are kept on disk by their file system.
    if (errno != EINVAL && errno != EBADF && errno != ENOTSUP) result = fail(dos_error_from_errno(errno));
    break;
  }
  ::close(fd);
  if (result == 0) observe(r.host);
  return result;
}

}  // namespace platform
