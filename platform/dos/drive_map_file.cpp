// Writing a drive into drives.ini. Contract: the line "<letter>=<host directory>" of section
// [Drives] is set (an entry "<letter>:" is deleted) in the machine root's drives.ini (created when
// missing), with the profile files' own read-modify-write lock and atomic replacement; the
// cached map is dropped.
#include <cstddef>
#include <filesystem>
#include <string>

#include "platform/dos_paths.h"
#include "profile/profile_file.h"
#include "profile/profile_text.h"

namespace platform {

bool map_drive(int drive, const std::string& host_dir) {
  if (drive < 0 || drive >= 26 || host_dir.empty() || host_dir.find_first_of("\r\n") != std::string::npos) return false;
  const std::string root = machine_root();
  std::error_code ec;
  std::filesystem::create_directories(root, ec);
  const std::string ini = root + "/drives.ini";
  bool written;
  {
    profile::DirectoryLock lock(root);
    auto bytes = profile::read_file(ini);
    profile::ProfileText text(bytes ? *bytes : std::string());
    const std::string key(1, static_cast<char>('A' + drive));
    // Entries of the form "X:" could come first and hide the new one.
    bool changed = false;
    while (text.erase_key("Drives", key + ":")) changed = true;
    changed = text.set("Drives", key, host_dir) || changed;
    written = !changed || profile::replace_file(ini, text.bytes());
  }
  reset_drive_map();
  return written;
}

}  // namespace platform
