// Private to platform/dos: drives on an SMB server (drives.ini: F = smb://SERVER[:PORT]/SHARE[/DIR]).
//
// Every call of the DOS file layer that reaches such a drive goes to the server through
// libsmbclient, and the server decides sharing: an open carries the caller's access and DOS
// share mode, and the server refuses a conflicting open (of this process or any client) with a
// sharing violation, which becomes DOS error 5 as a local conflict does. No local lock stands
// in for it. The server finds names without regard to letter case.
//
// Host paths of such drives are URLs ("smb://server/share/DIR/NAME", names in UTF-8, not
// encoded); ResolvedPath::host carries them, and the layer's entry points hand them here.
// Open files are reached through a placeholder host descriptor (a descriptor of /dev/null),
// so handles stay small numbers that fileno, close and the handle table know.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_paths.h"

namespace platform::dos::smb {

// Whether a drive root or host path is an SMB URL.
bool is_url(std::string_view path);

// The drive root of a drives.ini value "smb://SERVER[:PORT]/SHARE[/DIR]" (trailing "/" cut),
// or "" when the value is no usable URL (one with a user or password in it is refused: those
// belong in the credentials file). Prints why on stderr, without the value's secret part.
std::string drive_root_of(std::string_view value);

// Resolves the names below an SMB drive root (".", ".." already applied).
ResolvedPath resolve(int drive, const std::string& root, std::vector<std::string>& names, bool trailing_sep);

// ---- files by URL (the resolved host path) ----
struct Open {
  int access = 0;  // kAccessRead | kAccessWrite
  bool create = false;
  bool exclusive = false;
  bool truncate = false;
  bool append = false;
  int share_flag = -1;
};
// A placeholder descriptor for the open file, or -1 with errno.
int open(const std::string& url, const Open& request);

// While one lives, resolve() on this thread asks the server nothing: it gives the URL only
// (exists and is_directory false), for a call that asks the server itself (an open).
class UnaskedResolution {
 public:
  UnaskedResolution();
  ~UnaskedResolution();
  UnaskedResolution(const UnaskedResolution&) = delete;
  UnaskedResolution& operator=(const UnaskedResolution&) = delete;

 private:
  bool before_;
};

// Opens a DOS file of an SMB drive in one exchange with the server, its path resolved by the
// server itself: 0 and the placeholder descriptor in *fd, or a DOS error. `url` comes from an
// unasked resolution.
int open_dos(const std::string& url, const Open& request, int* fd);
// 0 or -1 with errno, as their host counterparts.
int stat(const std::string& url, struct stat* st);
int unlink(const std::string& url);
int rename(const std::string& from, const std::string& to);
int mkdir(const std::string& url);
int rmdir(const std::string& url);
int set_mtime(const std::string& url, std::time_t mtime);

// A directory's entries (names in UTF-8, "." and ".." included) with their attributes.
struct DirEntry {
  std::string name;
  struct stat st {};
  unsigned attrs = 0;  // DOS attributes as the server keeps them (FA_HIDDEN, FA_SYSTEM, ...)
};
int list_directory(const std::string& url, std::vector<DirEntry>& out);

// ---- the layer's calls by name, on resolved paths of an SMB drive ----
// Each returns 0 or a DOS error (a server that cannot be reached gives DOS_ENODEV).
int dos_access(const std::string& url, int amode);
int dos_unlink(const std::string& url);
// `to` is free (the caller checked): the server would replace an existing file.
int dos_rename(const std::string& from, const std::string& to);
int dos_mkdir(const std::string& url);
int dos_rmdir(const std::string& url);
// Size, time and attributes; st receives what the server said.
int dos_stat(const std::string& url, struct stat* st);
// The DOS error of a failed call's errno.
int dos_error(int host_errno);

// ---- open files behind placeholder descriptors ----
bool is_handle(int fd);
ssize_t read(int fd, void* buffer, size_t length);
ssize_t pread(int fd, void* buffer, size_t length, off_t offset);
ssize_t write(int fd, const void* buffer, size_t length);
off_t lseek(int fd, off_t offset, int origin);
int fstat(int fd, struct stat* st);
int ftruncate(int fd, off_t length);
int futime(int fd, std::time_t mtime);
// The server has acknowledged every write (libsmbclient writes synchronously); checks that the
// handle still reaches the server.
int commit(int fd);
// Closes the server's handle and the placeholder.
int close(int fd);

}  // namespace platform::dos::smb
