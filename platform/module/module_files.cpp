// Module file names and search directories. The system loads its modules by their platform
// names; on this host each is a shared object built beside the programs.
#include "module/module_files.h"

#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <climits>
#include <cstdlib>

namespace platform::module {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string directory_of(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

struct BuiltObject {
  const char* module;  // the module's name, lower case, without extension
  const char* file;
};
constexpr std::array<BuiltObject, 2> kBuiltObjects{{
    {"ulmex", "libulmex.so"},
    {"unizip", "libunizip.so"},
}};

}  // namespace

std::optional<std::string> built_object_for(std::string_view name) {
  std::string key = lower(name);
  if (key.size() > 4 && key.compare(key.size() - 4, 4, ".dll") == 0) key.resize(key.size() - 4);
  for (const BuiltObject& b : kBuiltObjects)
    if (key == b.module) return std::string(b.file);
  return std::nullopt;
}

std::string program_file() {
  std::array<char, PATH_MAX> buf{};
  ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return {};
  return std::string(buf.data(), static_cast<size_t>(n));
}

std::string program_directory() {
  std::string file = program_file();
  return file.empty() ? std::string() : directory_of(file);
}

std::vector<std::string> built_object_search_path() {
  std::vector<std::string> dirs;
  if (std::string dir = program_directory(); !dir.empty()) dirs.push_back(dir);
  // The library path counts only as the loader would trust it (not in a set-id program),
  // and only its absolute entries: an empty or relative one would load whatever lies in the
  // current directory, which may be a post-office directory others write.
  if (const char* env = ::secure_getenv("LD_LIBRARY_PATH")) {
    std::string_view rest(env);
    while (!rest.empty()) {
      auto colon = rest.find(':');
      std::string_view entry = rest.substr(0, colon);
      if (!entry.empty() && entry.front() == '/') dirs.emplace_back(entry);
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&built_object_search_path), &info) != 0 && info.dli_fname)
    dirs.push_back(directory_of(info.dli_fname));
  return dirs;
}

}  // namespace platform::module
