// The desktop entries shipped in vantrel/desktop: their command lines, unquoted as a desktop
// environment does, start the notifier with the program path it expects.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "vantrel/notifier_state.h"

namespace {

// The source tree, as the build's cache names it (the tests run from BUILD/bin).
std::filesystem::path SourceDirectory() {
  const auto cache = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "CMakeCache.txt";
  std::ifstream in(cache);
  const std::string key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key, 0) == 0) return line.substr(key.size());
  return {};
}

std::map<std::string, std::string> EntryKeys(const std::filesystem::path& file) {
  std::map<std::string, std::string> keys;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    const size_t eq = line.find('=');
    if (line.empty() || line[0] == '#' || line[0] == '[' || eq == std::string::npos) continue;
    keys[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return keys;
}

// The string escapes of a value first, then the quoting of the Exec key.
std::vector<std::string> ExecArguments(const std::string& exec) {
  std::string value;
  for (size_t i = 0; i < exec.size(); ++i) {
    if (exec[i] == '\\' && i + 1 < exec.size()) {
      const char c = exec[++i];
      value.push_back(c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c);
    } else {
      value.push_back(exec[i]);
    }
  }
  std::vector<std::string> args;
  std::string arg;
  bool quoted = false, any = false;
  for (size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (quoted && c == '\\' && i + 1 < value.size()) {
      arg.push_back(value[++i]);
    } else if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (c == ' ' && !quoted) {
      if (any || !arg.empty()) args.push_back(arg);
      arg.clear();
      any = false;
    } else {
      arg.push_back(c);
    }
  }
  if (any || !arg.empty()) args.push_back(arg);
  return args;
}

TEST(DesktopEntry, StartsTheNotifierWithTheProgramPathOfItsSessions) {
  const auto dir = SourceDirectory() / "vantrel" / "desktop";
  const struct {
    const char* file;
    std::vector<std::string> arguments;
  } entries[] = {
      {"vantrel.desktop", {"vantrel", "C:\\VANTREL\\VANTREL.EXE"}},
      {"vantrel-autostart.desktop", {"env", "ULMEX_SHOW_COMMAND=6", "vantrel", "C:\\VANTREL\\VANTREL.EXE"}},
  };
  for (const auto& e : entries) {
    SCOPED_TRACE(e.file);
    auto keys = EntryKeys(dir / e.file);
    EXPECT_EQ(keys["Type"], "Application");
    EXPECT_EQ(keys["TryExec"], "vantrel");
    EXPECT_EQ(keys["StartupWMClass"], "Vantrel");  // the class of the program's windows on Qt
    const auto args = ExecArguments(keys["Exec"]);
    EXPECT_EQ(args, e.arguments);
    EXPECT_EQ(vantrel::ProgramDirectoryOf(args.back()), "C:\\VANTREL");
  }
}

}  // namespace
