// DOS path resolution and the process's current drive and directories.
// Contract: a DOS path is split into drive, names and separators ("\" or "/"); "." and
// ".." are applied to the names before the host is asked, so no path climbs above its
// drive's root; each name (code page 866, kept in UTF-8 on the host: dos_host_names.h) is
// then looked up without regard to letter case in the directory found so far. Every directory
// on the way must exist (else error 3); the last name may be missing and then keeps the case it
// was given. A path never leaves its drive and passes no symbolic link below the drive's
// directory: a name that is a link is refused (error 5), whether it leads into the drive or out
// of it, so nothing is read, written or created through one (link_free_open.h keeps it so for
// the host opens that follow). Directories found are kept with the drive map (drive_state.h),
// so a path into a known directory costs one look-up of its last name.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "dos_host_names.h"
#include "drive_state.h"
#include "link_free_open.h"
#include "smb_drive.h"
#include "platform/dos_errors.h"
#include "platform/dos_paths.h"

namespace platform {

namespace dos {

std::string dos_text(int drive, const std::vector<std::string>& names) {
  std::string out;
  out += static_cast<char>('A' + drive);
  out += ":\\";
  for (size_t i = 0; i < names.size(); ++i) {
    if (i) out += '\\';
    out += names[i];
  }
  return out;
}

}  // namespace dos

namespace {

using dos::dos_text;

bool is_sep(char c) { return c == '\\' || c == '/'; }

struct ParsedPath {
  int drive = -1;                  // -1: the current drive
  bool absolute = false;
  bool trailing_sep = false;
  std::vector<std::string_view> names;
};

ParsedPath parse(std::string_view p) {
  ParsedPath out;
  if (p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]))) {
    out.drive = std::toupper(static_cast<unsigned char>(p[0])) - 'A';
    p.remove_prefix(2);
  }
  out.absolute = !p.empty() && is_sep(p[0]);
  out.trailing_sep = !p.empty() && is_sep(p.back());
  size_t i = 0;
  while (i < p.size()) {
    while (i < p.size() && is_sep(p[i])) ++i;
    size_t start = i;
    while (i < p.size() && !is_sep(p[i])) ++i;
    if (i > start) out.names.push_back(p.substr(start, i - start));
  }
  return out;
}

// The key of a directory in DriveState::directories: its drive and its first `count` names
// in capitals.
std::string directory_key(int drive, const std::vector<std::string>& names, size_t count) {
  std::string key(1, static_cast<char>('A' + drive));
  key += ':';
  for (size_t i = 0; i < count; ++i) {
    key += '\\';
    key += dos::dos_upper(names[i]);
  }
  return key;
}

// Resolution with the state already locked; `found` receives the names as found.
ResolvedPath resolve_locked(dos::DriveState& s, std::string_view dos_path, std::vector<std::string>* found_names) {
  ResolvedPath r;
  if (dos_path.empty() || dos_path.find('\0') != std::string_view::npos) {
    r.error = DOS_ENOPATH;
    return r;
  }
  ParsedPath p = parse(dos_path);
  r.drive = p.drive < 0 ? s.current_drive : p.drive;
  const std::string& root = s.roots[r.drive];
  if (root.empty()) {
    r.error = DOS_ENOPATH;
    return r;
  }
  r.root = root;

  // Apply "." and ".." to the names first; a ".." at the root means no such path.
  std::vector<std::string> names;
  if (!p.absolute) names = s.cwd[r.drive];
  for (std::string_view n : p.names) {
    if (n == ".") continue;
    if (n == "..") {
      if (names.empty()) {
        r.error = DOS_ENOPATH;
        return r;
      }
      names.pop_back();
      continue;
    }
    names.emplace_back(n);
  }

  // The last name as found in its directory: what the names before it lead to.
  auto finish = [&](std::string host, const dos::FoundEntry& last) {
    names.back() = dos::dos_name(last.name);
    const bool dir = S_ISDIR(last.st.st_mode);
    if (!dir && p.trailing_sep) {
      r.error = DOS_ENOPATH;
      return;
    }
    r.is_directory = dir;
    r.host = std::move(host);
    r.dos = dos_text(r.drive, names);
    if (found_names) *found_names = std::move(names);
  };

  if (dos::smb::is_url(root)) {
    ResolvedPath smb = dos::smb::resolve(r.drive, root, names, p.trailing_sep);
    if (!smb.error && found_names) *found_names = std::move(names);
    return smb;
  }

  // A directory found before is taken when the last name is found in it as a plain entry;
  // otherwise (a new name, a directory renamed or made since, a link) the names are walked
  // again. The host open that follows finds a link put on the way since (link_free_open.h).
  const std::string key = names.size() >= 2 ? directory_key(r.drive, names, names.size() - 1) : std::string();
  if (!key.empty()) {
    auto known = s.directories.find(key);
    if (known != s.directories.end()) {
      std::optional<dos::FoundEntry> last = dos::find_entry(known->second.host, names.back());
      if (last && !S_ISLNK(last->st.st_mode)) {
        std::copy(known->second.names.begin(), known->second.names.end(), names.begin());
        r.exists = true;
        finish(dos::host_join(known->second.host, last->name), *last);
        return r;
      }
    }
  }

  std::string host = root;
  struct stat st;
  // The drive's directory exists when a name in it is found: it is looked at only otherwise.
  auto root_missing = [&] { return ::stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode); };
  if (names.empty() && root_missing()) {
    r.error = DOS_ENOPATH;
    return r;
  }
  r.exists = true;
  r.is_directory = true;
  for (size_t i = 0; i < names.size(); ++i) {
    bool last = i + 1 == names.size();
    if (last && !key.empty()) {
      if (s.directories.size() >= dos::kMaxFoundDirectories) s.directories.clear();
      s.directories[key] = dos::FoundDirectory{host, std::vector<std::string>(names.begin(), names.end() - 1)};
    }
    std::optional<dos::FoundEntry> match = dos::find_entry(host, names[i]);
    if (!match) {
      if (!last || (i == 0 && root_missing())) {
        r.error = DOS_ENOPATH;
        return r;
      }
      host = dos::host_join(host, dos::host_name(names[i]));
      r.exists = false;
      r.is_directory = false;
      break;
    }
    host = dos::host_join(host, match->name);
    names[i] = dos::dos_name(match->name);
    if (S_ISLNK(match->st.st_mode)) {
      r.error = dos::refuse_link(dos_text(r.drive, std::vector<std::string>(names.begin(), names.begin() + i + 1)), host);
      return r;
    }
    if (last) {
      finish(std::move(host), *match);
      return r;
    }
    if (!S_ISDIR(match->st.st_mode)) {
      r.error = DOS_ENOPATH;
      return r;
    }
  }
  r.host = std::move(host);
  r.dos = dos_text(r.drive, names);
  if (found_names) *found_names = std::move(names);
  return r;
}

}  // namespace

