// Private to platform/dos: the drive map and the process's current drive and directories,
// and the case-blind lookup of a name in a host directory that path resolution builds on.
#pragma once

#include <sys/stat.h>

#include <array>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/dos_paths.h"

namespace platform::dos {

// A directory found before: its host path and its names below the drive's root as found.
struct FoundDirectory {
  std::string host;
  std::vector<std::string> names;
};

struct DriveState {
  std::array<std::string, 26> roots;              // host directory per letter; "" = unmapped
  int current_drive = 2;                          // C
  std::array<std::vector<std::string>, 26> cwd;   // names below the root, as found on the host
  // What path resolution found before, kept as long as this map is (resolve_dos_path and
  // open_dos_file say when an entry is still taken): directories by drive letter and DOS
  // names in capitals ("F:\PO\MAIL"), existing files by the DOS path a program gave.
  std::unordered_map<std::string, FoundDirectory> directories;
  std::unordered_map<std::string, ResolvedPath> files;
};

// The DOS path text of `names` below the root of `drive` ("F:\PO\MAIL").
std::string dos_text(int drive, const std::vector<std::string>& names);

// Forgets what path resolution found (DriveState::directories and files): a host open met a
// link where a path found before had none, so the names are walked again.
void forget_found_paths();

// Bounds of the tables of DriveState: beyond them a table starts afresh.
constexpr size_t kMaxFoundDirectories = 512;
constexpr size_t kMaxFoundFiles = 512;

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
