// Opening a DOS file: path resolution, the host open and the share check in one place.
// Contract: a file is opened only when it is a regular file (a directory or device gives
// DOS error 5) reached without a symbolic link below its drive's directory (error 5, said on
// stderr), the share mode is checked before anything changes the file (O_TRUNC is applied
// afterwards), and an exclusive creation of an existing name fails with 35.
// An existing file is remembered with the drive map under the DOS path it was opened by; the
// next open of that path goes straight to its host name, and resolves the path afresh when the
// name is gone (deleted, renamed, or now spelt in another letter case).
#include "file_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "drive_state.h"
#include "link_free_open.h"
#include "smb_drive.h"
#include "platform/dos_errors.h"
#include "platform/dos_paths.h"

namespace platform::dos {
namespace {

int fail(int error) {
  set_dos_errno(error);
  return error;
}

int open_flags(const OpenRequest& request) {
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
  return flags;
}

// The share check and the truncation of an open regular file; 0, -1 when the name no longer
// leads to the file (open again), or the DOS error (fd closed on any failure).
int register_open(int fd, const struct stat& st, const std::string& host, const OpenRequest& request, OpenedFile& out) {
  ShareLock share;
  int err = acquire_share(fd, st, host, request.access, request.share_flag, share);
  if (err != 0) {
    ::close(fd);
    return err;
  }
  if (request.truncate && st.st_size != 0 && ::ftruncate(fd, 0) != 0) {
    int e = errno;
    ::close(fd);
    return dos_error_from_errno(e);
  }
  out.fd = fd;
  out.share = std::move(share);
  return 0;
}

// An existing file opened before under the same DOS path, opened at the host path found then:
// the open itself shows whether it is still there. 1 when opened (or refused for good, with
// `result` set), 0 when the path must be resolved afresh.
int open_known_file(const char* dos_path, const OpenRequest& request, OpenedFile& out, int& result) {
  if (request.create) return 0;
  ResolvedPath known;
  {
    std::unique_lock<std::mutex> lock;
    DriveState& s = locked_drive_state(lock);
    auto it = s.files.find(dos_path);
    if (it == s.files.end()) return 0;
    known = it->second;
  }
  const int fd = open_below_root(known.root, known.host, open_flags(request), request.permissions);
  if (fd < 0) {
    if (errno != ELOOP) return 0;  // gone, or renamed: resolved afresh
    forget_found_paths();
    result = fail(refuse_link(known.dos, known.host));
    return 1;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return 0;
  }
  const int err = register_open(fd, st, known.host, request, out);
  if (err == -1) return 0;
  result = err ? fail(err) : 0;
  return 1;
}

// Only a path that names its drive and starts at its root means the same file whatever the
// current drive and directories are.
void remember_file(const char* dos_path, const ResolvedPath& r) {
  const std::string_view p(dos_path);
  if (p.size() < 3 || p[1] != ':' || (p[2] != '\\' && p[2] != '/')) return;
  std::unique_lock<std::mutex> lock;
  DriveState& s = locked_drive_state(lock);
  if (s.roots[r.drive] != r.root) return;  // the map changed meanwhile
  if (s.files.size() >= kMaxFoundFiles) s.files.clear();
  s.files.insert_or_assign(dos_path, r);
}

}  // namespace

int open_dos_file(const char* dos_path, const OpenRequest& request, OpenedFile& out) {
  if (!dos_path) return fail(DOS_ENOPATH);
  int known_result = 0;
  if (open_known_file(dos_path, request, out, known_result)) return known_result;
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

    const int flags = open_flags(request);
    // An exclusive creation knows the one change it makes to the directory.
    const bool creating = request.create && request.exclusive;
    const size_t cut = r.host.find_last_of('/');
    const std::string dir = creating ? (cut == 0 ? "/" : r.host.substr(0, cut)) : std::string();
    struct stat dir_before {};
    const bool dir_seen = creating && ::stat(dir.c_str(), &dir_before) == 0;

    // No link is followed, also one planted since the path was resolved.
    int fd = open_below_root(r.root, r.host, flags, request.permissions);
    if (fd >= 0 && dir_seen) note_own_change(dir, std::string_view(r.host).substr(cut + 1), true, dir_before);
    if (fd < 0) {
      if (errno == ENOENT && request.create) return fail(DOS_ENOPATH);
      if (errno == ELOOP) {
        forget_found_paths();
        return fail(refuse_link(r.dos, r.host));
      }
      return fail(dos_error_from_errno(errno));
    }
    // O_NONBLOCK kept a planted FIFO from holding the open; on a regular file it changes
    // nothing, and anything else is refused here.
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return fail(DOS_EACCES);
    }
    const int err = register_open(fd, st, r.host, request, out);
    if (err == -1) continue;
    if (err != 0) return fail(err);
    remember_file(dos_path, r);
    return 0;
  }
  return fail(DOS_EACCES);
}

}  // namespace platform::dos
