// This test program started again as a child with one environment variable set (the role the
// child plays, read by a static initialiser before the tests run), its standard output read
// one line at a time.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace window_test {

class SpawnedSelf {
 public:
  SpawnedSelf(const char* variable, const std::string& value, const char* name) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::string var = std::string(variable) + "=" + value;
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    env.push_back(var.data());
    env.push_back(nullptr);
    std::string arg0 = name;
    char* argv[] = {arg0.data(), nullptr};
    EXPECT_EQ(posix_spawn(&pid_, "/proc/self/exe", &actions, nullptr, argv, env.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    out_ = fds[0];
  }
  ~SpawnedSelf() {
    kill();
    ::close(out_);
  }
  SpawnedSelf(const SpawnedSelf&) = delete;
  SpawnedSelf& operator=(const SpawnedSelf&) = delete;

  // The next line the child writes; empty after 10 s without one (a broken child).
  std::string line() {
    std::string s;
    char c;
    while (true) {
      pollfd p{out_, POLLIN, 0};
      if (::poll(&p, 1, 10000) <= 0 || ::read(out_, &c, 1) != 1) return {};
      if (c == '\n') return s;
      s += c;
    }
  }
  void kill() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      pid_ = 0;
    }
  }
  void wait() {
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = 0;
  int out_ = -1;
};

}  // namespace window_test
