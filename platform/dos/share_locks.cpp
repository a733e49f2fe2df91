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
// descriptor, the "holder" (a duplicate of the first open's descriptor when that one may read,
// so its open file description lives on with the holder), and places open-file-description
// locks (F_OFD_SETLK) through it on six bytes far beyond any data:
//
//     kGuard      locked only while an open or a delete checks and registers (below)
//     kAccRead    read-locked while the process has the file open for reading
//     kAccWrite   read-locked while it has the file open for writing
//     kDenyRead   read-locked while one of its opens denies reading to others
//     kDenyWrite  read-locked while one of its opens denies writing to others
//     kDeleting   read-locked while a process that may only read the file deletes or renames it
//
// The holder's locks are the union over the process's opens, reference-counted in memory.
// Since a descriptor never conflicts with its own locks, F_OFD_GETLK through the holder sees
// exactly the other processes' opens, and the rule above over a union of opens is the rule
// over each of them: the new open conflicts with another process when it reads and kDenyRead
// is held, writes and kDenyWrite is held, denies reading and kAccRead is held, or denies
// writing and kAccWrite is held. Opens of the same process are checked against the in-memory
// table, where the compatibility-mode exception applies.
//
// Check and set are ordered by kGuard, taken with F_OFD_SETLKW. A process whose holder may
// write the file takes it as a write lock and checks, then sets: nothing else checks
// meanwhile. A process whose holder may only read the file (it opened the file for reading,
// or other users' files, 0644) cannot set a write lock through it, so it takes kGuard as a
// read lock. That
// keeps it apart from every writer's check-and-set, though not from other readers; among
// those, each opener sets its markers first and checks afterwards, taking them back when it
// finds a conflict. Of two such opens that set and then check, the later check sees the
// other's markers, so two conflicting opens never both succeed (they may both refuse, and the
// caller retries). Readers check before they set as well, so an open that is bound to be
// refused seldom shows markers to the others; only the usual open, reading and denying
// nothing, takes the guard and its marker in one call and checks afterwards (its marker can
// refuse nothing but an open denying reading, and is gone again before any writer looks).
// A separate lock file would order everyone
// alike, but needs a directory every user can write, which a post office does not promise.
//
// A delete or rename takes kGuard the same way and refuses while any of the four marker
// bytes is locked; a reader that deletes also marks kDeleting first, which an opener checks
// after setting its markers, and an opener looks at the name last, so that a delete that
// passed its check is seen by the open. OFD locks vanish with the last descriptor of their
// description, so a process that dies leaves no share state behind. After fork() the child
// forgets the table and closes its inherited holders: the locks stay the parent's.
//
// Every lock call is checked. A failure (a file system that refuses locks, or one that keeps
// them on this host: see lock_support.h) refuses the open or delete with DOS error 36 and one
// line on stderr naming the directory; a file is never left open unprotected.
#include "share_locks.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "lock_support.h"
#include "platform/dos_errors.h"
#include "platform/dos_files.h"
#include "platform/dos_lock_call.h"

namespace platform {
namespace {

int host_lock_call(int fd, int command, struct flock* lock) { return ::fcntl(fd, command, lock); }

std::atomic<FileLockCall> installed_lock_call{host_lock_call};

}  // namespace

FileLockCall set_file_lock_call(FileLockCall call) {
  return installed_lock_call.exchange(call ? call : host_lock_call);
}

}  // namespace platform

