#include "tool_runner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "fixtures/post_office.h"

extern char** environ;

namespace tool_tests {
namespace {

std::filesystem::path BinDir() { return std::filesystem::read_symlink("/proc/self/exe").parent_path(); }

std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

ToolRun RunTool(const std::string& program, const std::vector<std::string>& args,
                const std::filesystem::path& machine_root) {
  fixtures::TempDir capture;
  const std::string out_path = (capture.path() / "out").string(), err_path = (capture.path() / "err").string();
  const std::string path = (BinDir() / program).string();

  std::vector<std::string> env_strings;
  for (char** e = environ; *e != nullptr; ++e)
    if (std::strncmp(*e, "ULMEX_ROOT=", 11) != 0 && std::strncmp(*e, "ULMEX_UI=", 9) != 0) env_strings.emplace_back(*e);
  env_strings.push_back("ULMEX_ROOT=" + machine_root.string());
  env_strings.push_back("ULMEX_UI=headless");
  std::vector<char*> env, argv;
  for (auto& s : env_strings) env.push_back(s.data());
  env.push_back(nullptr);
  std::vector<std::string> arg_strings = {path};
  arg_strings.insert(arg_strings.end(), args.begin(), args.end());
  for (auto& s : arg_strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  ToolRun run;
  const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    run.err = "cannot start " + path;
    return run;
  }
  int wait_status = 0;
  while (waitpid(pid, &wait_status, 0) < 0) {
  }
  if (WIFEXITED(wait_status)) run.status = WEXITSTATUS(wait_status);
  run.out = Slurp(out_path);
  run.err = Slurp(err_path);
  // Under the sanitizers a fault of the program would otherwise pass for its exit status 1.
  if (run.err.find("Sanitizer") != std::string::npos || run.err.find("runtime error:") != std::string::npos)
    ADD_FAILURE() << program << " reported a fault:\n" << run.err;
  return run;
}

}  // namespace tool_tests
