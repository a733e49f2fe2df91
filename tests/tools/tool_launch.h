// The built tools started with what a user gives them beyond the arguments: standard input
// (a text, or a terminal), and an environment of its own (no ULMEX_ROOT, another HOME).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fixtures/post_office.h"
#include "tool_runner.h"

namespace tool_tests {

struct Launch {
  std::vector<std::string> args{};
  // ULMEX_ROOT of the tool; none: the variable is not set.
  std::optional<std::filesystem::path> machine_root{};
  std::vector<std::pair<std::string, std::string>> env{};// set on top of the test's own
  std::string stdin_text{};                              // written to a file read as stdin
  int stdin_fd = -1;                                     // else this descriptor (a terminal)
  bool as_nobody = false;  // run as user and group 65534 (through setpriv): the tests run as root
};

// A tool started and not yet waited for; its output goes to files.
class StartedTool {
 public:
  StartedTool(const std::string& program, const Launch& launch);
  ~StartedTool();  // kills a tool that still runs
  StartedTool(const StartedTool&) = delete;
  StartedTool& operator=(const StartedTool&) = delete;
  // Waits for the end and collects the output.
  ToolRun Finish();
  // Output written so far to standard error.
  std::string ErrSoFar() const;
  // The tool's process, for a signal (-1 when it did not start or was waited for).
  pid_t pid() const { return pid_; }

 private:
  fixtures::TempDir capture_;
  pid_t pid_ = -1;
  std::string path_;
};

// Starts the tool and waits for it.
ToolRun RunLaunch(const std::string& program, const Launch& launch);

}  // namespace tool_tests
