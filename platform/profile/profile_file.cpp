// Profile files on the host: whole-file reads and atomic replacement (see profile_file.h).
#include "profile/profile_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <random>

namespace platform::profile {
namespace {

std::string directory_of(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// A name for the new file beside the old one that no other writer uses.
std::string temporary_name(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  static thread_local std::mt19937 random{std::random_device{}()};
  std::string dir = directory_of(path);
  std::string base = path.substr(path.rfind('/') + 1);
  return dir + "/." + base + "." + std::to_string(::getpid()) + "." + std::to_string(counter++) + "." +
         std::to_string(random() % 1000000) + ".tmp";
}

}  // namespace

std::optional<std::string> read_file(const std::string& host_path, struct stat* state) {
  int fd = ::open(host_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  struct stat st{};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  if (state) *state = st;
  if (st.st_size > 0) bytes.reserve(static_cast<size_t>(st.st_size));
  char buf[16384];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return bytes;
}

DirectoryLock::DirectoryLock(const std::string& directory) {
  fd_ = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) return;
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno != EINTR) break;  // no lock on this file system: go on without it
  }
}

DirectoryLock::~DirectoryLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

bool replace_file(const std::string& host_path, std::string_view bytes) {
  struct stat old{};
  bool had_file = ::stat(host_path.c_str(), &old) == 0;
  // A read-only profile stays as it is, although the directory would allow the rename.
  if (had_file && ::access(host_path.c_str(), W_OK) != 0) return false;
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temp = temporary_name(host_path);
    // Owner-only until it has the old file's owner and permissions: a profile may hold a
    // password, and no byte of it is written before the file is as private as the old one.
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, had_file ? 0600 : 0666);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  bool ok = true;
  if (had_file) {
    // Only root may give a file away; another writer keeps the group at least when it can.
    if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) && ::fchown(fd, old.st_uid, old.st_gid) != 0 &&
        ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0 && errno != EPERM)
      ok = false;
    if (ok) ok = ::fchmod(fd, old.st_mode & 07777) == 0;
  }
  if (ok) ok = write_all(fd, bytes);
  if (ok) ok = ::fsync(fd) == 0;  // the new bytes are on disk before they replace the old
  if (::close(fd) != 0) ok = false;
  if (ok) ok = ::rename(temp.c_str(), host_path.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

}  // namespace platform::profile
