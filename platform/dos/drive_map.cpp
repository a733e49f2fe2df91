// The machine root, drives.ini and the drive queries of the platform.
// Contract: a drive letter maps to one host directory (drives.ini, else C = <root>/c; no
// drive reaches the host's "/" unless drives.ini maps one there; a program may map free
// letters for itself alone, for host paths it is given); the map is cached and read again as
// soon as ULMEX_ROOT or drives.ini changes (drives.ini is looked at once for each path, or
// once while a DriveMapHold lives), and then the process's current drive and directories, and
// what was found below them, start afresh.
// C, C:\WINDOWS and C:\WINDOWS\SYSTEM are created when missing.
#include <pwd.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "dos_host_names.h"
#include "drive_state.h"
#include "platform/dos_errors.h"
#include "platform/dos_paths.h"
#include "profile/profile_text.h"
#include "smb_drive.h"

namespace platform::dos {

bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

std::string host_join(const std::string& dir, std::string_view name) {
  std::string out = dir;
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
  return out;
}

namespace {

std::string strip_trailing_slashes(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

std::string compute_machine_root() {
  if (const char* r = std::getenv("ULMEX_ROOT"); r && *r) return strip_trailing_slashes(r);
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && x[0] == '/') return strip_trailing_slashes(std::string(x) + "/ulmex");
  std::string home;
  if (const char* h = std::getenv("HOME"); h && *h) {
    home = h;
  } else if (passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
    home = pw->pw_dir;
  }
  return strip_trailing_slashes(home + "/.local/share/ulmex");
}

std::string trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

// Reads [Drives] of drives.ini by the profile rules that map_drive writes it with
// (profile_text.h): "X = dir" or "X: = dir"; the first [Drives] section and the first entry
// of a letter count; other sections, comments (";") and malformed lines are skipped.
void read_drives_ini(const std::string& root, std::array<std::string, 26>& roots) {
  std::ifstream in(root + "/drives.ini", std::ios::binary);
  if (!in) return;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const profile::ProfileText text(bytes);
  const std::string keys = text.key_names("Drives");
  std::array<bool, 26> seen{};
  for (size_t at = 0, end; at < keys.size() && (end = keys.find('\0', at)) != std::string::npos; at = end + 1) {
    std::string key = keys.substr(at, end - at);
    const std::optional<std::string> entry = text.value("Drives", key);
    if (key.size() == 2 && key[1] == ':') key.pop_back();
    if (!entry || key.size() != 1 || !std::isalpha(static_cast<unsigned char>(key[0]))) continue;
    const int letter = std::toupper(static_cast<unsigned char>(key[0])) - 'A';
    if (seen[letter]) continue;
    seen[letter] = true;
    std::string value = trim(*entry);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (value.empty()) continue;
    if (smb::is_url(value)) {
      roots[letter] = smb::drive_root_of(value);
      continue;
    }
    std::filesystem::path p(value);
    if (p.is_relative()) p = std::filesystem::path(root) / p;
    roots[letter] = strip_trailing_slashes(p.lexically_normal().string());
  }
}

// Makes dir/name exist (found without regard to case); returns its host path or "".
std::string ensure_subdir(const std::string& dir, const char* name) {
  if (dir.empty()) return "";
  if (auto found = find_entry_nocase(dir, name)) return host_join(dir, *found);
  std::string p = host_join(dir, name);
  if (::mkdir(p.c_str(), 0777) != 0 && errno != EEXIST) return "";
  return p;
}

struct Cache {
  std::mutex mutex;
  bool loaded = false;
  std::string root;
  bool ini_present = false;
  struct stat ini_stat {};
  DriveState state;
  std::array<std::string, 26> process_roots;  // drives this process mapped for itself
  int holds = 0;                               // DriveMapHold instances alive
};

Cache& cache() {
  static Cache* c = new Cache;  // never destroyed: used by code running at exit
  return *c;
}

bool same_stat(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

}  // namespace

DriveState& locked_drive_state(std::unique_lock<std::mutex>& lock) {
  Cache& c = cache();
  lock = std::unique_lock<std::mutex>(c.mutex);
  // A held map stays as it was looked at, with its workstation's directory: no look at the
  // environment for each open of a listing.
  if (c.loaded && c.holds > 0) return c.state;
  std::string root = compute_machine_root();
  struct stat st {};
  bool present = ::stat((root + "/drives.ini").c_str(), &st) == 0;
  if (c.loaded && root == c.root && present == c.ini_present && (!present || same_stat(st, c.ini_stat)))
    return c.state;

  DriveState fresh;
  read_drives_ini(root, fresh.roots);
  if (fresh.roots[2].empty()) {
    fresh.roots[2] = root + "/c";
    std::error_code ec;
    std::filesystem::create_directories(fresh.roots[2], ec);
  }
  for (size_t d = 0; d < fresh.roots.size(); ++d) {
    if (fresh.roots[d].empty()) fresh.roots[d] = c.process_roots[d];
  }
  ensure_subdir(ensure_subdir(fresh.roots[2], "WINDOWS"), "SYSTEM");

  c.state = std::move(fresh);
  c.root = root;
  c.ini_present = present;
  c.ini_stat = st;
  c.loaded = true;
  return c.state;
}

void forget_found_paths() {
  Cache& c = cache();
  std::lock_guard<std::mutex> guard(c.mutex);
  c.state.directories.clear();
  c.state.files.clear();
}

}  // namespace platform::dos

namespace platform {

std::string machine_root() { return dos::compute_machine_root(); }

std::optional<std::string> drive_root(int drive) {
  if (drive < 0 || drive >= 26) return std::nullopt;
  std::unique_lock<std::mutex> lock;
  const dos::DriveState& s = dos::locked_drive_state(lock);
  if (s.roots[drive].empty()) return std::nullopt;
  return s.roots[drive];
}

int map_process_drive(const std::string& host_dir) {
  std::string dir = dos::smb::is_url(host_dir) ? dos::smb::drive_root_of(host_dir) : host_dir;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  if (dir.empty() || (dir[0] != '/' && !dos::smb::is_url(dir))) return -1;
  std::unique_lock<std::mutex> lock;
  dos::DriveState& s = dos::locked_drive_state(lock);
  dos::Cache& c = dos::cache();
  for (int d = 'Y' - 'A'; d >= 'D' - 'A'; --d) {
    if (!s.roots[d].empty() || !c.process_roots[d].empty()) continue;
    c.process_roots[d] = dir;
    s.roots[d] = dir;
    return d;
  }
  return -1;
}

void unmap_process_drive(int drive) {
  if (drive < 0 || drive >= 26) return;
  std::unique_lock<std::mutex> lock;
  dos::DriveState& s = dos::locked_drive_state(lock);
  dos::Cache& c = dos::cache();
  if (c.process_roots[drive].empty() || s.roots[drive] != c.process_roots[drive]) return;
  c.process_roots[drive].clear();
  s.roots[drive].clear();
  s.cwd[drive].clear();
  s.directories.clear();
  s.files.clear();
  if (s.current_drive == drive) s.current_drive = 2;
}

std::optional<std::string> reach_host_path(std::string_view host_path) {
  if (auto dos = host_to_dos(host_path)) return dos;
  std::error_code ec;
  std::filesystem::path p = std::filesystem::canonical(std::filesystem::path(host_path), ec);
  if (ec) return std::nullopt;
  std::filesystem::path dir = std::filesystem::is_directory(p, ec) ? p : p.parent_path();
  if (map_process_drive(dir.string()) < 0) return std::nullopt;
  return host_to_dos(p.string());
}

void reset_drive_map() {
  dos::Cache& c = dos::cache();
  std::lock_guard<std::mutex> guard(c.mutex);
  c.loaded = false;
}

DriveMapHold::DriveMapHold() {
  std::unique_lock<std::mutex> lock;
  dos::locked_drive_state(lock);
  ++dos::cache().holds;
}

DriveMapHold::~DriveMapHold() {
  dos::Cache& c = dos::cache();
  std::lock_guard<std::mutex> guard(c.mutex);
  --c.holds;
}

namespace {
UINT copy_out(const char* text, LPSTR buffer, UINT size) {
  UINT len = static_cast<UINT>(std::strlen(text));
  if (!buffer || size <= len) return len + 1;
  std::memcpy(buffer, text, len + 1);
  return len;
}
}  // namespace

extern "C" {

UINT GetWindowsDirectory(LPSTR buffer, UINT size) {
  drive_root(2);  // loads the map, which makes the directory exist
  return copy_out("C:\\WINDOWS", buffer, size);
}

UINT GetSystemDirectory(LPSTR buffer, UINT size) {
  drive_root(2);
  return copy_out("C:\\WINDOWS\\SYSTEM", buffer, size);
}

UINT GetDriveType(int drive) {
  std::optional<std::string> root = drive_root(drive);
  if (!root) return 1;
  struct stat st;
  if (dos::smb::is_url(*root)) return dos::smb::stat(*root, &st) == 0 && S_ISDIR(st.st_mode) ? DRIVE_REMOTE : 1;
  if (::stat(root->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return 1;
  struct statfs fs;
  if (::statfs(root->c_str(), &fs) == 0) {
    switch (static_cast<unsigned long>(fs.f_type)) {
      case 0x6969UL:      // NFS
      case 0x517BUL:      // SMB
      case 0xFF534D42UL:  // CIFS
      case 0xFE534D42UL:  // SMB2
      case 0x564C:        // NCP
        return DRIVE_REMOTE;
      default: break;
    }
  }
  return DRIVE_FIXED;
}

}  // extern "C"

}  // namespace platform
