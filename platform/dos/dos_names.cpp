// Files and directories by name: access, unlink, rename, mkdir, rmdir, dos_file_info,
// same_file.
// Contract: a delete or rename of a file that any process holds open fails with DOS error 5
// (checked and done under the file's share guard); a rename never replaces an existing
// file and never crosses drives (error 17); rmdir refuses a drive's current directory (16).
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "dos_host_names.h"
#include "drive_state.h"
#include "link_free_open.h"
#include "share_locks.h"
#include "smb_drive.h"
#include "platform/dos_errors.h"
#include "platform/dos_files.h"

namespace platform {
namespace {

// Records the DOS error as the last error and returns -1, the failure result of each call here.
int fail(int error) {
  set_dos_errno(error);
  return -1;
}

// Gives 0 or a DOS error number without touching the last error, the form the unless_open
// callbacks return.
int host_result(int r) { return r == 0 ? 0 : dos_error_from_errno(errno); }

// The directory holding the resolved entry, reached without a link below its drive's
// directory (link_free_open.h), and the entry's name in it; closes the directory when it is destroyed.
struct Parent {
  // On ELOOP a link lies on the way: the kept found paths are dropped so the next resolution walks
  // the names again, and the link is refused through refuse_link. On success fd is open and error
  // stays 0.
  explicit Parent(const ResolvedPath& r) {
    fd = dos::open_parent_below_root(r.root, r.host, name);
    if (fd < 0 && errno == ELOOP) {
      dos::forget_found_paths();
      error = dos::refuse_link(r.dos, r.host);
    } else if (fd < 0) {
      error = dos_error_from_errno(errno);
    }
  }
  ~Parent() {
    if (fd >= 0) ::close(fd);
  }
  // Not copyable, so the directory descriptor is closed exactly once.
  Parent(const Parent&) = delete;
  Parent& operator=(const Parent&) = delete;
  std::string name;
  int fd = -1;
  int error = 0;
};

}  // namespace

// Bit 2 of amode asks for write and bit 4 for read; amode 6 checks both, and amode 0 only checks
// that the path exists. Any host denial reports DOS_EACCES.
int access(const char* path, int amode) {
  if (!path) return fail(DOS_ENOPATH);
  ResolvedPath r = resolve_dos_path(path);
  if (r.error) return fail(r.error);
  if (!r.exists) return fail(DOS_ENOFILE);
  if (dos::smb::is_url(r.host)) {
    const int e = dos::smb::dos_access(r.host, amode);
    return e ? fail(e) : 0;
  }
  int mode = ((amode & 2) ? W_OK : 0) | ((amode & 4) ? R_OK : 0);
  if (mode && ::access(r.host.c_str(), mode) != 0) return fail(DOS_EACCES);
  return 0;
}

int unlink(const char* path) {
  if (!path) return fail(DOS_ENOPATH);
  ResolvedPath r = resolve_dos_path(path);
  if (r.error) return fail(r.error);
  if (!r.exists) return fail(DOS_ENOFILE);
  // A directory is not removed by unlink; that takes rmdir.
  if (r.is_directory) return fail(DOS_EACCES);
  if (dos::smb::is_url(r.host)) {
    const int e = dos::smb::dos_unlink(r.host);
    return e ? fail(e) : 0;
  }
  const size_t cut = r.host.find_last_of('/');
  // For "/a" the cut is 0 and the directory is "/"; the text after the cut is the removed name
  // given to note_own_change.
  const std::string dir = cut == 0 ? "/" : r.host.substr(0, cut);
  const Parent parent(r);
  if (parent.error) return fail(parent.error);
  struct stat dir_before {};
  // The directory's state from before the delete goes to note_own_change; if fstat fails the
  // change is not noted.
  const bool dir_seen = ::fstat(parent.fd, &dir_before) == 0;
  // The delete is relative to the opened parent, so no link on the way is followed.
  int err = dos::unless_open(parent.fd, parent.name, r.host,
                             [&]() -> int { return host_result(::unlinkat(parent.fd, parent.name.c_str(), 0)); });
  if (err) return fail(err);
  if (dir_seen) dos::note_own_change(dir, std::string_view(r.host).substr(cut + 1), false, dir_before);
  return 0;
}

int rename(const char* old_path, const char* new_path) {
  if (!old_path || !new_path) return fail(DOS_ENOPATH);
  ResolvedPath from = resolve_dos_path(old_path);
  if (from.error) return fail(from.error);
  if (!from.exists) return fail(DOS_ENOFILE);
  ResolvedPath to = resolve_dos_path(new_path);
  if (to.error) return fail(to.error);
  // Drives are compared before anything is touched; different drives fail with DOS_ENOTSAM.
  if (to.drive != from.drive) return fail(DOS_ENOTSAM);
  if (dos::smb::is_url(from.host)) {
    // An existing new name is refused unless it is the old one in other letters (the server
    // finds names without regard to case): then only the case changes.
    if (to.exists && !same_file(old_path, new_path)) return fail(DOS_EACCES);
    std::string_view given(new_path);
    const size_t gcut = given.find_last_of("\\/:");
    // The last part of new_path as given (after the last "\", "/" or ":") replaces the found name,
    // e.g. "readme.txt" for an existing README.TXT.
    if (to.exists)
      to.host = to.host.substr(0, to.host.find_last_of('/') + 1) +
                dos::host_name(gcut == std::string_view::npos ? given : given.substr(gcut + 1));
    const int e = dos::smb::dos_rename(from.host, to.host);
    return e ? fail(e) : 0;
  }
  // From here on the name same_file means this flag, not the function called in the server branch
  // above.
  bool same_file = false;
  if (to.exists) {
    struct stat a, b;
    // The same device and inode mean the new name is the old file in other letters; any other
    // existing file refuses the rename with DOS_EACCES.
    same_file = ::stat(from.host.c_str(), &a) == 0 && ::stat(to.host.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
                a.st_ino == b.st_ino;
    if (!same_file) return fail(DOS_EACCES);
    // Only the letter case changes: the new name is the one given, not the one found.
    size_t cut = to.host.find_last_of('/');
    std::string_view given(new_path);
    size_t gcut = given.find_last_of("\\/:");
    to.host = to.host.substr(0, cut + 1) + dos::host_name(gcut == std::string_view::npos ? given : given.substr(gcut + 1));
  }
  const Parent from_dir(from);
  if (from_dir.error) return fail(from_dir.error);
  const Parent to_dir(to);
  if (to_dir.error) return fail(to_dir.error);
  const char* const old_name = from_dir.name.c_str();
  const char* const new_name = to_dir.name.c_str();
  int err = dos::unless_open(from_dir.fd, from_dir.name, from.host, [&]() -> int {
    // A case-only rename may replace its target, since that target is the file itself.
    if (same_file) return host_result(::renameat(from_dir.fd, old_name, to_dir.fd, new_name));
    // RENAME_NOREPLACE lets the host refuse an existing target in the same step; EEXIST then
    // reports DOS_EACCES.
    if (::renameat2(from_dir.fd, old_name, to_dir.fd, new_name, RENAME_NOREPLACE) == 0) return 0;
    // EINVAL or ENOSYS means the flag is not supported here, and the check-then-rename below is
    // used instead.
    if (errno != EINVAL && errno != ENOSYS) return errno == EEXIST ? DOS_EACCES : dos_error_from_errno(errno);
    // A file system without RENAME_NOREPLACE: the name was free a moment ago.
    struct stat st;
    // AT_SYMLINK_NOFOLLOW makes even a dangling link count as an existing name.
    if (::fstatat(to_dir.fd, new_name, &st, AT_SYMLINK_NOFOLLOW) == 0) return DOS_EACCES;
    return host_result(::renameat(from_dir.fd, old_name, to_dir.fd, new_name));
  });
  return err ? fail(err) : 0;
}

int mkdir(const char* path) {
  if (!path) return fail(DOS_ENOPATH);
  ResolvedPath r = resolve_dos_path(path);
  if (r.error) return fail(r.error);
  // An existing name of either kind refuses the new directory with DOS_EACCES, as does EEXIST from
  // the host below.
  if (r.exists) return fail(DOS_EACCES);
  if (dos::smb::is_url(r.host)) {
    const int e = dos::smb::dos_mkdir(r.host);
    return e ? fail(e) : 0;
  }
  const Parent parent(r);
  if (parent.error) return fail(parent.error);
  if (::mkdirat(parent.fd, parent.name.c_str(), 0777) != 0)
    return fail(errno == EEXIST ? DOS_EACCES : dos_error_from_errno(errno));
  return 0;
}

int rmdir(const char* path) {
  if (!path) return fail(DOS_ENOPATH);
  ResolvedPath r = resolve_dos_path(path);
  if (r.error) return fail(r.error);
  if (!r.exists || !r.is_directory) return fail(DOS_ENOPATH);
  // A root's DOS text is like "C:\", three characters.
  if (r.dos.size() <= 3) return fail(DOS_EACCES);  // a drive's root
  char cur[MAXDIR];
  // getcurdir counts drives from 1, hence +1; substr(3) drops "C:\", so "C:\WORK\OLD" is compared
  // as "WORK\OLD".
  if (getcurdir(r.drive + 1, cur) == 0 && r.dos.substr(3) == cur) return fail(DOS_ECURDIR);
  if (dos::smb::is_url(r.host)) {
    const int e = dos::smb::dos_rmdir(r.host);
    return e ? fail(e) : 0;
  }
  const Parent parent(r);
  if (parent.error) return fail(parent.error);
  // A directory that is not empty gives ENOTEMPTY, which becomes DOS_EACCES.
  if (::unlinkat(parent.fd, parent.name.c_str(), AT_REMOVEDIR) != 0) return fail(dos_error_from_errno(errno));
  return 0;
}

int dos_file_info(const char* path, DosFileInfo* info) {
  if (!path || !info) return fail(DOS_EINVAL);
  ResolvedPath r = resolve_dos_path(path);
  if (r.error) return fail(r.error);
  if (!r.exists) return fail(DOS_ENOFILE);
  return host_file_info(r.host, info);
}

int host_file_info(const std::string& host_path, DosFileInfo* info) {
  if (!info) return fail(DOS_EINVAL);
  struct stat st;
  if (dos::smb::is_url(host_path)) {
    if (int e = dos::smb::dos_stat(host_path, &st)) return fail(e);
  } else if (::stat(host_path.c_str(), &st) != 0) {
    return fail(dos_error_from_errno(errno));
  }
  // Directories report size 0; mode 0444 on a file gives FA_ARCH|FA_RDONLY, since no write bit is
  // set for anyone.
  info->size = S_ISDIR(st.st_mode) ? 0 : static_cast<long>(st.st_size);
  info->mtime = st.st_mtime;
  info->attrib = (S_ISDIR(st.st_mode) ? FA_DIREC : FA_ARCH) | ((st.st_mode & 0222) ? 0 : FA_RDONLY);
  return 0;
}

bool same_file(const char* path_a, const char* path_b) {
  if (!path_a || !path_b) return false;
  ResolvedPath a = resolve_dos_path(path_a);
  ResolvedPath b = resolve_dos_path(path_b);
  // A path that fails to resolve or does not exist gives false, not an error.
  if (a.error || b.error || !a.exists || !b.exists) return false;
  struct stat sa, sb;
  // A server path never equals a host path: both must be server paths before their identities are
  // compared.
  if (dos::smb::is_url(a.host) || dos::smb::is_url(b.host))
    return dos::smb::is_url(a.host) && dos::smb::is_url(b.host) && dos::smb::stat(a.host, &sa) == 0 &&
           dos::smb::stat(b.host, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  return ::stat(a.host.c_str(), &sa) == 0 && ::stat(b.host.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace platform
