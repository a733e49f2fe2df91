// Private to platform/dos: the drive map and the process's current drive and directories,
// and the case-blind lookup of a name in a host directory that path resolution builds on.
#ifndef PLATFORM_DOS_DRIVE_STATE_H
#define PLATFORM_DOS_DRIVE_STATE_H

#include <sys/stat.h>

#include <array>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::dos {

struct DriveState {
  std::array<std::string, 26> roots;              // host directory per letter; "" = unmapped
  int current_drive = 2;                          // C
  std::array<std::vector<std::string>, 26> cwd;   // names below the root, as found on the host
};

// The state, loaded (again) when the machine root or its drives.ini changed; the caller
// holds `lock` while it uses the reference.
DriveState& locked_drive_state(std::unique_lock<std::mutex>& lock);

// The entry of host directory `dir` reached by the DOS name `name` (code page 866): the exact
// name when it exists, else its UTF-8 form (dos_host_names.h), else the one whose DOS name
// equals it without regard to letter case: its upper-case spelling, else its lower-case one,
// else the smallest of the other spellings (so the choice is stable). Nothing when there is
// none.
std::optional<std::string> find_entry_nocase(const std::string& dir, std::string_view name);

// The same entry with what lstat says of it.
struct FoundEntry {
  std::string name;
  struct stat st {};
};
std::optional<FoundEntry> find_entry(const std::string& dir, std::string_view name);

// Tells the lookup that this process has just created (added) or deleted `name` in host
// directory `dir`, which looked as `dir_before` says right before the change, so that what it
// knew of the directory still holds.
void note_own_change(const std::string& dir, std::string_view name, bool added, const struct stat& dir_before);

// "dir" + "/" + name without doubling the "/" of the host root.
std::string host_join(const std::string& dir, std::string_view name);

bool ascii_iequal(std::string_view a, std::string_view b);

}  // namespace platform::dos

#endif