namespace platform::dos {
namespace {

constexpr off_t kLockBase = off_t{1} << 62;
constexpr off_t kGuard = kLockBase;
constexpr off_t kAccRead = kLockBase + 1;
constexpr off_t kAccWrite = kLockBase + 2;
constexpr off_t kDenyRead = kLockBase + 3;
constexpr off_t kDenyWrite = kLockBase + 4;
constexpr off_t kDeleting = kLockBase + 5;

struct OwnOpen {
  unsigned long id;
  int access;
  int deny;  // kAccessRead / kAccessWrite bits denied to others
  bool compat;
};

struct FileRecord {
  int holder = -1;
  bool holder_writable = false;
  std::string host_path;  // the name of the first open, for reports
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

// The lock call on the range, through the installed call and again when a signal cut it
// short; 0, or -1 with errno. `fl` is what the call left (the holder, for F_OFD_GETLK).
int lock_call(int fd, int command, short type, off_t offset, off_t length, struct flock& fl) {
  fl = {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = offset;
  fl.l_len = length;
  FileLockCall call = installed_lock_call.load();
  int r;
  do {
    r = call(fd, command, &fl);
  } while (r < 0 && errno == EINTR);
  return r;
}

// 0, or -1 with errno.
int lock_range(int fd, int command, short type, off_t offset, off_t length = 1) {
  struct flock fl {};
  return lock_call(fd, command, type, offset, length, fl);
}

// 1 when another open file description holds a lock in the range, 0 when none does, -1 when
// the test itself failed (errno).
int locked_elsewhere(int fd, off_t offset, off_t length = 1) {
  struct flock fl {};
  if (lock_call(fd, F_OFD_GETLK, F_WRLCK, offset, length, fl) != 0) return -1;
  return fl.l_type == F_UNLCK ? 0 : 1;
}

// Turns the errno of a failed lock call into the refusal of the file.
int lock_failure(const std::string& host_path, const char* what) {
  int e = errno;
  std::string cause = std::string(what) + " failed: " + std::strerror(e);
  if (e == ENOLCK) cause += " (on NFS: the lock manager is not running, or the mount is made with \"nolock\")";
  return refuse_without_locks(host_path, cause);
}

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

// 1 when an open or a delete of another process conflicts with the new open, 0 when none
// does, -1 when a lock test failed.
int conflicts_with_other_processes(int holder, int access, int deny) {
  const struct {
    bool wanted;
    off_t byte;
  } probes[] = {{(access & kAccessRead) != 0, kDenyRead},
                {(access & kAccessWrite) != 0, kDenyWrite},
                {(deny & kAccessRead) != 0, kAccRead},
                {(deny & kAccessWrite) != 0, kAccWrite},
                {true, kDeleting}};
  for (const auto& p : probes) {
    if (!p.wanted) continue;
    int r = locked_elsewhere(holder, p.byte);
    if (r != 0) return r;
  }
  return 0;
}

bool conflicts_in_process(const FileRecord& rec, int access, int deny, bool compat) {
  if (compat) return false;
  for (const OwnOpen& o : rec.opens) {
    if (o.compat) continue;
    if ((access & o.deny) || (o.access & deny)) return true;
  }
  return false;
}

// Drops the markers of one open; -1 (errno) when a lock could not be let go.
int drop_markers(FileRecord& rec, const std::vector<int>& ms) {
  int result = 0;
  for (int m : ms) {
    if (--rec.counts[m] == 0 && lock_range(rec.holder, F_OFD_SETLK, F_UNLCK, marker_offset(m)) != 0) result = -1;
  }
  return result;
}

// Sets the markers of one open; on a failed lock (errno) none of them stays.
int add_markers(FileRecord& rec, const std::vector<int>& ms) {
  for (size_t i = 0; i < ms.size(); ++i) {
    int m = ms[i];
    if (rec.counts[m] == 0 && lock_range(rec.holder, F_OFD_SETLK, F_RDLCK, marker_offset(m)) != 0) {
      int e = errno;
      drop_markers(rec, std::vector<int>(ms.begin(), ms.begin() + static_cast<long>(i)));
      errno = e;
      return -1;
    }
    ++rec.counts[m];
  }
  return 0;
}

bool same_file(int fd, const FileKey& key) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && st.st_dev == key.dev && st.st_ino == key.ino;
}

// The holder of a file: a second descriptor of the open file description of fd when fd may
// read (read locks need it), else a description of its own, read-write when the file allows it.
// Through /proc/self/fd it is the same file by construction; through its name it is checked.
int open_holder(int fd, int access, const std::string& host_path, const FileKey& key, bool& writable) {
  if (access & kAccessRead) {
    writable = (access & kAccessWrite) != 0;
    return ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  }
  char proc_path[64];
  std::snprintf(proc_path, sizeof proc_path, "/proc/self/fd/%d", fd);
  for (int flags : {O_RDWR, O_RDONLY}) {
    for (const char* p : {static_cast<const char*>(proc_path), host_path.c_str()}) {
      int h = ::open(p, flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (p == proc_path ? 0 : O_NOFOLLOW));
      if (h < 0) continue;
      if (p != proc_path && !same_file(h, key)) {
        ::close(h);
        errno = EACCES;
        return -1;
      }
      writable = flags == O_RDWR;
      return h;
    }
  }
  return -1;
}

// The name itself, not a link put in its place.
bool name_leads_to(const std::string& host_path, const FileKey& key) {
  struct stat now;
  return ::lstat(host_path.c_str(), &now) == 0 && now.st_dev == key.dev && now.st_ino == key.ino;
}

// With kGuard held: checks the new open against the other processes and sets its markers.
// 0, DOS_EACCES, -1 when the name no longer leads to the file, or the lock failure's error.
int check_and_set(FileRecord& rec, const std::string& host_path, const FileKey& key, int access, int deny,
                  bool guard_exclusive) {
  int conflict = conflicts_with_other_processes(rec.holder, access, deny);
  if (conflict < 0) return lock_failure(host_path, "testing a share lock");
  if (conflict > 0) return DOS_EACCES;
  std::vector<int> ms = markers(access, deny);
  if (add_markers(rec, ms) != 0) return lock_failure(host_path, "setting a share lock");
  if (!guard_exclusive) {
    // Other readers may be setting their markers right now: look again now that ours are set.
    conflict = conflicts_with_other_processes(rec.holder, access, deny);
    if (conflict != 0) {
      int e = errno;
      drop_markers(rec, ms);
      errno = e;
      return conflict < 0 ? lock_failure(host_path, "testing a share lock") : DOS_EACCES;
    }
  }
  // A delete may have passed before us: then the name no longer leads to this file.
  if (!name_leads_to(host_path, key)) {
    drop_markers(rec, ms);
    return -1;
  }
  return 0;
}

// The usual open of a shared file, reading it and denying nothing, with the guard held as a
// read lock: the guard and the one marker (kAccRead, the byte after it) are taken in one lock
// call, then the open is checked as readers check after setting (check_and_set); a refused
// open lets both go in one call, before any writer can look. 0, DOS_EACCES, -1 when the name no
// longer leads to the file, or the lock failure's error.
int open_for_reading_only(FileRecord& rec, const std::string& host_path, const FileKey& key) {
  static_assert(kAccRead == kGuard + 1, "the reading marker follows the guard");
  if (lock_range(rec.holder, F_OFD_SETLKW, F_RDLCK, kGuard, 2) != 0)
    return lock_failure(host_path, "taking a file's guard lock");
  int result = 0;
  const int conflict = conflicts_with_other_processes(rec.holder, kAccessRead, 0);
  if (conflict < 0) {
    result = lock_failure(host_path, "testing a share lock");
  } else if (conflict > 0) {
    result = DOS_EACCES;
  } else if (!name_leads_to(host_path, key)) {
    result = -1;
  }
  if (result != 0) {
    const int e = errno;
    lock_range(rec.holder, F_OFD_SETLK, F_UNLCK, kGuard, 2);
    errno = e;
    return result;
  }
  if (lock_range(rec.holder, F_OFD_SETLK, F_UNLCK, kGuard) != 0) {
    result = lock_failure(host_path, "letting a file's guard lock go");
    lock_range(rec.holder, F_OFD_SETLK, F_UNLCK, kAccRead);
    return result;
  }
  ++rec.counts[0];
  return 0;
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
      // The last open's markers go with the holder, closed below.
      if (rec.opens.size() > 1 && drop_markers(rec, markers(rec.opens[i].access, rec.opens[i].deny)) != 0) {
        // A marker that stays would refuse others wrongly: report it; closing the holder with
        // the last open lets it go in any case.
        lock_failure(rec.host_path, "letting a share lock go");
      }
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

int acquire_share(int fd, const struct stat& st, const std::string& host_path, int access, int share_flag,
                  ShareLock& out) {
  bool compat = false;
  int deny = deny_bits(share_flag, compat);
  if (deny < 0) return DOS_EINVACC;
  install_fork_handler();
  FileKey key{st.st_dev, st.st_ino};

  Table& t = table();
  std::lock_guard<std::mutex> guard(t.mutex);
  const auto [it, inserted] = t.files.try_emplace(key);
  const auto entry = it;  // clang 14 cannot capture a structured binding
  FileRecord& rec = it->second;
  if (inserted) {
    std::string local_only = local_only_locks(key.dev);
    if (!local_only.empty()) {
      t.files.erase(it);
      return refuse_without_locks(host_path, local_only);
    }
    rec.host_path = host_path;
    rec.holder = open_holder(fd, access, host_path, key, rec.holder_writable);
    if (rec.holder < 0) {
      const int err = dos_error_from_errno(errno);
      t.files.erase(it);
      return err;
    }
  }
  auto forget_if_unused = [&] {
    if (rec.opens.empty()) {
      ::close(rec.holder);
      t.files.erase(entry);
    }
  };

  if (conflicts_in_process(rec, access, deny, compat)) {
    forget_if_unused();
    return DOS_EACCES;
  }
  // Only a descriptor that may write can carry the guard's write lock.
  const bool exclusive = rec.holder_writable;
  int result;
  if (!exclusive && access == kAccessRead && deny == 0 && rec.counts[0] == 0) {
    result = open_for_reading_only(rec, host_path, key);
  } else if (lock_range(rec.holder, F_OFD_SETLKW, exclusive ? F_WRLCK : F_RDLCK, kGuard) != 0) {
    result = lock_failure(host_path, "taking a file's guard lock");
  } else {
    result = check_and_set(rec, host_path, key, access, deny, exclusive);
    if (lock_range(rec.holder, F_OFD_SETLK, F_UNLCK, kGuard) != 0 && result == 0) {
      result = lock_failure(host_path, "letting a file's guard lock go");
      drop_markers(rec, markers(access, deny));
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
  return unless_open(AT_FDCWD, host_path, host_path, operation);
}

int unless_open(int dirfd, const std::string& name, const std::string& host_path, const std::function<int()>& operation) {
  int fd = -1;
  bool writable = false;
  for (int flags : {O_RDWR, O_RDONLY, O_WRONLY}) {
    fd = ::openat(dirfd, name.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
    if (fd >= 0) {
      writable = flags != O_RDONLY;
      break;
    }
  }
  if (fd < 0) {
    // A regular file that cannot be opened at all cannot show whether it is open elsewhere.
    struct stat st;
    if (::fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) return DOS_EACCES;
    return operation();
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return operation();
  }
  FileKey key{st.st_dev, st.st_ino};
  Table& t = table();
  std::lock_guard<std::mutex> guard(t.mutex);
  int result;
  std::string local_only;
  if (t.files.count(key)) {
    result = DOS_EACCES;
  } else if (!(local_only = local_only_locks(key.dev)).empty()) {
    result = refuse_without_locks(host_path, local_only);
  } else if (lock_range(fd, F_OFD_SETLKW, writable ? F_WRLCK : F_RDLCK, kGuard) != 0) {
    result = lock_failure(host_path, "taking a file's guard lock");
  } else if (!writable && lock_range(fd, F_OFD_SETLK, F_RDLCK, kDeleting) != 0) {
    result = lock_failure(host_path, "setting a share lock");
  } else {
    int open_elsewhere = locked_elsewhere(fd, kAccRead, 4);
    if (open_elsewhere < 0) {
      result = lock_failure(host_path, "testing a share lock");
    } else if (open_elsewhere > 0) {
      result = DOS_EACCES;
    } else {
      result = operation();
    }
  }
  ::close(fd);  // also lets the guard and the delete mark go
  return result;
}

}  // namespace platform::dos
