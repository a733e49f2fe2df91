/*
 * Runs one tool to its end: it spawns it with output and error sent to files in a scratch
 * directory, waits, and reads both files back, recording a test failure when the error text shows
 * a sanitizer report.
 */
#include "tool_runner.h"

#include <sys/wait.h>

#include <gtest/gtest.h>

#include "fixtures/post_office.h"
#include "fixtures/tool_spawn.h"

namespace tool_tests {

ToolRun RunTool(const std::string& program, const std::vector<std::string>& args,
                const std::filesystem::path& machine_root) {
  fixtures::TempDir capture;
  const std::filesystem::path out_path = capture.path() / "out", err_path = capture.path() / "err";
  const fixtures::SpawnedTool tool = fixtures::SpawnTool(program, args, machine_root, out_path, err_path);
  ToolRun run;
  // A process that could not be started keeps status -1 and explains why in err.
  if (tool.pid < 0) {
    run.err = "cannot start " + tool.path;
    return run;
  }
  int wait_status = 0;
  while (waitpid(tool.pid, &wait_status, 0) < 0) {
  }
  // A tool killed by a signal keeps status -1.
  if (WIFEXITED(wait_status)) run.status = WEXITSTATUS(wait_status);
  run.out = fixtures::ReadCapturedOutput(out_path);
  run.err = fixtures::ReadCapturedOutput(err_path);
  // Under the sanitizers a fault of the program would otherwise pass for its exit status 1.
  if (run.err.find("Sanitizer") != std::string::npos || run.err.find("runtime error:") != std::string::npos)
    ADD_FAILURE() << program << " reported a fault:\n" << run.err;
  return run;
}

}  // namespace tool_tests
