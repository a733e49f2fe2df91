#include "ulmex/envelopes/scratch_directories.h"

#include <ctime>
#include <optional>
#include <vector>

#include "platform/clock.h"
#include "platform/dos_files.h"
#include "ulmex/core/path_names.h"
#include "ulmex/core/unique_name.h"
#include "ulmex/ulmex.h"

namespace envelopes {
namespace {

// A scratch directory without owner file younger than this may be one whose owner is still
// making its owner file.
constexpr std::time_t kScratchGraceSeconds = 60;
// A cleaner that looks at a new owner file in the moment it is made keeps its owner from
// holding it: the owner then takes another directory.
constexpr int kScratchAttempts = 5;

// Deletes every file of a directory, then the directory.
void EmptyAndRemove(const std::string& dir) {
  std::vector<std::string> names;
  platform::ffblk found{};
  if (platform::findfirst(ulmex::JoinPath(dir, "*").c_str(), &found, FA_HIDDEN | FA_SYSTEM) == 0) {
    do names.emplace_back(found.ff_name);
    while (platform::findnext(&found) == 0);
  }
  for (const std::string& name : names) platform::unlink(ulmex::JoinPath(dir, name).c_str());
  platform::rmdir(dir.c_str());
}

}  // namespace

ScratchDirectory::~ScratchDirectory() {
  if (owner_ < 0) return;
  platform::close(owner_);
  EmptyAndRemove(dir_);
}

const std::string* ScratchDirectory::Directory() {
  for (int attempt = 0; owner_ < 0 && attempt < kScratchAttempts; ++attempt) {
    const std::optional<std::string> dir = ulmex::UniqueDirectory(parent_.c_str(), kind_.pattern);
    if (!dir) return nullptr;
    owner_ = platform::sopen(ulmex::JoinPath(*dir, kind_.owner_file).c_str(), O_RDWR | O_CREAT | O_EXCL, SH_DENYRW);
    if (owner_ >= 0)
      dir_ = *dir;
    else
      platform::rmdir(dir->c_str());  // a cleaner that took the owner file removes the rest
  }
  return owner_ >= 0 ? &dir_ : nullptr;
}

void RemoveAbandonedScratch(const std::string& parent, const ScratchKind& kind) {
  std::vector<std::string> dirs;
  platform::ffblk found{};
  if (platform::findfirst(ulmex::JoinPath(parent, kind.pattern).c_str(), &found, FA_DIREC) == 0) {
    do
      if ((found.ff_attrib & FA_DIREC) != 0) dirs.push_back(ulmex::JoinPath(parent, found.ff_name));
    while (platform::findnext(&found) == 0);
  }
  for (const std::string& dir : dirs) {
    // Its owner holds the owner file while it lives: opening it denied to others fails.
    const int owner = platform::sopen(ulmex::JoinPath(dir, kind.owner_file).c_str(), O_RDWR, SH_DENYRW);
    if (owner >= 0) {
      platform::close(owner);
    } else {
      if (platform::dos_errno() != DOS_ENOFILE) continue;
      platform::DosFileInfo info{};
      if (platform::dos_file_info(dir.c_str(), &info) != 0 ||
          info.mtime + kScratchGraceSeconds >= platform::clock().wall_time())
        continue;
    }
    ADDOEMDEBFSTR("    Abandoned scratch directory %s removed", dir.c_str());
    EmptyAndRemove(dir);
  }
}

}  // namespace envelopes
