// DOS file sharing between opens: compatibility mode, SH_DENYRW, SH_DENYWR, SH_DENYRD and
// SH_DENYNONE for read, write and read-write opens.
//
// The rule: a new open is allowed when its access is among what every existing open's share
// mode permits, and every existing open's access is among what the new open's share mode
// permits (SH_DENYRW permits nothing, SH_DENYWR reading, SH_DENYRD writing, SH_DENYNONE both).
// A compatibility-mode open counts as SH_DENYRW toward other processes and conflicts with
// nothing in its own process. A refused open fails with DOS error 5.
//
// Locking protocol. Every process keeps, per open file (device and inode), one extra
// descriptor, the "holder", and places open-file-description locks (F_OFD_SETLK) through it on
// five bytes far beyond any data:
//
//     kGuard      write-locked only while an open or a delete checks and registers
//     kAccRead    read-locked while the process has the file open for reading
//     kAccWrite   read-locked while it has the file open for writing
//     kDenyRead   read-locked while one of its opens denies reading to others
//     kDenyWrite  read-locked while one of its opens denies writing to others
//
// The holder's locks are the union over the process's opens, reference-counted in memory.
// Since a descriptor never conflicts with its own locks, F_OFD_GETLK through the holder sees
// exactly the other processes' opens, and the rule above over a union of opens is the rule
// over each of them: the new open conflicts with another process when it reads and kDenyRead
// is held, writes and kDenyWrite is held, denies reading and kAccRead is held, or denies
// writing and kAccWrite is held. Opens of the same process are checked against the in-memory
// table, where the compatibility-mode exception applies.
//
// Check and set happen with kGuard write-locked (F_OFD_SETLKW), so two processes never
// both pass the check. A delete or rename takes kGuard too and refuses while any of the
// four marker bytes is locked. A file this process may only read cannot carry a write lock;
// there the open sets its markers first and looks for conflicts afterwards, taking them back
// when it finds one: two such opens may refuse each other (and are retried by the caller),
// but never both succeed. OFD locks vanish with the last descriptor of their description,
// so a process that dies leaves no share state behind. After fork() the child forgets the
// table and closes its inherited holders: the locks stay the parent's.
#include "share_locks.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

#include "platform/dos_errors.h"
#include "platform/dos_files.h"

namespace platform::dos {
namespace {

constexpr off_t kLockBase = off_t{1} << 62;
constexpr off_t kGuard = kLockBase;
constexpr off_t kAccRead = kLockBase + 1;
constexpr off_t kAccWrite = kLockBase + 2;
constexpr off_t kDenyRead = kLockBase + 3;
constexpr off_t kDenyWrite = kLockBase + 4;

struct OwnOpen {
  unsigned long id;
  int access;
  int deny;  // kAccessRead / kAccessWrite bits denied to others
  bool compat;
};

struct FileRecord {
  int holder = -1;
  bool holder_writable = false;
  int counts[4] = {0, 0, 0, 0};  // kAccRead .. kDenyWrite
  std::vector<OwnOpen> opens;
};

struct Table {
  std::mutex mutex;
  std::map<FileKey, FileRecord> files;
  unsigned long next_id = 1;
};

Table& table() {
  static Table* t = new Table;  // never destroyed: files may be closed by code running at exit
  return *t;
}

int lock_byte(int fd, int cmd, short type, off_t offset, off_t length = 1) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = offset;
  fl.l_len = length;
  int r;
  do {
    r = ::fcntl(fd, cmd, &fl);
  } while (r < 0 && errno == EINTR);
  if (cmd == F_OFD_GETLK && r == 0) return fl.l_type == F_UNLCK ? 0 : 1;
  return r;
}

// 1 when another open file description holds a lock on the byte, 0 when not.
int locked_elsewhere(int fd, off_t offset, off_t length = 1) { return lock_byte(fd, F_OFD_GETLK, F_WRLCK, offset, length); }

int deny_bits(int share_flag, bool& compat) {
  compat = false;
  switch (share_flag) {
    case -1:
    case SH_COMPAT: compat = true; return kAccessRead | kAccessWrite;
    case SH_DENYRW: return kAccessRead | kAccessWrite;
    case SH_DENYWR: return kAccessWrite;
    case SH_DENYRD: return kAccessRead;
    case SH_DENYNONE: return 0;
    default: return -1;
  }
}

// The marker bytes an open holds: access first, then the modes it denies.
std::vector<int> markers(int access, int deny) {
  std::vector<int> out;
  if (access & kAccessRead) out.push_back(0);
  if (access & kAccessWrite) out.push_back(1);
  if (deny & kAccessRead) out.push_back(2);
  if (deny & kAccessWrite) out.push_back(3);
  return out;
}

off_t marker_offset(int index) { return kAccRead + index; }

bool conflicts_with_other_processes(int holder, int access, int deny) {
  return ((access & kAccessRead) && locked_elsewhere(holder, kDenyRead) != 0) ||
         ((access & kAccessWrite) && locked_elsewhere(holder, kDenyWrite) != 0) ||
         ((deny & kAccessRead) && locked_elsewhere(holder, kAccRead) != 0) ||
         ((deny & kAccessWrite) && locked_elsewhere(holder, kAccWrite) != 0);
}

bool conflicts_in_process(const FileRecord& rec, int access, int deny, bool compat) {
  if (compat) return false;
  for (const OwnOpen& o : rec.opens) {
    if (o.compat) continue;
    if ((access & o.deny) || (o.access & deny)) return true;
  }
  return false;
}

void add_markers(FileRecord& rec, const std::vector<int>& ms) {
  for (int m : ms) {
    if (rec.counts[m]++ == 0) lock_byte(rec.holder, F_OFD_SETLK, F_RDLCK, marker_offset(m));
  }
}

void drop_markers(FileRecord& rec, const std::vector<int>& ms) {
  for (int m : ms) {
    if (--rec.counts[m] == 0) lock_byte(rec.holder, F_OFD_SETLK, F_UNLCK, marker_offset(m));
  }
}

// Opens a second description of the file fd holds, read-write when the file allows it.
int open_holder(int fd, const std::string& host_path, bool& writable) {
  char proc_path[64];
  std::snprintf(proc_path, sizeof proc_path, "/proc/self/fd/%d", fd);
  for (int flags : {O_RDWR, O_RDONLY}) {
    for (const char* p : {static_cast<const char*>(proc_path), host_path.c_str()}) {
      int h = ::open(p, flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
      if (h >= 0) {
        writable = flags == O_RDWR;
        return h;
      }
    }
  }
  return -1;
}

bool same_file(int fd, const FileKey& key) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && st.st_dev == key.dev && st.st_ino == key.ino;
}

void forget_after_fork() {
  Table& t = table();
  t.mutex.unlock();  // taken before the fork by this very thread
  for (auto& [key, rec] : t.files) ::close(rec.holder);
  t.files.clear();
}

std::once_flag fork_handler_once;

void install_fork_handler() {
  std::call_once(fork_handler_once, [] {
    ::pthread_atfork([] { table().mutex.lock(); }, [] { table().mutex.unlock(); }, forget_after_fork);
  });
}

}  // namespace

