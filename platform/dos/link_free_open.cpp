// Opening below a drive's directory without following links (link_free_open.h).
// One openat2 with RESOLVE_NO_SYMLINKS on the whole host path does it when the path up to the
// drive's directory holds no link; where it does (the directory is an administrator's link, or
// lies below one), the names below it are resolved from a descriptor of the directory. A kernel
// without openat2 gets the names opened one by one with O_NOFOLLOW.
#include "link_free_open.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <set>
#include <unordered_map>

#include "platform/dos_errors.h"

namespace platform::dos {
namespace {

std::atomic<bool> openat2_missing{false};

int call_openat2(int dirfd, const char* path, int flags, mode_t mode, unsigned long long resolve) {
  open_how how{};
  how.flags = static_cast<unsigned long long>(flags);
  how.mode = (flags & (O_CREAT | O_TMPFILE)) ? mode : 0;
  how.resolve = resolve;
  long fd;
  do {
    fd = ::syscall(SYS_openat2, dirfd, path, &how, sizeof how);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0 && errno == ENOSYS) openat2_missing = true;
  return static_cast<int>(fd);
}

// Whether the host path of a drive's directory holds no link, so that the whole path can be
// resolved without links. Only a hint: a link met anyway is looked at from the directory.
bool root_path_plain(const std::string& root) {
  static std::mutex mutex;
  static auto* known = new std::unordered_map<std::string, bool>;
  std::lock_guard<std::mutex> guard(mutex);
  auto it = known->find(root);
  if (it != known->end()) return it->second;
  bool plain = false;
  if (char* real = ::realpath(root.c_str(), nullptr)) {
    plain = root == real;
    ::free(real);
  }
  if (known->size() >= 64) known->clear();
  known->emplace(root, plain);
  return plain;
}

// The names one by one from the drive's directory, each with O_NOFOLLOW.
int open_name_by_name(const std::string& root, const std::string& rel, int flags, mode_t mode) {
  int dir = ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return -1;
  size_t from = 0;
  for (;;) {
    const size_t slash = rel.find('/', from);
    const std::string name = rel.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
    const bool last = slash == std::string::npos;
    const int fd = last ? ::openat(dir, name.c_str(), flags | O_NOFOLLOW, mode)
                        : ::openat(dir, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    int e = errno;
    struct stat st;
    // O_PATH with O_NOFOLLOW opens a link itself, and O_DIRECTORY turns a link into ENOTDIR.
    if (fd >= 0 && (flags & O_PATH) && ::fstat(fd, &st) == 0 && S_ISLNK(st.st_mode)) {
      ::close(fd);
      e = ELOOP;
    } else if (fd < 0 && e == ENOTDIR && ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
               S_ISLNK(st.st_mode)) {
      e = ELOOP;
    } else if (fd >= 0) {
      ::close(dir);
      if (last) return fd;
      dir = fd;
      from = slash + 1;
      continue;
    }
    ::close(dir);
    errno = e;
    return -1;
  }
}

}  // namespace

int open_below_root(const std::string& root, const std::string& host, int flags, mode_t mode) {
  std::string rel;
  if (host == root) {
    return ::open(host.c_str(), flags, mode);  // the drive's directory itself may be a link
  } else if (root == "/" && host.size() > 1 && host[0] == '/') {
    rel = host.substr(1);
  } else if (host.size() > root.size() + 1 && host.compare(0, root.size(), root) == 0 && host[root.size()] == '/') {
    rel = host.substr(root.size() + 1);
  } else {
    errno = EACCES;  // not below the drive: nothing resolves there
    return -1;
  }
  constexpr unsigned long long kNoLinks = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  if (!openat2_missing) {
    if (root_path_plain(root)) {
      const int fd = call_openat2(AT_FDCWD, host.c_str(), flags, mode, kNoLinks);
      if (fd >= 0 || (errno != ELOOP && errno != ENOSYS)) return fd;
    }
    if (!openat2_missing) {
      const int dir = ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (dir < 0) return -1;
      const int fd = call_openat2(dir, rel.c_str(), flags, mode, kNoLinks | RESOLVE_BENEATH);
      const int e = errno;
      ::close(dir);
      if (fd >= 0 || e != ENOSYS) {
        errno = e;
        return fd;
      }
    }
  }
  return open_name_by_name(root, rel, flags, mode);
}

int open_parent_below_root(const std::string& root, const std::string& host, std::string& last_name) {
  const size_t cut = host.find_last_of('/');
  if (cut == std::string::npos || host == root) {
    errno = EINVAL;
    return -1;
  }
  last_name = host.substr(cut + 1);
  return open_below_root(root, cut == 0 ? "/" : host.substr(0, cut), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

int refuse_link(const std::string& dos_path, const std::string& host) {
  static std::mutex mutex;
  static auto* told = new std::set<std::string>;
  std::lock_guard<std::mutex> guard(mutex);
  if (told->size() >= 1024) told->clear();
  if (told->insert(host).second) {
    std::fprintf(stderr,
                 "platform: %s (%s) is a symbolic link or lies behind one: files of a drive are opened, created, "
                 "renamed and deleted only as plain files, so it was refused\n",
                 dos_path.c_str(), host.c_str());
  }
  set_dos_errno(DOS_EACCES);
  return DOS_EACCES;
}

}  // namespace platform::dos
