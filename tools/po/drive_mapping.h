// Host directories as the workstation named by ULMEX_ROOT sees them: a DOS path through its
// drive map, with a new drive letter mapped when no drive holds the directory yet. Z: (the
// whole host) does not count: configuration files want short paths on a drive of their own.
#pragma once

#include <filesystem>
#include <string>

namespace po {

// "F:\PO" or "C:\LOCALMAIL" for an existing host directory; maps a free letter F..Y to the
// directory itself ("F:") when no drive but Z holds it.
std::string DosPathOf(const std::filesystem::path& host_dir);
// Maps drive letter to the host directory in the machine's drives.ini.
void MapDrive(char letter, const std::filesystem::path& host_dir);
// The host directory the letter is mapped to, or empty.
std::string DriveRoot(char letter);

}  // namespace po
