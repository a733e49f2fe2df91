// Reading and replacing profile files on the host.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>

namespace platform::profile {

// The whole file, or nothing when it does not exist or cannot be read. With `state`, also
// what fstat said of it before the read (so a change made while it is read shows as a change
// at the next look).
std::optional<std::string> read_file(const std::string& host_path, struct stat* state = nullptr);

// Holds the lock that serialises read-modify-write of the profile files of one directory
// between threads and processes (flock on the directory: the file itself is replaced by
// rename, so a lock on it would not outlive the write). Where the file system offers no
// such lock, writers go unserialised, as they did on the platform.
class DirectoryLock {
 public:
  explicit DirectoryLock(const std::string& directory);
  ~DirectoryLock();
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;

 private:
  int fd_ = -1;
};

// Replaces (or creates) the file with the bytes, atomically: the bytes go to a new file in
// the same directory, reach the disk, and take the old file's place by rename, keeping its
// permissions. Readers see the old or the new file, never a part. False on failure, with
// the old file untouched and no temporary file left.
bool replace_file(const std::string& host_path, std::string_view bytes);

}  // namespace platform::profile
