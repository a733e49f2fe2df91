// Directory search of the DOS run-time: findfirst, findnext, findclose.
// Contract: findfirst reads the matching entries of one directory at once (sorted by name)
// and findnext hands them out; the search lives in a table of the process, keyed by the id
// in ffblk.ff_reserved, until it ends, is closed, or is the oldest of more than kMaxSearches
// abandoned searches. Wildcards follow DOS: "*" any run, "?" one character or none before a
// dot or the end; letters match without regard to case. Names are DOS names, in code page
// 866 (dos_host_names.h).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "dos_host_names.h"
#include "drive_state.h"
#include "link_free_open.h"
#include "platform/dos_errors.h"
#include "platform/dos_files.h"
#include "smb_drive.h"

namespace platform {
namespace {

constexpr size_t kMaxSearches = 256;

struct Entry {
  std::string name;
  int attrib;
  WORD date;
  WORD time;
  long size;
};

struct Search {
  std::vector<Entry> entries;
  size_t next = 0;
  uint64_t last_use = 0;
};

struct SearchTable {
  std::mutex mutex;
  std::unordered_map<uint64_t, Search> searches;
  uint64_t next_id = 1;
  uint64_t clock = 0;
};

SearchTable& searches() {
  static SearchTable* t = new SearchTable;
  return *t;
}

bool only_wildcards(const char* p) {
  for (; *p; ++p) {
    if (*p != '*' && *p != '?' && *p != '.') return false;
  }
  return true;
}

// p and n are in capitals (dos_upper).
bool wildcard_match(const char* p, const char* n) {
  for (;;) {
    if (!*n) return only_wildcards(p);
    if (!*p) return false;
    if (*p == '*') {
      while (*p == '*') ++p;
      if (!*p) return true;
      for (const char* s = n; *s; ++s) {
        if (wildcard_match(p, s)) return true;
      }
      return only_wildcards(p);
    }
    if (*p == '?') {
      if (*n == '.' && wildcard_match(p + 1, n)) return true;
      ++p;
      ++n;
      continue;
    }
    if (*p != *n) return false;
    ++p;
    ++n;
  }
}

void fill_block(ffblk* block, const Entry& e) {
  block->ff_attrib = static_cast<char>(e.attrib);
  block->ff_ftime = e.time;
  block->ff_fdate = e.date;
  block->ff_fsize = e.size;
  size_t n = std::min(e.name.size(), sizeof block->ff_name - 1);
  std::memcpy(block->ff_name, e.name.data(), n);
  block->ff_name[n] = '\0';
}

int fail(int error) {
  set_dos_errno(error);
  return -1;
}

}  // namespace

int findfirst(const char* path, ffblk* block, int attrib) {
  if (!path || !block) return fail(DOS_EINVAL);
  block->ff_reserved = 0;
  std::string_view p(path);
  size_t cut = p.find_last_of("\\/");
  if (cut == std::string_view::npos && p.size() >= 2 && p[1] == ':') cut = 1;
  std::string dir = cut == std::string_view::npos ? "." : std::string(p.substr(0, cut + 1));
  std::string pattern = dos::dos_upper(cut == std::string_view::npos ? p : p.substr(cut + 1));
  if (pattern.empty()) return fail(DOS_ENOFILE);

  ResolvedPath r = resolve_dos_path(dir);
  if (r.error || !r.exists || !r.is_directory) return fail(DOS_ENOPATH);
  bool at_root = r.dos.size() <= 3;
  int special_allowed = attrib & (FA_DIREC | FA_HIDDEN | FA_SYSTEM);
  // The attributes of an entry found; false when the search leaves it out.
  auto describe = [&](std::string_view name, const struct stat& st, Entry& entry) {
    int a = 0;
    if (S_ISDIR(st.st_mode)) {
      a |= FA_DIREC;
    } else if (S_ISREG(st.st_mode)) {
      a |= FA_ARCH;
    } else {
      return false;  // devices, pipes, sockets and links are no DOS files
    }
    bool dot_entry = name == "." || name == "..";
    if (name[0] == '.' && !dot_entry) a |= FA_HIDDEN;
    if (!(st.st_mode & 0222)) a |= FA_RDONLY;
    if ((a & (FA_DIREC | FA_HIDDEN | FA_SYSTEM)) & ~special_allowed) return false;
    entry = Entry{std::string(name), a, 0, 0, S_ISDIR(st.st_mode) ? 0L : static_cast<long>(st.st_size)};
    dos_pack_time(st.st_mtime, &entry.date, &entry.time);
    return true;
  };

  // A plain name is one lookup, not a read of the whole directory.
  if (pattern.find_first_of("*?") == std::string::npos && pattern.back() != '.') {
    ResolvedPath named = resolve_dos_path(std::string(p));
    struct stat st;
    Entry entry;
    // Handed out under its DOS name, as the entries of a wildcard search are.
    const std::string name = dos::dos_name(std::string_view(named.host).substr(named.host.find_last_of('/') + 1));
    if (named.error || !named.exists ||
        (dos::smb::is_url(named.host) ? dos::smb::stat(named.host, &st) : ::lstat(named.host.c_str(), &st)) != 0 ||
        !describe(name, st, entry))
      return fail(DOS_ENOFILE);
    fill_block(block, entry);
    return 0;
  }

  Search s;
  if (dos::smb::is_url(r.host)) {
    // The server's listing carries every entry's attributes: one request per block of entries.
    std::vector<dos::smb::DirEntry> listed;
    if (dos::smb::list_directory(r.host, listed) != 0) return fail(dos::smb::dos_error(errno));
    for (dos::smb::DirEntry& e : listed) {
      const std::string name = dos::dos_name(e.name);
      if ((name == "." || name == "..") && (at_root || !(attrib & FA_DIREC))) continue;
      if (!wildcard_match(pattern.c_str(), dos::dos_upper(name).c_str())) continue;
      Entry entry;
      if (!describe(name, e.st, entry)) continue;
      entry.attrib |= static_cast<int>(e.attrs & (FA_HIDDEN | FA_SYSTEM | FA_RDONLY));
      if ((entry.attrib & (FA_HIDDEN | FA_SYSTEM)) & ~special_allowed) continue;
      s.entries.push_back(std::move(entry));
    }
  }
  int dfd = -2;  // none: the server listed the entries above
  if (!dos::smb::is_url(r.host)) {
    dfd = dos::open_below_root(r.root, r.host, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0 && errno == ELOOP) {
      dos::forget_found_paths();
      return fail(dos::refuse_link(r.dos, r.host));
    }
    if (dfd < 0) return fail(dos_error_from_errno(errno));
  }
  DIR* d = dfd >= 0 ? ::fdopendir(dfd) : nullptr;
  if (dfd >= 0 && !d) {
    ::close(dfd);
    return fail(DOS_ENOMEM);
  }
  while (dirent* e = d ? ::readdir(d) : nullptr) {
    // Entries are handed out under their DOS names (dos_host_names.h).
    const std::string name = dos::dos_name(e->d_name);
    bool dot_entry = name == "." || name == "..";
    if (dot_entry && (at_root || !(attrib & FA_DIREC))) continue;
    if (!wildcard_match(pattern.c_str(), dos::dos_upper(name).c_str())) continue;
    struct stat st;
    // A link is no file of the drive (dos_paths.h), wherever it leads.
    if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    Entry entry;
    if (!describe(name, st, entry)) continue;
    s.entries.push_back(std::move(entry));
  }
  if (d) ::closedir(d);
  if (s.entries.empty()) return fail(DOS_ENOFILE);
  std::sort(s.entries.begin(), s.entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });

