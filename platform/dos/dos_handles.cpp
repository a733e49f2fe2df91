// Handles of the DOS run-time: open/sopen, read, write, lseek, close, file length and date.
// Contract: handles are host descriptors opened through the same shared open as the
// streams; close() only closes handles that open/sopen gave (and lets their share mode go),
// while read, write, lseek, filelength and the date calls serve any handle, fileno() too.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>
#include <mutex>
#include <unordered_map>

#include "file_io.h"
#include "file_open.h"
#include "platform/dos_errors.h"
#include "platform/dos_files.h"

namespace platform {
namespace {

// Maps each handle that sopen returned to the share lock it holds; the mutex guards every look-up,
// insert and erase of the map.
struct HandleTable {
  std::mutex mutex;
  std::unordered_map<int, dos::ShareLock> open;
};

HandleTable& handles() {
  // The table is allocated once and never deleted, so it stays valid even for calls made while
  // static objects are being destroyed.
  static HandleTable* t = new HandleTable;
  return *t;
}

// Converts the current host errno into the DOS last error and returns -1, the failure result of
// these calls; it must run before anything else can change errno.
int failed_errno() {
  set_dos_errno_from_errno(errno);
  return -1;
}

}  // namespace

// Maps the C access mode to an OpenRequest; a mode other than read, write or read-write fails with
// DOS_EINVACC before the host is asked.
int sopen(const char* path, int flags, int share_flag, unsigned pmode) {
  dos::OpenRequest r;
  switch (flags & O_ACCMODE) {
    case O_RDONLY: r.access = dos::kAccessRead; break;
    case O_WRONLY: r.access = dos::kAccessWrite; break;
    case O_RDWR: r.access = dos::kAccessRead | dos::kAccessWrite; break;
    default: set_dos_errno(DOS_EINVACC); return -1;
  }
  r.create = flags & O_CREAT;
  r.exclusive = flags & O_EXCL;
  r.truncate = flags & O_TRUNC;
  r.append = flags & O_APPEND;
  r.share_flag = share_flag;
  // DOS knows only "read-only" or not; the host's umask decides the rest.
  r.permissions = (pmode & S_IWRITE) ? 0666 : 0444;
  dos::OpenedFile opened;
  // On failure nothing enters the table, so close() will refuse the value.
  if (dos::open_dos_file(path, r, opened) != 0) return -1;
  HandleTable& t = handles();
  std::lock_guard<std::mutex> guard(t.mutex);
  // The share lock stays held in the table until close() takes it out; this entry is what makes
  // the handle closable.
  t.open[opened.fd] = std::move(opened.share);
  return opened.fd;
}

// A plain open is sopen in compatibility share mode.
int open(const char* path, int flags, unsigned pmode) { return sopen(path, flags, SH_COMPAT, pmode); }

int close(int handle) {
  // Declared outside the locked block, so the share mode is let go only when the function returns,
  // after the host close and outside the table mutex.
  dos::ShareLock share;
  {
    HandleTable& t = handles();
    std::lock_guard<std::mutex> guard(t.mutex);
    auto it = t.open.find(handle);
    // A handle that open/sopen did not give, such as one from fileno(), is refused with DOS_EBADF
    // and stays open.
    if (it == t.open.end()) {
      set_dos_errno(DOS_EBADF);
      return -1;
    }
    share = std::move(it->second);
    t.open.erase(it);
  }
  // The entry is already erased, so a failed host close still makes a second close() report
  // DOS_EBADF.
  return dos::file_close(handle) == 0 ? 0 : failed_errno();
}

int read(int handle, void* buffer, unsigned length) {
  // Caps the request so the byte count fits the int result; a larger request reads at most INT_MAX
  // bytes.
  if (length > INT_MAX) length = INT_MAX;
  // An interrupted call (EINTR) is retried; 0 at end of file is returned as is.
  for (;;) {
    ssize_t r = dos::file_read(handle, buffer, length);
    if (r >= 0) return static_cast<int>(r);
    if (errno != EINTR) return failed_errno();
  }
}

int write(int handle, const void* buffer, unsigned length) {
  if (length > INT_MAX) length = INT_MAX;
  for (;;) {
    ssize_t w = dos::file_write(handle, buffer, length);
    if (w >= 0) return static_cast<int>(w);
    if (errno != EINTR) return failed_errno();
  }
}

long lseek(int handle, long offset, int origin) {
  off_t r = dos::file_lseek(handle, offset, origin);
  return r < 0 ? failed_errno() : static_cast<long>(r);
}

long tell(int handle) { return lseek(handle, 0, SEEK_CUR); }

// Takes the size from fstat, so the file position does not move.
long filelength(int handle) {
  struct stat st;
  if (dos::file_fstat(handle, &st) != 0) return failed_errno();
  return static_cast<long>(st.st_size);
}

// Packs local time as DOS words: date has years since 1980 in bits 15-9, month in 8-5, day in 4-0;
// time has hour in 15-11, minute in 10-5, seconds/2 in 4-0. For example, 2024-03-15 14:30:46 gives
// date (44<<9)|(3<<5)|15 = 22639 and time (14<<11)|(30<<5)|23 = 29655. A failed conversion or a
// year before 1980 becomes 1 January 1980, 00:00:00.
void dos_pack_time(std::time_t t, WORD* date, WORD* time) {
  struct tm tm {};
  if (!::localtime_r(&t, &tm) || tm.tm_year < 80) {
    tm = {};
    tm.tm_year = 80;
    tm.tm_mon = 0;
    tm.tm_mday = 1;
  }
  // Seven year bits hold 0..127, so later years are clamped to 2107 while month and day are kept.
  if (tm.tm_year > 80 + 127) tm.tm_year = 80 + 127;
  if (date) *date = static_cast<WORD>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  if (time) *time = static_cast<WORD>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
}

// Reverses dos_pack_time; seconds come back even, and tm_isdst -1 lets mktime decide daylight
// saving.
std::time_t dos_unpack_time(WORD date, WORD time) {
  struct tm tm {};
  tm.tm_year = 80 + (date >> 9);
  tm.tm_mon = ((date >> 5) & 0x0F) - 1;
  tm.tm_mday = date & 0x1F;
  tm.tm_hour = time >> 11;
  tm.tm_min = (time >> 5) & 0x3F;
  tm.tm_sec = (time & 0x1F) * 2;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

// Splits the packed words into fields: ft_year counts from 1980, ft_month is 1..12, ft_tsec holds
// seconds/2.
int getftime(int handle, struct ftime* ft) {
  struct stat st;
  if (!ft) {
    set_dos_errno(DOS_EINVAL);
    return -1;
  }
  if (dos::file_fstat(handle, &st) != 0) return failed_errno();
  WORD date, time;
  dos_pack_time(st.st_mtime, &date, &time);
  ft->ft_tsec = time & 0x1F;
  ft->ft_min = (time >> 5) & 0x3F;
  ft->ft_hour = time >> 11;
  ft->ft_day = date & 0x1F;
  ft->ft_month = (date >> 5) & 0x0F;
  ft->ft_year = date >> 9;
  return 0;
}

int setftime(int handle, const struct ftime* ft) {
  if (!ft) {
    set_dos_errno(DOS_EINVAL);
    return -1;
  }
  // The fields are packed and unpacked again through mktime, with the same 2-second resolution as
  // getftime.
  WORD date = static_cast<WORD>((ft->ft_year << 9) | (ft->ft_month << 5) | ft->ft_day);
  WORD time = static_cast<WORD>((ft->ft_hour << 11) | (ft->ft_min << 5) | ft->ft_tsec);
  struct timespec times[2];
  times[0].tv_sec = 0;
  // UTIME_OMIT leaves the access time as it is; only the modification time changes.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = dos_unpack_time(date, time);
  times[1].tv_nsec = 0;
  // A server-drive handle gets only the modification time in seconds through the server call.
  if (dos::smb::is_handle(handle)) return dos::smb::futime(handle, times[1].tv_sec) == 0 ? 0 : failed_errno();
  return ::futimens(handle, times) == 0 ? 0 : failed_errno();
}

int make_owner_only(int handle) {
  // Who may read a file on a server is the server's access control, not a mode this side sets.
  if (dos::smb::is_handle(handle)) {
    set_dos_errno(DOS_EACCES);
    return -1;
  }
  // Host files become readable and writable by the owner alone (0600).
  return ::fchmod(handle, S_IRUSR | S_IWUSR) == 0 ? 0 : failed_errno();
}

}  // namespace platform
