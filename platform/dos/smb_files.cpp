// Open files on SMB drives behind placeholder descriptors (smb_drive.h).
// Contract: an open asks the server for the caller's access and DOS share mode (the
// compatibility mode as deny-all: a server knows no process to exempt); the descriptor's
// position is kept here and every read or write is placed at it, an appending write at the
// file's end as the server sees it; a file of a connection that dropped fails its next use.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <unordered_map>

#include "platform/dos_errors.h"
#include "platform/dos_files.h"
#include "share_locks.h"
#include "smb_drive.h"
#include "smb_session.h"

namespace platform::dos::smb {
namespace {

struct File {
  SMBCFILE* file = nullptr;
  std::string url;
  off_t position = 0;
  bool append = false;
  // A write-only open may not read the file's attributes through its handle; they are asked
  // for by name, which stays the file's while it is open (no open grants delete sharing).
  bool write_only = false;
};

struct Table {
  std::mutex mutex;
  std::unordered_map<int, File> files;
  pid_t owner = 0;  // a forked child finds its parent's files here and must not use them
};

Table& table() {
  static Table* t = new Table;
  return *t;
}

// Handles are looked up on every read and write of every file; local files pay one load.
std::atomic<int> g_open_count{0};

smbc_share_mode share_mode_of(int share_flag) {
  switch (share_flag) {
    case SH_DENYWR: return SMBC_SHAREMODE_DENY_WRITE;
    case SH_DENYRD: return SMBC_SHAREMODE_DENY_READ;
    case SH_DENYNONE: return SMBC_SHAREMODE_DENY_NONE;
    default: return SMBC_SHAREMODE_DENY_ALL;  // SH_DENYRW, SH_COMPAT, -1
  }
}

// The file behind fd, copied out under the table's lock (nullptr file: not ours).
bool find(int fd, File& out) {
  Table& t = table();
  std::lock_guard<std::mutex> guard(t.mutex);
  if (t.owner != ::getpid()) {
    g_open_count.fetch_sub(static_cast<int>(t.files.size()));
    t.files.clear();
    t.owner = ::getpid();
  }
  auto it = t.files.find(fd);
  if (it == t.files.end()) {
    errno = EBADF;  // not a handle of an SMB file
    return false;
  }
  out = it->second;
  return true;
}

void set_position(int fd, off_t position) {
  Table& t = table();
  std::lock_guard<std::mutex> guard(t.mutex);
  auto it = t.files.find(fd);
  if (it != t.files.end()) it->second.position = position;
}

int attributes(Session& s, const File& f, struct stat* st) {
  if (!f.write_only) return smbc_getFunctionFstat(s.ctx())(s.ctx(), f.file, st);
  // Only a live handle counts: a name alone would answer after the connection dropped.
  struct stat ignored {};
  if (smbc_getFunctionFstat(s.ctx())(s.ctx(), f.file, &ignored) != 0 && errno != EINVAL) return -1;
  return smbc_getFunctionStat(s.ctx())(s.ctx(), encoded(f.url).c_str(), st);
}

}  // namespace

bool is_handle(int fd) {
  if (g_open_count.load(std::memory_order_relaxed) == 0) return false;
  Table& t = table();
  std::lock_guard<std::mutex> guard(t.mutex);
  return t.files.count(fd) != 0;
}

int open(const std::string& url, const Open& request) {
  // A write-only open that denies everything may read as well: no open can tell the
  // difference, and it can then read its own attributes and last byte.
  const bool denies_all = request.share_flag != SH_DENYWR && request.share_flag != SH_DENYRD &&
                          request.share_flag != SH_DENYNONE;
  const bool write_only = request.access == kAccessWrite && !denies_all;
  int flags = request.access == kAccessRead ? O_RDONLY : write_only ? O_WRONLY : O_RDWR;
  if (request.create) flags |= O_CREAT;
  if (request.create && request.exclusive) flags |= O_EXCL;
  if (request.share_flag != -1 && request.share_flag != SH_COMPAT && request.share_flag != SH_DENYRW &&
      request.share_flag != SH_DENYWR && request.share_flag != SH_DENYRD && request.share_flag != SH_DENYNONE) {
    errno = EINVAL;
    return -1;
  }
  const int placeholder = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (placeholder < 0) return -1;
  SMBCFILE* file = nullptr;
  {
    Session s;
    if (!s.ok()) {
      ::close(placeholder);
      return -1;
    }
    smbc_setOptionOpenShareMode(s.ctx(), share_mode_of(request.share_flag));
    errno = 0;
    file = smbc_getFunctionOpen(s.ctx())(s.ctx(), encoded(url).c_str(), flags, 0666);
    // The first call after the server went away finds the old connection dead and drops it;
    // an open that creates nothing exclusively can ask again over a new one.
    if (!file && is_connection_error(errno) && !(flags & O_EXCL)) {
      errno = 0;
      file = smbc_getFunctionOpen(s.ctx())(s.ctx(), encoded(url).c_str(), flags, 0666);
    }
    s.done(0, file == nullptr, url);
    if (file && request.truncate) {
      // Truncated only now that the server let the open share the file.
      if (smbc_getFunctionFtruncate(s.ctx())(s.ctx(), file, 0) != 0) {
        const int e = errno;
        smbc_getFunctionClose(s.ctx())(s.ctx(), file);
        s.done(0, true, url);
        ::close(placeholder);
        errno = e;
        return -1;
      }
    }
  }
  if (!file) {
    const int e = errno ? errno : EIO;
    ::close(placeholder);
    errno = e;
    return -1;
  }
  Table& t = table();
  std::lock_guard<std::mutex> guard(t.mutex);
  if (t.owner != ::getpid()) {
    g_open_count.fetch_sub(static_cast<int>(t.files.size()));
    t.files.clear();
    t.owner = ::getpid();
  }
  t.files[placeholder] = File{file, url, 0, request.append, write_only};
  g_open_count.fetch_add(1);
  return placeholder;
}

int open_dos(const std::string& url, const Open& request, int* fd) {
  *fd = -1;
  const int share = request.share_flag;
  if (share != -1 && share != SH_COMPAT && share != SH_DENYRW && share != SH_DENYWR && share != SH_DENYRD &&
      share != SH_DENYNONE)
    return DOS_EINVACC;
  *fd = open(url, request);
  if (*fd < 0) {
    const int e = errno;
    if (e == EEXIST) return DOS_EEXIST;
    if (e != ENOENT && e != ENOTDIR) return dos_error(e);
    // A missing file, or a directory on the way: the parent tells.
    if (request.create) return DOS_ENOPATH;
    struct stat parent {};
    const size_t cut = url.find_last_of('/');
    if (stat(url.substr(0, cut), &parent) != 0) return is_connection_error(errno) ? DOS_ENODEV : DOS_ENOPATH;
    return S_ISDIR(parent.st_mode) ? DOS_ENOFILE : DOS_ENOPATH;
  }
  if (request.create && request.exclusive) return 0;  // made just now: a file
  // The server opens a directory too; the layer opens files only.
  struct stat st {};
  if (smb::fstat(*fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int e = st.st_mode == 0 && is_connection_error(errno) ? DOS_ENODEV : DOS_EACCES;
    close(*fd);
    *fd = -1;
    return e;
  }
  return 0;
}

ssize_t pread(int fd, void* buffer, size_t length, off_t offset) {
  File f;
  if (!find(fd, f)) return -1;
  Session s;
  if (!s.ok()) return -1;
  SMBCFILE* file = f.file;
  if (f.write_only) {
    // Read through a second open that lets every other open be (an appending text stream
    // looks at the file's last byte this way).
    smbc_setOptionOpenShareMode(s.ctx(), SMBC_SHAREMODE_DENY_NONE);
    file = smbc_getFunctionOpen(s.ctx())(s.ctx(), encoded(f.url).c_str(), O_RDONLY, 0);
    if (!file) return s.done(-1, true, f.url);
  }
  ssize_t result = -1;
  if (smbc_getFunctionLseek(s.ctx())(s.ctx(), file, offset, SEEK_SET) >= 0) {
    size_t done = 0;
    for (;;) {
      const ssize_t r =
          done < length ? smbc_getFunctionRead(s.ctx())(s.ctx(), file, static_cast<char*>(buffer) + done, length - done) : 0;
      if (r < 0) break;
      if (r == 0) {
        result = static_cast<ssize_t>(done);
        break;
      }
      done += static_cast<size_t>(r);
    }
  }
  const int e = errno;
  if (file != f.file) smbc_getFunctionClose(s.ctx())(s.ctx(), file);
  errno = e;
  return s.done(result, result < 0, f.url);
}

ssize_t read(int fd, void* buffer, size_t length) {
  File f;
  if (!find(fd, f)) return -1;
  const ssize_t r = pread(fd, buffer, length, f.position);
  if (r > 0) set_position(fd, f.position + r);
  return r;
}

ssize_t write(int fd, const void* buffer, size_t length) {
  File f;
  if (!find(fd, f)) return -1;
  Session s;
  if (!s.ok()) return -1;
  // An appending write lands at the end the server knows, which another client may have moved.
  off_t at = f.position;
  if (f.append) {
    struct stat st {};
    if (attributes(s, f, &st) != 0) return s.done(-1, true, f.url);
    at = st.st_size;
  }
  if (smbc_getFunctionLseek(s.ctx())(s.ctx(), f.file, at, SEEK_SET) < 0) return s.done(-1, true, f.url);
  size_t done = 0;
  while (done < length) {
    const ssize_t w =
        smbc_getFunctionWrite(s.ctx())(s.ctx(), f.file, static_cast<const char*>(buffer) + done, length - done);
    if (w < 0) return s.done(-1, true, f.url);
    if (w == 0) {
      errno = ENOSPC;
      return s.done(-1, true, f.url);
    }
    done += static_cast<size_t>(w);
  }
  set_position(fd, at + static_cast<off_t>(done));
  return s.done(static_cast<ssize_t>(done), false, f.url);
}

off_t lseek(int fd, off_t offset, int origin) {
  File f;
  if (!find(fd, f)) return -1;
  off_t target;
  if (origin == SEEK_SET) {
    target = offset;
  } else if (origin == SEEK_CUR) {
    target = f.position + offset;
  } else if (origin == SEEK_END) {
    struct stat st {};
    if (smb::fstat(fd, &st) != 0) return -1;
    target = st.st_size + offset;
  } else {
    errno = EINVAL;
    return -1;
  }
  if (target < 0) {
    errno = EINVAL;
    return -1;
  }
  set_position(fd, target);
  return target;
}

int fstat(int fd, struct stat* st) {
  File f;
  if (!find(fd, f)) return -1;
  Session s;
  if (!s.ok()) return -1;
  const int r = attributes(s, f, st);
  return s.done(r, r != 0, f.url);
}

int ftruncate(int fd, off_t length) {
  File f;
  if (!find(fd, f)) return -1;
  Session s;
  if (!s.ok()) return -1;
  const int r = smbc_getFunctionFtruncate(s.ctx())(s.ctx(), f.file, length);
  return s.done(r, r != 0, f.url);
}

int futime(int fd, std::time_t mtime) {
  File f;
  if (!find(fd, f)) return -1;
  // libsmbclient sets times by name; the handle must still be alive for it to count.
  struct stat st {};
  if (smb::fstat(fd, &st) != 0) return -1;
  return set_mtime(f.url, mtime);
}

int commit(int fd) {
  struct stat st {};
  return smb::fstat(fd, &st);
}

int close(int fd) {
  File f;
  {
    Table& t = table();
    std::lock_guard<std::mutex> guard(t.mutex);
    auto it = t.files.find(fd);
    if (it == t.files.end()) {
      errno = EBADF;
      return -1;
    }
    f = it->second;
    t.files.erase(it);
    g_open_count.fetch_sub(1);
  }
  int r = 0;
  {
    Session s;
    if (s.ok()) {
      r = smbc_getFunctionClose(s.ctx())(s.ctx(), f.file);
      s.done(r, r != 0, f.url);
    } else {
      r = -1;
    }
  }
  const int e = errno;
  ::close(fd);
  errno = e;
  return r == 0 ? 0 : -1;
}

}  // namespace platform::dos::smb
