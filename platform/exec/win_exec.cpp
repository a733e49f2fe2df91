// WinExec: starts a program with posix_spawn and collects its exit in the background.
//
// Contract (platform/exec.h): no shell ever sees the command line; the child gets the
// arguments as split here, the caller's environment with the show command added, standard
// input, output and error, and no other descriptor (an inherited descriptor would carry the
// parent's file locks and sharing into the child). Each started child has a reaper thread
// that waits for it, so none is left a zombie and WaitForProgram can report its exit.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "exec/command_line.h"
#include "exec/program_lookup.h"
#include "platform/dos_errors.h"
#include "platform/exec.h"

extern char** environ;

namespace platform {
namespace {

constexpr UINT kOutOfMemory = 0;
constexpr UINT kFirstInstance = 33;
constexpr UINT kLastInstance = 0xFFFF;
constexpr size_t kKeptExits = 256;  // ends nobody asked for are forgotten beyond this

// Started children by instance number, and the exits the reapers collected.
class Children {
 public:
  static Children& instance() {
    static Children* children = new Children();  // reaper threads may outlive static objects
    return *children;
  }

  UINT add(pid_t pid) {
    std::lock_guard lock(mutex_);
    UINT n;
    do {
      n = next_;
      next_ = next_ == kLastInstance ? kFirstInstance : next_ + 1;
    } while (running_.count(n) || exits_.count(n));
    running_[n] = pid;
    return n;
  }

  void ended(UINT n, int code) {
    std::lock_guard lock(mutex_);
    running_.erase(n);
    exits_[n] = code;
    order_.push_back(n);
    while (order_.size() > kKeptExits) {
      exits_.erase(order_.front());
      order_.pop_front();
    }
    changed_.notify_all();
  }

  // A child whose reaper thread could not be started, and the polling that collects such
  // children instead.
  void orphan(UINT n, pid_t pid) {
    std::lock_guard lock(mutex_);
    orphans_.emplace_back(n, pid);
  }
  void collect_orphans();

  int wait(UINT n) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !running_.count(n); });
    auto it = exits_.find(n);
    if (it == exits_.end()) return -1;
    int code = it->second;
    exits_.erase(it);
    std::erase(order_, n);
    return code;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::unordered_map<UINT, pid_t> running_;
  std::unordered_map<UINT, int> exits_;
  std::deque<UINT> order_;
  std::vector<std::pair<UINT, pid_t>> orphans_;
  UINT next_ = kFirstInstance;
};

int exit_code(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

void Children::collect_orphans() {
  std::vector<std::pair<UINT, pid_t>> waiting;
  {
    std::lock_guard lock(mutex_);
    waiting.swap(orphans_);
  }
  for (auto [n, pid] : waiting) {
    int status = 0;
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == 0) {
      orphan(n, pid);
    } else {
      ended(n, r == pid ? exit_code(status) : -1);
    }
  }
}

void reap(UINT n, pid_t pid) {
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(pid, &status, 0);
  } while (r < 0 && errno == EINTR);
  Children::instance().ended(n, r == pid ? exit_code(status) : -1);
}

UINT spawn_error(int error) {
  switch (error) {
    case ENOMEM:
    case EAGAIN: return kOutOfMemory;
    case ENOENT: return DOS_ENOFILE;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return DOS_ENOPATH;
    default: return DOS_EINVFMT;  // not executable, not a program of this machine
  }
}

// posix_spawn's attributes and file actions, released on every path.
struct SpawnSetup {
  posix_spawnattr_t attr;
  posix_spawn_file_actions_t actions;
  SpawnSetup() {
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_init(&actions);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  bool prepare() {
    // The child starts with default signal handling and nothing blocked, in a process
    // group of its own (a Ctrl-C meant for the starting program does not stop it), and
    // with only descriptors 0 to 2.
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    return posix_spawnattr_setsigdefault(&attr, &all) == 0 && posix_spawnattr_setsigmask(&attr, &none) == 0 &&
           posix_spawnattr_setpgroup(&attr, 0) == 0 &&
           posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP) == 0 &&
           posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0;
  }
};

std::vector<std::string> child_environment(UINT show_command) {
  std::string show_prefix = std::string(exec::kShowCommandVariable) + "=";
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e)
    if (std::strncmp(*e, show_prefix.c_str(), show_prefix.size()) != 0) env.emplace_back(*e);
  env.push_back(show_prefix + std::to_string(show_command));
  return env;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  out.reserve(strings.size() + 1);
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

UINT WinExec(LPCSTR command_line, UINT show_command) {
  Children::instance().collect_orphans();
  if (!command_line) return DOS_ENOFILE;
  std::vector<std::string> words = exec::split_command_line(command_line);
  if (words.empty()) return DOS_ENOFILE;
  std::string program;
  if (int error = exec::find_program(words[0], program)) return static_cast<UINT>(error);
  words[0] = program;

  std::vector<std::string> env = child_environment(show_command);
  std::vector<char*> argv = pointers(words);
  std::vector<char*> envp = pointers(env);
  SpawnSetup setup;
  if (!setup.prepare()) return kOutOfMemory;
  pid_t pid = 0;
  int error = posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attr, argv.data(), envp.data());
  if (error != 0) return spawn_error(error);

  Children& children = Children::instance();
  UINT n = children.add(pid);
  try {
    std::thread(reap, n, pid).detach();
  } catch (const std::system_error&) {
    children.orphan(n, pid);  // no thread to spare: collected by a later WinExec
  }
  return n;
}

int WaitForProgram(UINT instance) { return Children::instance().wait(instance); }

}  // namespace platform
