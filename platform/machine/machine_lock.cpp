// Machine locks (machine_lock.h): a file under <machine root>/locks whose byte 0 is the
// door (write lock, waited for) and byte 1 the membership (read locks). The bytes lie at
// offsets beyond the record, which is the file's content; a lock on a byte needs no data
// there. Open-file-description locks (F_OFD_*) belong to this object's descriptor alone:
// another descriptor of the same process conflicts with them as another process would,
// and they vanish when the descriptor is closed, also by the kernel when a process dies.
#include "platform/machine_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos_errors.h"
#include "platform/dos_paths.h"

namespace platform {
namespace {

constexpr off_t kLockBase = off_t{1} << 40;  // far beyond any record
constexpr off_t kDoor = kLockBase;
constexpr off_t kMembership = kLockBase + 1;

int lock_byte(int fd, int command, short type, off_t offset) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = offset;
  fl.l_len = 1;
  int r;
  do {
    r = ::fcntl(fd, command, &fl);
  } while (r < 0 && errno == EINTR);
  if (command == F_OFD_GETLK && r == 0) return fl.l_type == F_UNLCK ? 0 : 1;
  return r;
}

bool plain_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '_' || c == '.';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<MachineLock> MachineLock::open(std::string_view name) {
  if (!plain_name(name)) {
    set_dos_errno(DOS_EINVAL);
    return nullptr;
  }
  const std::string directory = machine_root() + "/locks";
  if (::mkdir(directory.c_str(), 0777) != 0 && errno != EEXIST) {
    set_dos_errno_from_errno(errno);
    return nullptr;
  }
  const std::string path = directory + "/" + std::string(name);
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    set_dos_errno_from_errno(errno);
    return nullptr;
  }
  return std::unique_ptr<MachineLock>(new MachineLock(fd));
}

MachineLock::~MachineLock() {
  if (fd_ >= 0) ::close(fd_);  // lets every lock of this object go
}

bool MachineLock::enter() { return lock_byte(fd_, F_OFD_SETLKW, F_WRLCK, kDoor) == 0; }
void MachineLock::leave() { lock_byte(fd_, F_OFD_SETLK, F_UNLCK, kDoor); }

bool MachineLock::join() { return lock_byte(fd_, F_OFD_SETLK, F_RDLCK, kMembership) == 0; }
void MachineLock::quit() { lock_byte(fd_, F_OFD_SETLK, F_UNLCK, kMembership); }

bool MachineLock::others_joined() const { return lock_byte(fd_, F_OFD_GETLK, F_WRLCK, kMembership) == 1; }

std::string MachineLock::record() const {
  std::string text;
  char buffer[512];
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(fd_, buffer, sizeof buffer, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
    at += n;
  }
  return text;
}

bool MachineLock::set_record(std::string_view text) {
  for (off_t at = 0; at < static_cast<off_t>(text.size());) {
    const ssize_t n = ::pwrite(fd_, text.data() + at, text.size() - static_cast<size_t>(at), at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
  }
  // Cut only what an older, longer record left: a truncation costs a journal wait.
  struct stat st;
  if (::fstat(fd_, &st) != 0) return false;
  return st.st_size <= static_cast<off_t>(text.size()) || ::ftruncate(fd_, static_cast<off_t>(text.size())) == 0;
}

}  // namespace platform