ShareLock& ShareLock::operator=(ShareLock&& other) noexcept {
  if (this != &other) {
    release();
    key_ = other.key_;
    id_ = other.id_;
    other.id_ = 0;
  }
  return *this;
}

void ShareLock::release() {
  if (id_ == 0) return;
  Table& t = table();
  std::lock_guard<std::mutex> guard(t.mutex);
  auto it = t.files.find(key_);
  if (it != t.files.end()) {
    FileRecord& rec = it->second;
    for (size_t i = 0; i < rec.opens.size(); ++i) {
      if (rec.opens[i].id != id_) continue;
      drop_markers(rec, markers(rec.opens[i].access, rec.opens[i].deny));
      rec.opens.erase(rec.opens.begin() + static_cast<long>(i));
      break;
    }
    if (rec.opens.empty()) {
      ::close(rec.holder);  // drops every lock this process held on the file
      t.files.erase(it);
    }
  }
  id_ = 0;
}

int acquire_share(int fd, const std::string& host_path, int access, int share_flag, ShareLock& out) {
  bool compat = false;
  int deny = deny_bits(share_flag, compat);
  if (deny < 0) return DOS_EINVACC;
  install_fork_handler();
  struct stat st;
  if (::fstat(fd, &st) != 0) return set_dos_errno_from_errno(errno);
  FileKey key{st.st_dev, st.st_ino};

  Table& t = table();
  std::lock_guard<std::mutex> guard(t.mutex);
  auto [it, inserted] = t.files.try_emplace(key);
  FileRecord& rec = it->second;
  if (inserted) {
    rec.holder = open_holder(fd, host_path, rec.holder_writable);
    if (rec.holder < 0 || !same_file(rec.holder, key)) {
      int err = rec.holder < 0 ? dos_error_from_errno(errno) : DOS_EACCES;
      if (rec.holder >= 0) ::close(rec.holder);
      t.files.erase(it);
      return err;
    }
  }
  auto forget_if_unused = [&] {
    if (rec.opens.empty()) {
      ::close(rec.holder);
      t.files.erase(it);
    }
  };

  if (conflicts_in_process(rec, access, deny, compat)) {
    forget_if_unused();
    return DOS_EACCES;
  }
  std::vector<int> ms = markers(access, deny);
  int result = 0;
  if (rec.holder_writable) {
    lock_byte(rec.holder, F_OFD_SETLKW, F_WRLCK, kGuard);
    // A delete may have won the guard first: then the name no longer leads to this file.
    struct stat now;
    if (::stat(host_path.c_str(), &now) != 0 || now.st_dev != key.dev || now.st_ino != key.ino) {
      result = -1;
    } else if (conflicts_with_other_processes(rec.holder, access, deny)) {
      result = DOS_EACCES;
    } else {
      add_markers(rec, ms);
    }
    lock_byte(rec.holder, F_OFD_SETLK, F_UNLCK, kGuard);
  } else {
    add_markers(rec, ms);
    if (conflicts_with_other_processes(rec.holder, access, deny)) {
      drop_markers(rec, ms);
      result = DOS_EACCES;
    }
  }
  if (result != 0) {
    forget_if_unused();
    return result;
  }
  unsigned long id = t.next_id++;
  rec.opens.push_back(OwnOpen{id, access, deny, compat});
  out.release();
  out.key_ = key;
  out.id_ = id;
  return 0;
}

int unless_open(const std::string& host_path, const std::function<int()>& operation) {
  bool writable = false;
  int fd = ::open(host_path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd >= 0) {
    writable = true;
  } else {
    fd = ::open(host_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  }
  if (fd < 0) return operation();
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return operation();
  }
  FileKey key{st.st_dev, st.st_ino};
  Table& t = table();
  std::lock_guard<std::mutex> guard(t.mutex);
  int result;
  if (t.files.count(key)) {
    result = DOS_EACCES;
  } else {
    if (writable) lock_byte(fd, F_OFD_SETLKW, F_WRLCK, kGuard);
    result = locked_elsewhere(fd, kAccRead, 4) != 0 ? DOS_EACCES : operation();
  }
  ::close(fd);  // also lets the guard go
  return result;
}

}  // namespace platform::dos
