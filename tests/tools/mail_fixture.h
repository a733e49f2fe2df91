// A post office with a mail domain, IVANOV's and PETROV's workstations, and the outside
// programs Internet mail meets: Python's email package as an independent reader of
// messages, a mail program, ulmex started under the name sendmail.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tool_fixture.h"
#include "tool_launch.h"

namespace tool_tests {

struct CommandRun {
  int status = -1;
  std::string out;
};

class MailTest : public ToolTest {
 protected:
  void SetUp() override {
    StandardPostOffice();
    PoOk({"domain", po().string(), "Example.ORG"});
  }

  // ulmex with the text on standard input.
  ToolRun ClientWith(const std::vector<std::string>& args, const std::string& input, const std::string& ws = "ws1") {
    return RunLaunch("ulmex", Launch{.args = args, .machine_root = machine(ws), .stdin_text = input});
  }

  // A shell command line (its output captured), with the workstation's ULMEX_ROOT.
  CommandRun Shell(const std::string& command, const std::string& ws = "ws1") {
    const std::string line = "ULMEX_ROOT='" + machine(ws).string() + "' ULMEX_UI=headless " + command + " 2>&1";
    CommandRun run;
    std::FILE* pipe = ::popen(line.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, got);
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
  }

  // Runs a Python script (written into the scratch directory) with the arguments.
  CommandRun Python(const std::string& script, const std::vector<std::string>& args) {
    const std::filesystem::path file = root() / "check.py";
    std::ofstream(file) << script;
    std::string line = "python3 '" + file.string() + "'";
    for (const std::string& arg : args) line += " '" + arg + "'";
    return Shell(line);
  }

  // Files of a Maildir's new and cur.
  static std::vector<std::filesystem::path> Messages(const std::filesystem::path& maildir) {
    std::vector<std::filesystem::path> found;
    for (const char* sub : {"new", "cur"})
      if (std::filesystem::is_directory(maildir / sub))
        for (const auto& entry : std::filesystem::directory_iterator(maildir / sub)) found.push_back(entry.path());
    return found;
  }

  static std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // ulmex under the name sendmail, as a mail program finds it.
  std::filesystem::path SendmailLink() {
    const std::filesystem::path dir = root() / "sbin";
    std::filesystem::create_directories(dir);
    const std::filesystem::path link = dir / "sendmail";
    if (!std::filesystem::exists(link))
      std::filesystem::create_symlink(std::filesystem::read_symlink("/proc/self/exe").parent_path() / "ulmex", link);
    return link;
  }
};

}  // namespace tool_tests
