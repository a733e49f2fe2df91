// Private to platform/dos: the calls through which streams and handles reach an open file.
// A descriptor is a host file's, or the placeholder of a file on an SMB drive (smb_drive.h);
// each call goes to the one that holds the file and fails as its host counterpart would
// (-1 with errno).
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include "smb_drive.h"

namespace platform::dos {

inline ssize_t file_read(int fd, void* buffer, size_t length) {
  return smb::is_handle(fd) ? smb::read(fd, buffer, length) : ::read(fd, buffer, length);
}
inline ssize_t file_pread(int fd, void* buffer, size_t length, off_t offset) {
  return smb::is_handle(fd) ? smb::pread(fd, buffer, length, offset) : ::pread(fd, buffer, length, offset);
}
inline ssize_t file_write(int fd, const void* buffer, size_t length) {
  return smb::is_handle(fd) ? smb::write(fd, buffer, length) : ::write(fd, buffer, length);
}
inline off_t file_lseek(int fd, off_t offset, int origin) {
  return smb::is_handle(fd) ? smb::lseek(fd, offset, origin) : ::lseek(fd, offset, origin);
}
inline int file_fstat(int fd, struct stat* st) { return smb::is_handle(fd) ? smb::fstat(fd, st) : ::fstat(fd, st); }
inline int file_ftruncate(int fd, off_t length) {
  return smb::is_handle(fd) ? smb::ftruncate(fd, length) : ::ftruncate(fd, length);
}
inline int file_close(int fd) { return smb::is_handle(fd) ? smb::close(fd) : ::close(fd); }

}  // namespace platform::dos
