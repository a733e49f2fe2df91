/*
 * Starts a tool as a child process whose stdout and stderr go to files in the caller's scratch
 * directory, polls it until it exits or its time limit runs out, and reads those files back into a
 * ToolResult. ErrorSummary turns captured stderr into one bounded line, reading it as Cp1251 when
 * it is not valid UTF-8.
 */
#include "tool_process.h"

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "fixtures/tool_spawn.h"
#include "platform/codepage.h"

namespace stress {
namespace {

namespace fs = std::filesystem;

bool ValidUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The lead byte gives the sequence length: 0xxxxxxx is 1, 110xxxxx 2, 1110xxxx 3, 11110xxx 4;
    // any other lead byte, such as a stray 10xxxxxx, gives 0 and fails. For 0xD0, 0xD0 >> 5 is 6,
    // so 2 bytes.
    const size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2) return false;
    i += length;
  }
  return true;
}

}  // namespace

std::string ErrorSummary(const std::string& err) {
  std::string text;
  size_t from = 0;
  while (from < err.size()) {
    size_t end = err.find('\n', from);
    if (end == std::string::npos) end = err.size();
    // Empty lines are dropped, so "a\n\nb\n" becomes "a | b".
    if (end > from) text += (text.empty() ? "" : " | ") + err.substr(from, end - from);
    from = end + 1;
  }
  if (!ValidUtf8(text)) text = platform::to_utf8(platform::CodePage::Cp1251, text);
  // The joined text is cut after 400 bytes, with "..." appended.
  return text.size() > 400 ? text.substr(0, 400) + "..." : text;
}

ToolResult RunTool(const std::string& program, const std::vector<std::string>& args, const fs::path& machine_root,
                   const fs::path& scratch, std::chrono::milliseconds limit) {
  // Named after the program, so two runs of one program sharing a scratch directory overwrite each
  // other's output.
  const fs::path out_path = scratch / (program + ".out");
  const fs::path err_path = scratch / (program + ".err");
  const fixtures::SpawnedTool tool = fixtures::SpawnTool(program, args, machine_root, out_path, err_path);
  ToolResult result;
  if (tool.pid < 0) {
    result.err = "cannot start " + tool.path + ": " + std::strerror(tool.error);
    return result;
  }
  const pid_t pid = tool.pid;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int wait_status = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &wait_status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) break;
    // SIGKILL is sent only once; the loop goes on polling so the killed child is still reaped.
    if (!result.timed_out && std::chrono::steady_clock::now() > deadline) {
      result.timed_out = true;
      kill(pid, SIGKILL);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
  }
  // A killed or signalled child leaves status at -1.
  if (WIFEXITED(wait_status)) result.status = WEXITSTATUS(wait_status);
  result.out = fixtures::ReadCapturedOutput(out_path);
  result.err = fixtures::ReadCapturedOutput(err_path);
  return result;
}

}  // namespace stress
