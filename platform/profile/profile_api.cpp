// The profile functions (contract in platform/profile.h): which file a name means, how
// results fill the caller's buffer, and the read-modify-write of a change.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos_paths.h"
#include "platform/profile.h"
#include "profile/profile_cache.h"
#include "profile/profile_file.h"
#include "profile/profile_text.h"

namespace platform {
namespace {

constexpr const char* kWinIni = "WIN.INI";

// The host file a profile name means, or nothing when its drive or directory is missing or
// it names a directory.
std::optional<std::string> profile_host_path(LPCSTR file) {
  if (!file || !*file) return std::nullopt;
  std::string_view name(file);
  std::string dos = name.find_first_of("\\/:") == std::string_view::npos ? "C:\\WINDOWS\\" + std::string(name)
                                                                        : std::string(name);
  ResolvedPath resolved = resolve_dos_path(dos);
  if (resolved.error != 0 || resolved.is_directory || resolved.host.empty()) return std::nullopt;
  return resolved.host;
}

// Returns null when the name has no host file or the file cannot be read; every reader treats null
// as an empty profile and falls back to an empty list or the default.
std::shared_ptr<const profile::ProfileText> load(LPCSTR file) {
  auto host = profile_host_path(file);
  if (!host) return nullptr;
  return profile::cached_text(*host);
}

int copy_string(std::string_view s, LPSTR buffer, int size) {
  // The caller guarantees size is at least 1, so the terminator always fits. For example, "abcdef"
  // with size 4 gives "abc" and returns 3.
  size_t n = std::min(s.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, s.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

// names: each followed by a zero; the list gets one more zero.
int copy_list(std::string_view names, LPSTR buffer, int size) {
  // A one-byte buffer holds only the terminator, and a list needs two zeros.
  if (size == 1) {
    buffer[0] = '\0';
    return 0;
  }
  // The list fits when its names plus the final zero fit. An empty list still needs its second
  // zero, and size is at least 2 here.
  if (names.size() + 1 <= static_cast<size_t>(size)) {
    std::memcpy(buffer, names.data(), names.size());
    buffer[names.size()] = '\0';
    if (names.empty()) buffer[1] = '\0';
    return static_cast<int>(names.size());
  }
  // When truncated, the list keeps size-2 bytes and then two zeros, so the last name may be cut.
  // For example, "abc\0def\0" with size 5 gives "abc\0\0" and returns 3.
  size_t n = static_cast<size_t>(size - 2);
  std::memcpy(buffer, names.data(), n);
  buffer[n] = '\0';
  buffer[n + 1] = '\0';
  return static_cast<int>(n);
}

bool has_line_break(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// Whether a change would read back as written (see platform/profile.h).
bool writable(LPCSTR section, LPCSTR key, LPCSTR value) {
  if (has_line_break(section) || std::strchr(section, ']')) return false;
  if (key) {
    std::string_view k(key);
    size_t first = k.find_first_not_of(" \t");
    // A key starting (after blanks) with ';' or '[' would read back as a comment or a section
    // header. An '=' would split it into key and value.
    if (first == std::string_view::npos || k[first] == ';' || k[first] == '[') return false;
    if (has_line_break(k) || k.find('=') != std::string_view::npos) return false;
  }
  return !(value && has_line_break(value));
}

}  // namespace

int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR default_value, LPSTR buffer, int size, LPCSTR file) {
  if (!buffer || size <= 0) return 0;
  auto text = load(file);
  // A null section lists the section names, and a null key lists the keys of the section.
  if (!section) return copy_list(text ? text->section_names() : std::string(), buffer, size);
  if (!key) return copy_list(text ? text->key_names(section) : std::string(), buffer, size);
  std::optional<std::string> value = text ? text->value(section, key) : std::nullopt;
  if (value) return copy_string(*value, buffer, size);
  return copy_string(default_value ? default_value : "", buffer, size);
}

UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int default_value, LPCSTR file) {
  auto text = load(file);
  std::optional<std::string> value = (text && section && key) ? text->value(section, key) : std::nullopt;
  if (!value) return static_cast<UINT>(default_value);
  UINT result = 0;
  for (char c : *value) {
    // Only leading digits count. "12ab" gives 12, and "-5" or an empty value gives 0, not the
    // default.
    if (c < '0' || c > '9') break;
    result = result * 10 + static_cast<UINT>(c - '0');  // wraps as the platform's did
  }
  return result;
}

BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
  // A call with all arguments null asks for a flush, which succeeds trivially.
  if (!section) return (!key && !value) ? TRUE : FALSE;  // all null: flush, nothing to do here
  if (!writable(section, key, value)) return FALSE;
  auto host = profile_host_path(file);
  if (!host) return FALSE;
  std::string target = *host;
  // This resolves the link so that the rename replaces its target rather than the link itself. If
  // the file is missing, the path stays as given.
  if (char* real = ::realpath(host->c_str(), nullptr)) {  // write through a symbolic link
    target = real;
    std::free(real);
  }
  // For "/a.ini", rfind returns 0, and max raises it to 1, so the lock is taken on "/".
  profile::DirectoryLock lock(target.substr(0, std::max<size_t>(target.rfind('/'), 1)));
  // A missing file is read as empty text, so the write creates it.
  auto bytes = profile::read_file(target);
  profile::ProfileText text(bytes ? *bytes : std::string());
  bool changed = !key ? text.erase_section(section) : !value ? text.erase_key(section, key) : text.set(section, key, value);
  // Nothing differs, so the file is left untouched and the call still succeeds.
  if (!changed) return TRUE;
  return profile::replace_file(target, text.bytes()) ? TRUE : FALSE;
}

int GetProfileString(LPCSTR section, LPCSTR key, LPCSTR default_value, LPSTR buffer, int size) {
  return GetPrivateProfileString(section, key, default_value, buffer, size, kWinIni);
}

UINT GetProfileInt(LPCSTR section, LPCSTR key, int default_value) {
  return GetPrivateProfileInt(section, key, default_value, kWinIni);
}

BOOL WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value) {
  return WritePrivateProfileString(section, key, value, kWinIni);
}

}  // namespace platform
