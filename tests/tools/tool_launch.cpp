/*
 * Starts a built tool beside the test program as a child process and collects its exit status and
 * output. The constructor prepares everything before posix_spawn: standard input is either a file
 * holding the launch's text or a descriptor it is given, and standard output and error go to files
 * in the object's own scratch directory. The environment is the test's own, minus ULMEX_ROOT,
 * ULMEX_UI and every name the launch sets, which are then added back. Finish waits for the process
 * and reads the files; the destructor kills and reaps a process that Finish did not wait for, and
 * RunLaunch chains the two.
 */
#include "tool_launch.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "fixtures/tool_spawn.h"

extern char** environ;

namespace tool_tests {

StartedTool::StartedTool(const std::string& program, const Launch& launch) {
  // The program is looked up in the directory of the running test executable, found through
  // /proc/self/exe.
  path_ = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / program).string();
  const std::string in = (capture_.path() / "in").string(), out = (capture_.path() / "out").string(),
                    err = (capture_.path() / "err").string();
  fixtures::WriteFile(in, launch.stdin_text);

  std::vector<std::string> env_strings;
  // True for entries this launch sets itself; matching on the name plus '=' keeps HOME from also
  // removing an entry such as HOMEDIR.
  const auto overridden = [&](const char* entry) {
    if (std::strncmp(entry, "ULMEX_ROOT=", 11) == 0 || std::strncmp(entry, "ULMEX_UI=", 9) == 0) return true;
    for (const auto& [name, value] : launch.env)
      if (std::strncmp(entry, (name + "=").c_str(), name.size() + 1) == 0) return true;
    return false;
  };
  for (char** e = environ; *e != nullptr; ++e)
    if (!overridden(*e)) env_strings.emplace_back(*e);
  // With no machine_root, ULMEX_ROOT has already been filtered out above, so the tool runs with
  // the variable unset.
  if (launch.machine_root) env_strings.push_back("ULMEX_ROOT=" + launch.machine_root->string());
  env_strings.push_back("ULMEX_UI=headless");
  for (const auto& [name, value] : launch.env) env_strings.push_back(name + "=" + value);
  // These hold pointers into env_strings and arg_strings, so neither vector may change once the
  // pointers are taken.
  std::vector<char*> env, argv;
  for (auto& s : env_strings) env.push_back(s.data());
  env.push_back(nullptr);
  std::vector<std::string> arg_strings = {path_};
  // posix_spawn does no PATH search, so setpriv is named by its full path; it then runs the tool
  // by path_, which stays its first argument.
  if (launch.as_nobody)
    arg_strings = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", path_};
  arg_strings.insert(arg_strings.end(), launch.args.begin(), launch.args.end());
  for (auto& s : arg_strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // A given descriptor is duplicated onto 0; otherwise the file written above is opened read-only.
  if (launch.stdin_fd >= 0)
    posix_spawn_file_actions_adddup2(&actions, launch.stdin_fd, 0);
  else
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A terminal on standard input becomes the tool's controlling terminal in a session of its own.
  if (launch.stdin_fd >= 0) posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  // A failed spawn leaves pid_ at -1, which Finish reports as "cannot start" and which makes the
  // destructor do nothing.
  if (posix_spawn(&pid_, arg_strings[0].c_str(), &actions, &attributes, argv.data(), env.data()) != 0) pid_ = -1;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
}

StartedTool::~StartedTool() {
  if (pid_ < 0) return;
  kill(pid_, SIGKILL);
  int wait_status = 0;
  // The wait is retried only when a signal interrupts it.
  while (waitpid(pid_, &wait_status, 0) < 0 && errno == EINTR) {
  }
}

ToolRun StartedTool::Finish() {
  ToolRun run;
  if (pid_ < 0) {
    run.err = "cannot start " + path_;
    return run;
  }
  int wait_status = 0;
  while (waitpid(pid_, &wait_status, 0) < 0) {
  }
  pid_ = -1;
  // A tool ended by a signal keeps status -1.
  if (WIFEXITED(wait_status)) run.status = WEXITSTATUS(wait_status);
  run.out = fixtures::ReadCapturedOutput(capture_.path() / "out");
  run.err = ErrSoFar();
  return run;
}

std::string StartedTool::ErrSoFar() const { return fixtures::ReadCapturedOutput(capture_.path() / "err"); }

// The temporary is destroyed after Finish has set pid_ to -1, so its destructor sends no kill.
ToolRun RunLaunch(const std::string& program, const Launch& launch) { return StartedTool(program, launch).Finish(); }

}  // namespace tool_tests
