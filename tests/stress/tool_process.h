// Runs one of the built tools (ulmex, ulmex-po, found beside the test program) as a real
// process for the workstation named by a machine root, with a time limit, and captures
// what it printed. Used both by the test itself and by the workstation processes.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace stress {

struct ToolResult {
  int status = -1;         // exit status; -1 when the program did not exit normally
  bool timed_out = false;  // killed after the time limit
  std::string out, err;
};

// `scratch` is a directory of the caller's own for the captured output.
ToolResult RunTool(const std::string& program, const std::vector<std::string>& args,
                   const std::filesystem::path& machine_root, const std::filesystem::path& scratch,
                   std::chrono::milliseconds limit = std::chrono::seconds(60));

// What a program printed on stderr, for a one-line report: lines joined by " | ", text in
// the Windows code page (the library's message boxes) turned into UTF-8.
std::string ErrorSummary(const std::string& err);

}  // namespace stress
