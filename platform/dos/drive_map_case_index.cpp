// Finding a DOS name in a host directory without regard to letter case, without reading the
// directory for every name.
// The library writes its names in one case, so a name is almost always found under its exact,
// upper-case or lower-case spelling (in its UTF-8 form on the host, dos_host_names.h): one
// lstat each. Only a host name with both upper- and lower-case ASCII letters ("Mail.Box",
// written by some other program) or with letters beyond ASCII ("Отчёт.txt", whose DOS name
// has a case of its own in code page 866, or "日本.txt", reached by a substitute) needs the
// directory read; those names are kept per directory under the capitals of their DOS name and
// read again when the directory's modification time moves. This process's own exclusive creations and deletes move the time on without a new
// read (see note_own_change), so a directory that only this process writes is not read for
// every name it creates.
// Two things can hide a change from the time: a file system stamps times in ticks of its
// clock, so a change in the tick of a read may leave the time where it was; and another
// program may change the directory between the two looks that frame one of our own changes.
// Both are rare and short, so what the index holds after either is read again once it is
// kRecheckMs old: a name another program made then is found at most that much later, and a
// directory that is written all the time is read at most once per kRecheckMs for it.
// A directory of thousands of names (MAILFIL) costs milliseconds to read, and every new process,
// and every change another workstation makes, would read it again for the first new name it
// looks up. There a short name in ASCII (at most kMaxProbedLetters letters: "m000123.fil") is
// looked up by all its spellings in letter case instead, smallest first, which finds every name
// in ASCII that the index would; host names beyond ASCII (reached through their substitutes) are
// not matched for it. Names with more letters or beyond ASCII still use the index.
#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "dos_host_names.h"
#include "drive_state.h"
#include "platform/clock.h"

namespace platform::dos {
namespace {

constexpr long long kTickNs = 100'000'000;  // longer than any file system's time step
constexpr uint64_t kRecheckMs = 60'000;
constexpr size_t kMaxDirectories = 256;     // beyond this the index starts afresh
// A directory whose size reaches this holds some thousands of names (ext4 and tmpfs keep 20 to
// 40 bytes a name): reading it costs more than probing the spellings of a short name.
constexpr off_t kLargeDirectoryBytes = 128 * 1024;
constexpr int kMaxProbedLetters = 6;        // 64 spellings at most

bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }

// Whether the host name can be reached only through the index: the probes of find_entry
// try one-case ASCII spellings and the exact UTF-8 form only.
bool indexed(std::string_view host_name) {
  bool upper = false, lower = false;
  for (char c : host_name) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
    upper = upper || is_upper(c);
    lower = lower || is_lower(c);
  }
  return upper && lower;
}

// The key of a host name in the index, and of a DOS name looked up there.
std::string key_of_host(std::string_view host_name) { return dos_upper(dos_name(host_name)); }
std::string key_of_dos(std::string_view dos_name) { return dos_upper(dos_name); }

