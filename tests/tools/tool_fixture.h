// A scratch machine with a post office made by `ulmex-po init` and workstations configured
// by `ulmex-po workstation`, every step through the real programs.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/post_office.h"
#include "tool_runner.h"

namespace tool_tests {

class ToolTest : public ::testing::Test {
 protected:
  std::filesystem::path root() const { return dir_.path(); }
  std::filesystem::path po() const { return dir_.path() / "po"; }
  std::filesystem::path mail() const { return po() / "MAIL"; }
  std::filesystem::path machine(const std::string& name = "ws1") const { return dir_.path() / name; }

  ToolRun Po(const std::vector<std::string>& args, const std::string& ws = "ws1") {
    return RunTool("ulmex-po", args, machine(ws));
  }
  ToolRun Client(const std::vector<std::string>& args, const std::string& ws = "ws1") {
    return RunTool("ulmex", args, machine(ws));
  }
  // Runs ulmex-po and expects success.
  void PoOk(const std::vector<std::string>& args, const std::string& ws = "ws1") {
    const ToolRun run = Po(args, ws);
    ASSERT_EQ(run.status, 0) << run.err;
  }
  // The letter's text that ulmex receive put into `dir`: named after its letter
  // ("2026-12-13 SENDER Subject.txt"), the only such file there; an empty path when none.
  static std::filesystem::path LetterTextIn(const std::filesystem::path& dir) {
    std::filesystem::path found;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      const std::string name = entry.path().filename().string();
      const bool dated = name.size() > 15 && name[4] == '-' && name[7] == '-' && name[10] == ' ';
      if (dated && entry.path().extension() == ".txt") found = entry.path();
    }
    return found;
  }
  // A post office of node AAA with users IVANOV (text password) and PETROV (checksum),
  // IVANOV's workstation ws1 and PETROV's ws2.
  void StandardPostOffice() {
    PoOk({"init", po().string(), "--node", "AAA", "--connect", "BBB", "--remote", "CCC:BBB"});
    PoOk({"user", "add", po().string(), "ivanov", "--password", "secret"});
    PoOk({"user", "add", po().string(), "petrov", "--password", "pw", "--checksum"});
    PoOk({"workstation", "--user", "ivanov", "--password", "secret", "--post-office", po().string(), "--local",
          (root() / "local1").string()});
    PoOk({"workstation", "--user", "PETROV", "--password", "PW", "--post-office", po().string(), "--local",
          (root() / "local2").string()},
         "ws2");
  }

 private:
  fixtures::TempDir dir_;
};

}  // namespace tool_tests
