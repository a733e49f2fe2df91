// Program lookup for WinExec: DOS paths through the drive map, and the search of a bare
// name through the current directory, the program's directory, the Windows directory and
// PATH. A name with a DOS program extension that does not exist is tried without it.
#include "exec/program_lookup.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <optional>
#include <vector>

#include "module/module_files.h"
#include "platform/dos_errors.h"
#include "platform/dos_paths.h"

namespace platform::exec {
namespace {

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The name without a DOS program extension, or nothing when it has none.
std::optional<std::string> without_program_extension(std::string_view name) {
  if (name.size() <= 4) return std::nullopt;
  std::string_view ext = name.substr(name.size() - 4);
  for (const char* known : {".EXE", ".COM", ".BAT"})
    if (iequals(ext, known)) return std::string(name.substr(0, name.size() - 4));
  return std::nullopt;
}

bool is_regular(const std::string& host) {
  struct stat st{};
  return ::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A file of a host directory, its name matched without regard to case.
std::optional<std::string> find_in_host_directory(const std::string& dir, std::string_view name) {
  std::string exact = dir + "/" + std::string(name);
  if (is_regular(exact)) return exact;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return std::nullopt;
  std::optional<std::string> found;
  while (dirent* e = ::readdir(d)) {
    if (iequals(e->d_name, name) && is_regular(dir + "/" + e->d_name)) {
      found = dir + "/" + e->d_name;
      break;
    }
  }
  ::closedir(d);
  return found;
}

// A DOS path: 0 with the host path, or the resolver's error.
int find_dos_file(std::string_view dos, std::string& host) {
  ResolvedPath r = resolve_dos_path(dos);
  if (r.error != 0) return r.error;
  if (!r.exists || r.is_directory) return DOS_ENOFILE;
  host = r.host;
  return 0;
}

int find_with_or_without_extension(std::string_view dos, std::string& host) {
  int error = find_dos_file(dos, host);
  if (error == 0) return 0;
  if (auto bare = without_program_extension(dos))
    if (find_dos_file(*bare, host) == 0) return 0;
  return error;
}

std::optional<std::string> find_in_host_directory_with_or_without_extension(const std::string& dir,
                                                                             std::string_view name) {
  if (auto found = find_in_host_directory(dir, name)) return found;
  if (auto bare = without_program_extension(name)) return find_in_host_directory(dir, *bare);
  return std::nullopt;
}

}  // namespace

int find_program(std::string_view name, std::string& host_path) {
  if (name.empty()) return DOS_ENOFILE;
  if (name.find_first_of("\\/:") != std::string_view::npos) return find_with_or_without_extension(name, host_path);

  // A bare name: the current directory of the current drive, then the running program's
  // directory, then the Windows directory (all through the drive map), then PATH.
  std::string dos_name(name);
  if (find_with_or_without_extension(dos_name, host_path) == 0) return 0;
  if (std::string dir = module::program_directory(); !dir.empty())
    if (auto found = find_in_host_directory_with_or_without_extension(dir, name)) {
      host_path = *found;
      return 0;
    }
  if (find_with_or_without_extension("C:\\WINDOWS\\" + dos_name, host_path) == 0) return 0;
  if (const char* path = std::getenv("PATH")) {
    std::string_view rest(path);
    while (!rest.empty()) {
      auto colon = rest.find(':');
      std::string dir(rest.substr(0, colon));
      if (!dir.empty())
        if (auto found = find_in_host_directory_with_or_without_extension(dir, name)) {
          host_path = *found;
          return 0;
        }
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  return DOS_ENOFILE;
}

}  // namespace platform::exec