std::string with_case(std::string_view name, bool upper) {
  std::string out(name);
  for (char& c : out) {
    if (upper && is_lower(c)) c = static_cast<char>(c - 'a' + 'A');
    if (!upper && is_upper(c)) c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool same_time(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
         a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

long long ns_of(const timespec& t) { return static_cast<long long>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

// Host time, the clock of the directories' times.
long long host_now_ns() {
  timespec t{};
  ::clock_gettime(CLOCK_REALTIME, &t);
  return ns_of(t);
}

uint64_t recheck_time() { return platform::clock().monotonic_ms() + kRecheckMs; }

struct DirectoryNames {
  struct stat when {};       // the directory as it was when `mixed` was read (or changed by us)
  uint64_t recheck_at = 0;   // when not 0, read again from then on (platform clock)
  std::unordered_map<std::string, std::string> mixed;  // DOS name in capitals -> smallest host name
};

struct Index {
  std::mutex mutex;
  std::unordered_map<std::string, DirectoryNames> directories;
};

Index& index() {
  static Index* i = new Index;  // never destroyed: used by code running at exit
  return *i;
}

// Reads the mixed-case names of `dir`, which looked as `before` says; false when the directory
// cannot be read.
bool read_mixed_names(const std::string& dir, const struct stat& before, DirectoryNames& out) {
  const long long started = host_now_ns();
  DIR* d = ::opendir(dir.c_str());
  if (!d) return false;
  out.mixed.clear();
  while (dirent* e = ::readdir(d)) {
    std::string_view entry(e->d_name);
    if (!indexed(entry)) continue;
    auto [it, added] = out.mixed.try_emplace(key_of_host(entry), entry);
    if (!added && entry < it->second) it->second = std::string(entry);
  }
  ::closedir(d);
  // A change during the read moves the time away from `before`: the next lookup reads again.
  out.when = before;
  out.recheck_at = started - ns_of(before.st_mtim) < kTickNs ? recheck_time() : 0;
  return true;
}

// The smallest indexed host name in `dir` whose DOS name equals the DOS name `name` without
// regard to case.
// The spellings of an ASCII name in letter case, in ascending order, when it has at most
// kMaxProbedLetters letters; nothing otherwise.
std::optional<std::vector<std::string>> case_spellings(std::string_view name) {
  std::vector<size_t> letters;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
    if (is_upper(c) || is_lower(c)) letters.push_back(i);
  }
  if (letters.size() > static_cast<size_t>(kMaxProbedLetters)) return std::nullopt;
  std::vector<std::string> spellings;
  spellings.reserve(size_t{1} << letters.size());
  for (unsigned mask = 0; mask < (1u << letters.size()); ++mask) {
    std::string spelling(name);
    for (size_t bit = 0; bit < letters.size(); ++bit) {
      char& c = spelling[letters[bit]];
      if (mask & (1u << bit)) {
        if (is_lower(c)) c = static_cast<char>(c - 'a' + 'A');
      } else if (is_upper(c)) {
        c = static_cast<char>(c - 'A' + 'a');
      }
    }
    spellings.push_back(std::move(spelling));
  }
  std::sort(spellings.begin(), spellings.end());
  return spellings;
}

std::optional<std::string> mixed_case_entry(const std::string& dir, const struct stat& now, std::string_view name) {
  Index& ix = index();
  std::lock_guard<std::mutex> guard(ix.mutex);
  auto it = ix.directories.find(dir);
  if (it == ix.directories.end()) {
    if (ix.directories.size() >= kMaxDirectories) ix.directories.clear();
    it = ix.directories.try_emplace(dir).first;  // never read: its time matches nothing
  }
  DirectoryNames& names = it->second;
  const bool due = names.recheck_at != 0 && platform::clock().monotonic_ms() >= names.recheck_at;
  if (due || !same_time(names.when, now)) {
    if (!read_mixed_names(dir, now, names)) {
      ix.directories.erase(it);
      return std::nullopt;
    }
  }
  auto found = names.mixed.find(key_of_dos(name));
  if (found == names.mixed.end()) return std::nullopt;
  return found->second;
}

}  // namespace

std::optional<FoundEntry> find_entry(const std::string& dir, std::string_view name) {
  FoundEntry out;
  auto probe = [&](std::string spelling) {
    if (::lstat(host_join(dir, spelling).c_str(), &out.st) != 0) return false;
    out.name = std::move(spelling);
    return true;
  };
  // The spellings in one case first: the library writes those, and they cost no read of the
  // directory. The upper-case one is also the smallest of all spellings (upper-case letters sort
  // first); the other spellings come only after the lower-case one.
  // A name in code page 866 is kept on the host in UTF-8; an ASCII name is the same on both.
  const bool as_is = host_keeps_as_is(name);
  if (as_is && probe(std::string(name))) return out;
  const std::string host = host_name(name);
  if (host != name && probe(host)) return out;
  std::string upper = with_case(host, true);
  if (upper != host && probe(upper)) return out;
  std::string lower = with_case(host, false);
  if (lower != host && lower != upper && probe(lower)) return out;
  struct stat dir_now {};
  if (::stat(dir.c_str(), &dir_now) != 0) return std::nullopt;
  if (dir_now.st_size >= kLargeDirectoryBytes) {
    if (auto spellings = case_spellings(name)) {
      for (std::string& spelling : *spellings)
        if (spelling != name && spelling != upper && spelling != lower && probe(std::move(spelling))) return out;
      return std::nullopt;
    }
  }
  if (auto mixed = mixed_case_entry(dir, dir_now, name); mixed && probe(*mixed)) return out;
  return std::nullopt;
}

std::optional<std::string> find_entry_nocase(const std::string& dir, std::string_view name) {
  if (auto found = find_entry(dir, name)) return std::move(found->name);
  return std::nullopt;
}

void note_own_change(const std::string& dir, std::string_view name, bool added, const struct stat& dir_before) {
  struct stat now {};
  if (::stat(dir.c_str(), &now) != 0) return;
  Index& ix = index();
  std::lock_guard<std::mutex> guard(ix.mutex);
  auto it = ix.directories.find(dir);
  if (it == ix.directories.end() || !same_time(it->second.when, dir_before)) return;
  if (it->second.recheck_at == 0) it->second.recheck_at = recheck_time();
  if (!indexed(name)) {
    it->second.when = now;
  } else if (!added) {
    ix.directories.erase(it);  // another spelling may now be the smallest: read again
  } else {
    it->second.when = now;
    auto [entry, fresh] = it->second.mixed.try_emplace(key_of_host(name), name);
    if (!fresh && name < entry->second) entry->second = std::string(name);
  }
}

}  // namespace platform::dos
