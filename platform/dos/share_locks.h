// Private to platform/dos: DOS share modes between opens of one file (share_locks.cpp
// explains the protocol).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <string>

namespace platform::dos {

enum : int { kAccessRead = 1, kAccessWrite = 2 };

// Key of a file: its device and inode.
struct FileKey {
  dev_t dev = 0;
  ino_t ino = 0;
  bool operator<(const FileKey& o) const { return dev != o.dev ? dev < o.dev : ino < o.ino; }
  bool operator==(const FileKey& o) const { return dev == o.dev && ino == o.ino; }
};

// One open registered in the process's share table; unregisters itself when destroyed.
class ShareLock {
 public:
  ShareLock() = default;
  ShareLock(ShareLock&& other) noexcept { *this = std::move(other); }
  ShareLock& operator=(ShareLock&& other) noexcept;
  ~ShareLock() { release(); }
  void release();
  bool held() const { return id_ != 0; }

 private:
  friend int acquire_share(int, const struct stat&, const std::string&, int, int, ShareLock&);
  FileKey key_;
  unsigned long id_ = 0;
};

// Registers an open of `fd` (opened from host_path) with access kAccessRead/kAccessWrite
// and DOS share flag (-1 or SH_COMPAT for compatibility mode). Returns 0, DOS_EACCES when
// another open conflicts, DOS_EINVACC for an unknown share flag, or -1 when host_path no
// longer names the file that fd holds (the caller opens again).
int acquire_share(int fd, const struct stat& st, const std::string& host_path, int access, int share_flag,
                  ShareLock& out);

// Runs `operation` (a delete or rename of host_path) only when no open of the file exists in
// any process, with the file's guard held so that no open slips in between. Returns the
// operation's result, or DOS_EACCES when the file is open. A file that cannot be opened to
// look at its locks is handed to the operation as it is.
int unless_open(const std::string& host_path, const std::function<int()>& operation);
// The same for the entry `name` of the directory open as `dirfd` (host_path names it in
// reports); a link there is not followed.
int unless_open(int dirfd, const std::string& name, const std::string& host_path, const std::function<int()>& operation);

}  // namespace platform::dos
