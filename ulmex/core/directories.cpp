/*
 * Tests, creates and measures DOS paths through the platform's findfirst, mkdir and open calls.
 * MakePath builds a path one level at a time through MakeDir, and MakeDir checks DirExists first,
 * so levels that already exist are left alone.
 */
#include "ulmex/core/directories.h"

#include <cstring>
#include <string>

#include "platform/dos_files.h"
#include "ulmex/core/path_names.h"

namespace ulmex {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

int DirExists(const char* path) {
  if (!path) return 0;
  std::string p(path);
  // A path of fewer than four characters, such as "C:" or "C:\", is judged by its drive alone: any
  // drive type other than 1 counts as existing.
  if (p.size() < 4) return platform::GetDriveType(DriveNumber(p.empty() ? '\0' : p[0])) != 1 ? 1 : 0;
  // "C:\MAIL\" names the same directory as "C:\MAIL"; the search wants a name at the end.
  if (IsSeparator(p.back())) p.pop_back();
  platform::ffblk found{};
  // Hidden and system directories are found as well; a plain file of that name gives 0.
  if (platform::findfirst(p.c_str(), &found, FA_DIREC | FA_HIDDEN | FA_SYSTEM) != 0) return 0;
  const bool is_directory = (found.ff_attrib & FA_DIREC) != 0;
  platform::findclose(&found);
  return is_directory ? 1 : 0;
}

int MakeDir(const char* path) {
  if (DirExists(path)) return 0;
  return platform::mkdir(path) == 0 ? 0 : -1;
}

int MakePath(const char* path) {
  if (!path) return -1;
  const size_t length = std::strlen(path);
  if (length == 0 || length > kMaxMakePath) return -1;
  const std::string p(path);
  // A drive prefix is skipped, so "C:" itself is never passed to MakeDir.
  size_t at = (length >= 2 && p[1] == ':') ? 2 : 0;
  const size_t walk_start = at;
  for (; at < length; ++at) {
    // A separator right after the drive (the root) is skipped. For C:\A\B the separator at index 4
    // makes "C:\A". Failures on the way are ignored, and only the final MakeDir decides the
    // result.
    if (IsSeparator(p[at]) && at != walk_start) MakeDir(p.substr(0, at).c_str());
  }
  return MakeDir(path);
}

int32_t FileSize(const char* path) {
  if (!path) return -1;
  platform::ffblk found{};
  // When the search fails, the size comes from opening the file instead.
  if (platform::findfirst(path, &found, FA_DIREC | FA_HIDDEN | FA_SYSTEM) == 0) {
    platform::findclose(&found);
    return static_cast<int32_t>(found.ff_fsize);
  }
  const int handle = platform::open(path, O_RDONLY | O_BINARY);
  if (handle < 0) return -1;
  const long size = platform::filelength(handle);
  platform::close(handle);
  return static_cast<int32_t>(size);
}

}  // namespace ulmex
