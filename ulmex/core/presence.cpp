// The presence file, shared by all programs of one workstation.
//
// A workstation is a machine root, and every program of it is a process with its own copy
// of the library; together they hold one log-on. Each program that is logged on keeps its
// own open of the user's ".LOC" file: the program that made the file keeps the handle it
// created it with (read-write, denying writers, as the file has always been held), every
// program that joins later opens it read-only, denying nothing (so it admits the first
// one's open). Any open refuses a delete, so another workstation cannot replace the file
// (its Mail_Enter returns -1) while any program of ours is logged on, and no gap opens when
// one of our programs logs off or dies: the others' opens stay.
//
// The programs of the workstation order their log-ons and log-offs by a machine lock
// (platform/machine_lock.h) named after the presence path. Under its door a program
// decides:
//   - log-on, another program is a member: it opens the ".LOC" file and joins, after
//     checking that the file is the one the members hold (the identity recorded in the
//     lock), never another workstation's file under the same name;
//   - log-on, no member: the first log-on of the workstation. It replaces a file nobody
//     holds, creates the ".LOC" file exclusively and keeps that very handle (of two
//     workstations that try at once one creates, the other is refused; the file is never
//     without an open from its creation on), records its identity, joins and merges the
//     pending ".ADD" entries;
//   - log-off, other members: it closes its open and leaves;
//   - log-off, the last member: it closes its open and deletes the ".LOC" file. Another
//     workstation's presence file in its place would be held open and is never deleted.
// Membership and door are open-file-description locks: a program killed with SIGKILL
// loses them with its process, so the others are never stuck and a ".LOC" file nobody
// holds is replaced at the next log-on.
#include "ulmex/core/presence.h"

#include <cinttypes>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/file_identity.h"
#include "platform/machine_lock.h"
#include "formats/compaction_switch.h"
#include "ulmex/core/pending_entries.h"
#include "formats/presence_line.h"

namespace ulmex {
namespace {

struct Presence {
  int handle = -1;  // this program's open of the ".LOC" file
  std::unique_ptr<platform::MachineLock> lock;  // the workstation's lock of that file
};

Presence& Held() {
  static Presence presence;  // function-local: see ResetCoreState
  return presence;
}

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

// The machine lock of one presence file: its DOS path without regard to letter case.
std::string LockName(const std::string& presence_path) {
  uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (char c : presence_path) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == '/') c = '\\';
    hash = (hash ^ static_cast<uint8_t>(c)) * 1099511628211ull;
  }
  char name[40];
  std::snprintf(name, sizeof name, "logon-%016" PRIx64, hash);
  return name;
}

std::string IdentityRecord(const platform::FileIdentity& id) {
  return std::to_string(id.device) + " " + std::to_string(id.inode) + "\n";
}

// Holds the door of the workstation's lock for one decision.
class Door {
 public:
  explicit Door(platform::MachineLock& lock) : lock_(lock) { lock_.enter(); }
  ~Door() { lock_.leave(); }
  Door(const Door&) = delete;
  Door& operator=(const Door&) = delete;

 private:
  platform::MachineLock& lock_;
};

// Another program of the workstation is logged on: open the file its members hold.
int Join(const std::string& loc_path, platform::MachineLock& lock) {
  const int handle = platform::sopen(loc_path.c_str(), O_RDONLY, SH_DENYNONE);
  platform::FileIdentity id;
  if (handle < 0 || !platform::handle_identity(handle, &id) || IdentityRecord(id) != lock.record() || !lock.join()) {
    if (handle >= 0) platform::close(handle);
    return kPresenceNotCreated;
  }
  Held().handle = handle;
  return kPresent;
}

// The first log-on of the workstation makes the user present.
int Create(const std::string& loc_path, const std::string& line, platform::MachineLock& lock) {
  const int handle = platform::sopen(loc_path.c_str(), O_RDWR | O_CREAT | O_EXCL, SH_DENYWR);
  if (handle < 0) return platform::dos_errno() == DOS_EEXIST ? kNameInUse : kPresenceNotCreated;
  platform::FileIdentity id;
  if (platform::write(handle, line.data(), static_cast<unsigned>(line.size())) != static_cast<int>(line.size()) ||
      !platform::handle_identity(handle, &id) || !lock.set_record(IdentityRecord(id)) || !lock.join()) {
    platform::close(handle);
    platform::unlink(loc_path.c_str());
    return kPresenceNotCreated;
  }
  Held().handle = handle;
  return kPresent;
}

// The presence line as a DOS text file holds it.
std::string DosText(const std::string& line) {
  std::string text;
  for (char c : line) {
    if (c == '\n') text += '\r';
    text += c;
  }
  return text;
}

}  // namespace

int Mail_Enter(const char* directory, const char* name, uint8_t kind, int32_t count, uint8_t channel,
               const char* channel_name) {
  if (Held().handle >= 0) return kAlreadyPresent;
  const std::string dir(directory);
  const std::string user(name);

  // Paths that do not fit the presence buffer are refused: cut, they would name other files.
  const std::string lock_path = dir + "MAIL.LOC";
  const std::string loc_path = dir + user + ".LOC";
  if (loc_path.size() > kMaxPresencePath || lock_path.size() > kMaxPresencePath) {
    PresencePath().clear();
    return kPresenceNotCreated;
  }

  std::unique_ptr<platform::MachineLock> lock = platform::MachineLock::open(LockName(loc_path));
  if (!lock) return kPresenceNotCreated;
  int result;
  {
    Door door(*lock);
    if (lock->others_joined()) {
      PresencePath() = loc_path;
      result = Join(loc_path, *lock);
    } else {
      PresencePath() = lock_path;
      if (!Remove(lock_path)) return kPostOfficeLocked;
      // A compaction of the mailbox files cut off in its switch is finished first.
      if (!FinishCutOffCompaction(dir)) return kPostOfficeLocked;
      PresencePath() = loc_path;
      if (!Remove(loc_path)) return kNameInUse;
      const std::string line = FormatPresenceLine(name, kind, platform::local_time(), count, channel, channel_name);
      result = Create(loc_path, DosText(line), *lock);
      if (result == kPresent) MergePendingEntries(dir, user);
    }
  }
  if (result == kPresent) Held().lock = std::move(lock);
  return result;
}

int Mail_Exit() {
  Presence& held = Held();
  if (held.handle < 0) {
    // Not present through this program (the mail application had the access): the file of
    // the last Mail_Enter is deleted, if nobody holds it.
    if (!PresencePath().empty()) platform::unlink(PresencePath().c_str());
    return 0;
  }
  {
    Door door(*held.lock);
    platform::close(held.handle);
    held.handle = -1;
    if (!held.lock->others_joined()) platform::unlink(PresencePath().c_str());
    held.lock->quit();
  }
  held.lock.reset();
  return 0;
}

bool PresenceHeld() { return Held().handle >= 0; }

void ResetPresence() {
  // The open and the membership are of no use to a fresh load; the file itself stays.
  if (Held().handle >= 0) platform::close(Held().handle);
  Held().handle = -1;
  Held().lock.reset();
  PresencePath().clear();
}

}  // namespace ulmex
