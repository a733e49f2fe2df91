// Runs the built tools (ulmex, ulmex-po) as real processes with fixed arguments, for the
// workstation named by a machine root, and captures what they print.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tool_tests {

struct ToolRun {
  int status = -1;  // exit status, or -1 when the program did not exit normally
  std::string out, err;
};

// Runs bin/<program> (beside the test program) with ULMEX_ROOT = machine_root.
ToolRun RunTool(const std::string& program, const std::vector<std::string>& args,
                const std::filesystem::path& machine_root);

}  // namespace tool_tests
