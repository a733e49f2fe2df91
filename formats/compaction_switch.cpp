#include "formats/compaction_switch.h"

#include <fcntl.h>

#include <string_view>

#include "platform/dos_files.h"

namespace ulmex {
namespace {

std::string Join(const std::string& dir, const std::string& name) {
  return !dir.empty() && (dir.back() == '\\' || dir.back() == '/') ? dir + name : dir + "\\" + name;
}

bool Exists(const std::string& path) { return platform::access(path.c_str(), 0) == 0; }

std::string ReadText(const std::string& path) {
  const int handle = platform::sopen(path.c_str(), O_RDONLY | O_BINARY, SH_DENYWR);
  if (handle < 0) return {};
  std::string text;
  char buffer[4096];
  for (int n; (n = platform::read(handle, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  platform::close(handle);
  return text;
}

// The files a journal names; nothing unless it ends with "switch" (a journal is written whole
// before it gets its name, so this only guards against a damaged one).
std::vector<std::string> JournalFiles(const std::string& text, bool& complete) {
  std::vector<std::string> files;
  complete = false;
  std::string_view rest(text);
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    if (end == std::string_view::npos) break;
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    if (line == "switch") complete = true;
    else if (line.size() > 5 && line.substr(0, 5) == "file ") files.emplace_back(line.substr(5));
  }
  // Only plain names of the post-office directory are switched.
  for (const std::string& file : files)
    if (file.find_first_of("\\/:") != std::string::npos || file.empty() || file[0] == '.') complete = false;
  return files;
}

// Removes every file of a directory, then the directory.
void RemoveDirectory(const std::string& dir) {
  if (!Exists(dir)) return;
  std::vector<std::string> names;
  platform::ffblk found{};
  if (platform::findfirst(Join(dir, "*.*").c_str(), &found, FA_NORMAL) == 0) {
    do names.emplace_back(found.ff_name);
    while (platform::findnext(&found) == 0);
  }
  for (const std::string& name : names) platform::unlink(Join(dir, name).c_str());
  platform::rmdir(dir.c_str());
}

}  // namespace

bool CompactionSwitchPending(const std::string& mail_dir) { return Exists(Join(mail_dir, kCompactJournal)); }

std::string CompactionJournalText(const std::vector<std::string>& files) {
  std::string text;
  for (const std::string& file : files) text += "file " + file + "\n";
  return text + "switch\n";
}

bool FinishCompactionSwitch(const std::string& mail_dir) {
  const std::string journal = Join(mail_dir, kCompactJournal);
  const std::string new_dir = Join(mail_dir, kCompactNewDir);
  const std::string old_dir = Join(mail_dir, kCompactOldDir);
  if (Exists(journal)) {
    bool complete = false;
    const std::vector<std::string> files = JournalFiles(ReadText(journal), complete);
    if (!complete) return false;  // unreadable now, or damaged: the files stay as they are
    if (!Exists(old_dir) && platform::mkdir(old_dir.c_str()) != 0) return false;
    for (const std::string& file : files) {
      const std::string fresh = Join(new_dir, file), place = Join(mail_dir, file), old = Join(old_dir, file);
      if (!Exists(fresh)) continue;  // switched already
      if (Exists(place)) {
        // The old file goes aside once; a file in its place after that is a new one.
        const int moved = Exists(old) ? platform::unlink(place.c_str()) : platform::rename(place.c_str(), old.c_str());
        if (moved != 0) return false;
      }
      if (platform::rename(fresh.c_str(), place.c_str()) != 0) return false;
    }
    if (platform::commit_directory(mail_dir.c_str()) != 0) return false;
    if (platform::unlink(journal.c_str()) != 0) return false;
    platform::commit_directory(mail_dir.c_str());
  }
  RemoveDirectory(new_dir);
  RemoveDirectory(old_dir);
  return true;
}

bool FinishCutOffCompaction(const std::string& directory) {
  std::string mail_dir = directory;
  if (mail_dir.size() > 3 && (mail_dir.back() == '\\' || mail_dir.back() == '/')) mail_dir.pop_back();
  if (!CompactionSwitchPending(mail_dir)) return true;
  const std::string lock = Join(mail_dir, "MAIL.LOC");
  const int held = platform::sopen(lock.c_str(), O_RDWR | O_CREAT | O_BINARY, SH_DENYRW, S_IREAD | S_IWRITE);
  if (held < 0) return false;  // another program finishes it, or compacts
  const bool finished = FinishCompactionSwitch(mail_dir);
  platform::close(held);
  platform::unlink(lock.c_str());
  return finished;
}

}  // namespace ulmex