ResolvedPath resolve_dos_path(std::string_view dos_path) {
  std::unique_lock<std::mutex> lock;
  dos::DriveState& s = dos::locked_drive_state(lock);
  ResolvedPath r = resolve_locked(s, dos_path, nullptr);
  if (r.error) set_dos_errno(r.error);
  return r;
}

int dos_to_host(std::string_view dos_path, std::string& host_path) {
  ResolvedPath r = resolve_dos_path(dos_path);
  int err = r.error ? r.error : (r.exists ? 0 : DOS_ENOFILE);
  if (err) {
    set_dos_errno(err);
    return err;
  }
  host_path = std::move(r.host);
  return 0;
}

std::optional<std::string> host_to_dos(std::string_view host_path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path abs = fs::absolute(fs::path(host_path), ec);
  if (ec) return std::nullopt;
  fs::path target = fs::weakly_canonical(abs, ec);
  if (ec) target = abs.lexically_normal();

  std::unique_lock<std::mutex> lock;
  const dos::DriveState& s = dos::locked_drive_state(lock);
  int best = -1;
  size_t best_len = 0;
  fs::path best_rel;
  for (int d = 0; d < 26; ++d) {
    if (s.roots[d].empty() || dos::smb::is_url(s.roots[d])) continue;  // no host path is on a server
    fs::path root = fs::weakly_canonical(fs::path(s.roots[d]), ec);
    if (ec) root = fs::path(s.roots[d]).lexically_normal();
    fs::path rel = target.lexically_relative(root);
    if (rel.empty() || *rel.begin() == "..") continue;
    size_t len = root.native().size();
    if (best < 0 || len > best_len) {
      best = d;
      best_len = len;
      best_rel = rel;
    }
  }
  if (best < 0) return std::nullopt;
  std::vector<std::string> names;
  for (const fs::path& part : best_rel) {
    if (part != ".") names.push_back(dos::dos_name(part.string()));
  }
  return dos_text(best, names);
}

int getdisk() {
  std::unique_lock<std::mutex> lock;
  return dos::locked_drive_state(lock).current_drive;
}

int setdisk(int drive) {
  std::unique_lock<std::mutex> lock;
  dos::DriveState& s = dos::locked_drive_state(lock);
  if (drive >= 0 && drive < 26 && !s.roots[drive].empty()) s.current_drive = drive;
  return 26;
}

int getcurdir(int drive, char* directory) {
  std::unique_lock<std::mutex> lock;
  const dos::DriveState& s = dos::locked_drive_state(lock);
  int d = drive == 0 ? s.current_drive : drive - 1;
  if (d < 0 || d >= 26 || s.roots[d].empty() || !directory) {
    set_dos_errno(DOS_ENODEV);
    return -1;
  }
  std::string text = dos_text(d, s.cwd[d]).substr(3);
  if (text.size() >= MAXDIR) {
    set_dos_errno(DOS_ERANGE);
    return -1;
  }
  std::memcpy(directory, text.c_str(), text.size() + 1);
  return 0;
}

char* getcwd(char* buffer, int buflen) {
  std::string text;
  {
    std::unique_lock<std::mutex> lock;
    const dos::DriveState& s = dos::locked_drive_state(lock);
    text = dos_text(s.current_drive, s.cwd[s.current_drive]);
  }
  if (buflen <= 0 || text.size() >= static_cast<size_t>(buflen)) {
    set_dos_errno(DOS_ERANGE);
    return nullptr;
  }
  if (!buffer) {
    buffer = static_cast<char*>(std::malloc(static_cast<size_t>(buflen)));
    if (!buffer) {
      set_dos_errno(DOS_ENOMEM);
      return nullptr;
    }
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return buffer;
}

int chdir(const char* path) {
  if (!path) {
    set_dos_errno(DOS_ENOPATH);
    return -1;
  }
  std::unique_lock<std::mutex> lock;
  dos::DriveState& s = dos::locked_drive_state(lock);
  std::vector<std::string> names;
  ResolvedPath r = resolve_locked(s, path, &names);
  if (r.error || !r.exists || !r.is_directory) {
    set_dos_errno(DOS_ENOPATH);
    return -1;
  }
  s.cwd[r.drive] = std::move(names);
  return 0;
}

}  // namespace platform
