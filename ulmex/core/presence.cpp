#include "ulmex/core/presence.h"

#include <string>

#include "platform/clock.h"
#include "platform/dos_files.h"
#include "ulmex/core/open_retry.h"
#include "ulmex/core/presence_line.h"

namespace ulmex {
namespace {

platform::DosFile* g_presence_file = nullptr;
// The last path Mail_Enter built; what Mail_Exit deletes.
std::string& PresencePath() {
  static std::string path;  // function-local: see ResetCoreState
  return path;
}

bool Exists(const std::string& path) { return platform::access(path.c_str(), 0) == 0; }

// Deletes the file when nobody holds it open; true when it is gone.
bool Remove(const std::string& path) {
  if (Exists(path)) platform::unlink(path.c_str());
  return !Exists(path);
}

// Appends the ".ADD" file, byte for byte, to the ".BOX" file and deletes it.
void MergePendingEntries(const std::string& add_path, const std::string& box_path) {
  DosFilePtr add(platform::fopen(add_path.c_str(), "rb"));
  if (!add) return;
  DosFilePtr box(platform::fopen(box_path.c_str(), "a+b"));
  if (!box) return;
  char block[4096];
  size_t n;
  while ((n = platform::fread(block, 1, sizeof block, add.get())) > 0) {
    if (platform::fwrite(block, 1, n, box.get()) != n) return;  // keep the .ADD file for next time
  }
  add.reset();
  if (platform::fclose(box.release()) != 0) return;
  platform::unlink(add_path.c_str());
}

}  // namespace

int Mail_Enter(const char* directory, const char* name, uint8_t kind, int32_t count, uint8_t channel,
               const char* channel_name) {
  if (g_presence_file) return kAlreadyPresent;
  const std::string dir(directory);
  const std::string user(name);

  // Paths that do not fit the presence buffer are refused: cut, they would name other files.
  const std::string lock_path = dir + "MAIL.LOC";
  const std::string loc_path = dir + user + ".LOC";
  if (loc_path.size() > kMaxPresencePath || lock_path.size() > kMaxPresencePath) {
    PresencePath().clear();
    return kPresenceNotCreated;
  }

  PresencePath() = lock_path;
  if (!Remove(lock_path)) return kPostOfficeLocked;

  PresencePath() = loc_path;
  if (!Remove(loc_path)) return kNameInUse;

  {
    DosFilePtr created(platform::_fsopen(loc_path.c_str(), "wt", SH_DENYWR));
    if (!created) return kPresenceNotCreated;
    const std::string line = FormatPresenceLine(name, kind, platform::local_time(), count, channel, channel_name);
    platform::fputs(line.c_str(), created.get());
    platform::fflush(created.get());
  }
  g_presence_file = platform::_fsopen(loc_path.c_str(), "r+t", SH_DENYWR);
  if (!g_presence_file) return kPresenceNotCreated;

  MergePendingEntries(dir + user + ".ADD", dir + user + ".BOX");
  return kPresent;
}

int Mail_Exit() {
  if (g_presence_file) platform::fclose(g_presence_file);
  g_presence_file = nullptr;
  if (!PresencePath().empty()) platform::unlink(PresencePath().c_str());
  return 0;
}

bool PresenceHeld() { return g_presence_file != nullptr; }

void ResetPresence() {
  // The handle is of no use to a fresh load; the file itself stays where it is.
  if (g_presence_file) platform::fclose(g_presence_file);
  g_presence_file = nullptr;
  PresencePath().clear();
}

}  // namespace ulmex