  fill_block(block, s.entries[0]);
  if (s.entries.size() == 1) return 0;
  s.next = 1;
  SearchTable& t = searches();
  std::lock_guard<std::mutex> guard(t.mutex);
  if (t.searches.size() >= kMaxSearches) {
    auto oldest = std::min_element(t.searches.begin(), t.searches.end(),
                                   [](const auto& a, const auto& b) { return a.second.last_use < b.second.last_use; });
    t.searches.erase(oldest);
  }
  s.last_use = ++t.clock;
  uint64_t id = t.next_id++;
  t.searches.emplace(id, std::move(s));
  block->ff_reserved = id;
  return 0;
}

int findnext(ffblk* block) {
  if (!block) return fail(DOS_EINVAL);
  SearchTable& t = searches();
  std::lock_guard<std::mutex> guard(t.mutex);
  auto it = block->ff_reserved ? t.searches.find(block->ff_reserved) : t.searches.end();
  if (it == t.searches.end()) return fail(DOS_ENMFILE);
  Search& s = it->second;
  fill_block(block, s.entries[s.next++]);
  s.last_use = ++t.clock;
  if (s.next == s.entries.size()) {
    t.searches.erase(it);
    block->ff_reserved = 0;
  }
  return 0;
}

void findclose(ffblk* block) {
  if (!block || !block->ff_reserved) return;
  SearchTable& t = searches();
  std::lock_guard<std::mutex> guard(t.mutex);
  t.searches.erase(block->ff_reserved);
  block->ff_reserved = 0;
}

}  // namespace platform
