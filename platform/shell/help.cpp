// WinHelp: the program's help file "NAME.HLP" stands for the directory "NAME.help" beside
// it, holding HTML documents: index.html, and topic-N.html for context number N. A bare
// file name is looked up beside the program (the directory of its executable), a DOS path
// through the drive map. The help window itself (Qt backend) reports a missing document;
// headless the call is recorded.
#include <unistd.h>

#include <climits>
#include <filesystem>

#include "platform/dos_paths.h"
#include "shell/shell_backend.h"

namespace platform::shell {
namespace {

std::string program_directory() {
  char buf[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string path(buf, static_cast<size_t>(n));
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

bool ends_with_nocase(const std::string& s, std::string_view suffix) {
  if (s.size() < suffix.size()) return false;
  for (size_t i = 0; i < suffix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - suffix.size() + i])) != suffix[i]) return false;
  return true;
}

// An entry of `dir` named `name` without regard to case, as DOS would find it.
std::string find_nocase(const std::string& dir, const std::string& name) {
  std::error_code ec;
  if (std::filesystem::exists(dir + "/" + name, ec)) return dir + "/" + name;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    const std::string n = e.path().filename().string();
    if (n.size() == name.size() &&
        std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        }))
      return e.path().string();
  }
  return dir + "/" + name;
}

}  // namespace

std::string help_document(const std::string& help_file, UINT command, DWORD data) {
  if (help_file.empty()) return {};
  const size_t cut = help_file.find_last_of("\\/:");
  std::string name = cut == std::string::npos ? help_file : help_file.substr(cut + 1);
  if (ends_with_nocase(name, ".hlp")) name.resize(name.size() - 4);
  if (name.empty() || name == "." || name == "..") return {};
  std::string dir;
  if (cut == std::string::npos) {
    dir = program_directory();
  } else {
    ResolvedPath r = resolve_dos_path(help_file);
    if (r.error != 0) return {};
    const size_t slash = r.host.rfind('/');
    dir = slash == std::string::npos ? std::string(".") : r.host.substr(0, slash);
  }
  const std::string folder = find_nocase(dir, name + ".help");
  const bool topic = command == HELP_CONTEXT || command == HELP_CONTEXTPOPUP;
  return folder + "/" + (topic ? "topic-" + std::to_string(data) + ".html" : std::string("index.html"));
}

}  // namespace platform::shell

using namespace platform;
using namespace platform::shell;

extern "C" BOOL WinHelp(HWND owner, LPCSTR help_file, UINT command, DWORD data) {
  const std::string file = help_file ? help_file : "";
  Call call{Call::Kind::Help, {}, {}, file, command, data, {}, false};
  Presenter* p = presenter();
  if (command == HELP_QUIT) {
    record(call);
    if (p) p->close_help();
    return TRUE;
  }
  if (command == HELP_SETINDEX) {
    record(call);
    return TRUE;
  }
  call.document = help_document(file, command, data);
  std::error_code ec;
  call.found = !call.document.empty() && std::filesystem::is_regular_file(call.document, ec);
  record(call);
  if (call.document.empty()) return FALSE;
  if (p) p->show_help(owner, file, call.document, call.found);
  return TRUE;
}
