// SMB drive roots, path resolution and the calls by name (smb_drive.h).
// Contract: a drive root is "smb://SERVER[:PORT]/SHARE[/DIR]" without credentials; a path
// below it resolves with one question to the server (two when its last name is missing), which
// finds names without regard to letter case; DOS names keep the case they were given.
#include <fcntl.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <ctime>

#include "dos_host_names.h"
#include "drive_state.h"
#include "platform/dos_errors.h"
#include "smb_drive.h"
#include "smb_session.h"

namespace platform::dos::smb {
namespace {

std::string join(const std::string& root, const std::vector<std::string>& names, size_t count) {
  std::string url = root;
  for (size_t i = 0; i < count; ++i) {
    url += '/';
    url += host_name(names[i]);
  }
  return url;
}

}  // namespace

int dos_error(int host_errno) {
  return is_connection_error(host_errno) ? DOS_ENODEV : dos_error_from_errno(host_errno);
}

bool is_url(std::string_view path) {
  return path.size() >= 6 && (path[0] == 's' || path[0] == 'S') && (path[1] == 'm' || path[1] == 'M') &&
         (path[2] == 'b' || path[2] == 'B') && path.substr(3, 3) == "://";
}

std::string drive_root_of(std::string_view value) {
  std::string url(value);
  while (!url.empty() && url.back() == '/') url.pop_back();
  const size_t authority_end = url.find('/', 6);
  const std::string authority = url.substr(6, authority_end == std::string::npos ? std::string::npos : authority_end - 6);
  const std::string server_part = "smb://" + authority.substr(authority.find('@') + 1);
  if (authority.find('@') != std::string::npos || authority.find(';') != std::string::npos) {
    std::fprintf(stderr,
                 "platform: the drive %s/... of drives.ini carries credentials; they belong in %s, so the drive "
                 "is not mapped\n",
                 server_part.c_str(), "the machine root's smb-credentials");
    return "";
  }
  if (authority.empty() || authority_end == std::string::npos || authority_end + 1 >= url.size() ||
      url.find('?') != std::string::npos) {
    std::fprintf(stderr, "platform: %s of drives.ini names no share (smb://SERVER[:PORT]/SHARE[/DIR])\n",
                 url.c_str());
    return "";
  }
  return "smb://" + url.substr(6);
}

int stat(const std::string& url, struct stat* st) {
  Session s;
  if (!s.ok()) return -1;
  int r = smbc_getFunctionStat(s.ctx())(s.ctx(), encoded(url).c_str(), st);
  // The first call after the server went away finds the old connection dead; ask again.
  if (r != 0 && is_connection_error(errno)) r = smbc_getFunctionStat(s.ctx())(s.ctx(), encoded(url).c_str(), st);
  return s.done(r, r != 0, url);
}

namespace {
thread_local bool t_unasked = false;
}  // namespace

UnaskedResolution::UnaskedResolution() : before_(t_unasked) { t_unasked = true; }
UnaskedResolution::~UnaskedResolution() { t_unasked = before_; }

ResolvedPath resolve(int drive, const std::string& root, std::vector<std::string>& names, bool trailing_sep) {
  ResolvedPath r;
  r.drive = drive;
  const std::string url = join(root, names, names.size());
  if (t_unasked) {
    r.host = url;
    r.dos = dos_text(drive, names);
    if (trailing_sep) r.is_directory = true;  // such a path opens no file
    return r;
  }
  struct stat st {};
  if (stat(url, &st) == 0) {
    r.exists = true;
    r.is_directory = S_ISDIR(st.st_mode);
    if (!r.is_directory && trailing_sep) {
      r.error = DOS_ENOPATH;
      return r;
    }
  } else if (errno != ENOENT && errno != ENOTDIR) {
    r.error = dos_error(errno);
    return r;
  } else {
    // The last name is missing, or a directory on the way.
    struct stat dir {};
    if (names.empty()) {
      r.error = DOS_ENOPATH;
      return r;
    }
    if (stat(join(root, names, names.size() - 1), &dir) != 0) {
      r.error = is_connection_error(errno) ? DOS_ENODEV : DOS_ENOPATH;
      return r;
    }
    if (!S_ISDIR(dir.st_mode)) {
      r.error = DOS_ENOPATH;
      return r;
    }
  }
  r.host = url;
  r.dos = dos_text(drive, names);
  return r;
}

int unlink(const std::string& url) {
  Session s;
  if (!s.ok()) return -1;
  const int r = smbc_getFunctionUnlink(s.ctx())(s.ctx(), encoded(url).c_str());
  return s.done(r, r != 0, url);
}

int rename(const std::string& from, const std::string& to) {
  Session s;
  if (!s.ok()) return -1;
  const int r = smbc_getFunctionRename(s.ctx())(s.ctx(), encoded(from).c_str(), s.ctx(), encoded(to).c_str());
  return s.done(r, r != 0, from);
}

int mkdir(const std::string& url) {
  Session s;
  if (!s.ok()) return -1;
  const int r = smbc_getFunctionMkdir(s.ctx())(s.ctx(), encoded(url).c_str(), 0777);
  return s.done(r, r != 0, url);
}

int rmdir(const std::string& url) {
  Session s;
  if (!s.ok()) return -1;
  const int r = smbc_getFunctionRmdir(s.ctx())(s.ctx(), encoded(url).c_str());
  return s.done(r, r != 0, url);
}

int set_mtime(const std::string& url, std::time_t mtime) {
  Session s;
  if (!s.ok()) return -1;
  struct timeval times[2] = {{std::time(nullptr), 0}, {mtime, 0}};
  const int r = smbc_getFunctionUtimes(s.ctx())(s.ctx(), encoded(url).c_str(), times);
  return s.done(r, r != 0, url);
}

int list_directory(const std::string& url, std::vector<DirEntry>& out) {
  Session s;
  if (!s.ok()) return -1;
  // One open of the directory; the server hands out its entries with their attributes in
  // blocks, so a directory of thousands costs a few requests, not one per entry.
  SMBCFILE* dir = smbc_getFunctionOpendir(s.ctx())(s.ctx(), encoded(url).c_str());
  if (!dir && is_connection_error(errno)) dir = smbc_getFunctionOpendir(s.ctx())(s.ctx(), encoded(url).c_str());
  if (!dir) return s.done(-1, true, url);
  errno = 0;
  struct stat st {};
  while (const struct libsmb_file_info* info = smbc_getFunctionReaddirPlus2(s.ctx())(s.ctx(), dir, &st)) {
    out.push_back(DirEntry{info->name ? info->name : "", st, static_cast<unsigned>(info->attrs)});
    errno = 0;
  }
  const int e = errno;
  smbc_getFunctionClosedir(s.ctx())(s.ctx(), dir);
  errno = e;
  return s.done(e ? -1 : 0, e != 0, url);
}

int dos_stat(const std::string& url, struct stat* st) { return stat(url, st) == 0 ? 0 : dos_error(errno); }

int dos_access(const std::string& url, int amode) {
  struct stat st {};
  if (stat(url, &st) != 0) return dos_error(errno);
  // The server shows a read-only file without write bits; what else it allows, an open tells.
  if ((amode & 2) && !(st.st_mode & 0222)) return DOS_EACCES;
  return 0;
}

int dos_unlink(const std::string& url) {
  // A file open anywhere (without delete sharing, which no open of this layer grants) is
  // refused by the server with a sharing violation.
  return unlink(url) == 0 ? 0 : dos_error(errno);
}

int dos_rename(const std::string& from, const std::string& to) {
  return rename(from, to) == 0 ? 0 : dos_error(errno);
}

int dos_mkdir(const std::string& url) {
  if (mkdir(url) == 0) return 0;
  return errno == EEXIST ? DOS_EACCES : dos_error(errno);
}

int dos_rmdir(const std::string& url) {
  return rmdir(url) == 0 ? 0 : dos_error(errno);
}

}  // namespace platform::dos::smb
