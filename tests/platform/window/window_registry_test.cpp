// The registry of top-level windows shared by the processes of a user: what a process that died
// left there goes at the next start or search, also while several processes start and search
// at once, and the files of live processes stay.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/window.h"
#include "spawned_self.h"


namespace {

namespace fs = std::filesystem;
using namespace platform;

constexpr const char* kRoleVariable = "ULMEX_TEST_REGISTRY_ROLE";

// "window:TITLE" holds a window so titled until killed; "find:A,B" prints, for each title,
// whether FindWindow finds it ("1") or not ("0"), and ends. "...@ROOT": as a program of the
// workstation (machine root) ROOT.
[[maybe_unused]] const bool role_ran = [] {
  const char* role = std::getenv(kRoleVariable);
  if (!role) return false;
  std::string r(role);
  if (const size_t at = r.find('@'); at != std::string::npos) {
    ::setenv("ULMEX_ROOT", r.substr(at + 1).c_str(), 1);
    r.resize(at);
  }
  if (r.rfind("window:", 0) == 0) {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "RegistryTestWindow";
    RegisterClass(&wc);
    CreateWindow("RegistryTestWindow", r.substr(7).c_str(), WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, 0, 0, 0, nullptr);
    ssize_t n = ::write(1, "ready\n", 6);
    (void)n;
    MSG m;
    while (GetMessage(&m, 0, 0, 0)) DispatchMessage(&m);
    std::_Exit(0);
  }
  std::string out;
  std::stringstream titles(r.substr(5));
  for (std::string title; std::getline(titles, title, ',');) out += FindWindow(nullptr, title.c_str()) ? '1' : '0';
  out += '\n';
  ssize_t n = ::write(1, out.data(), out.size());
  (void)n;
  std::exit(0);  // as a program ends: its own files go
}();

// A child that plays the role given.
class Role : public window_test::SpawnedSelf {
 public:
  explicit Role(const std::string& value) : SpawnedSelf(kRoleVariable, value, "registry_role") {}
};

// A runtime directory of the test's own, so that the registry holds only its processes.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/ulmex-registry-XXXXXX";
    runtime_ = ::mkdtemp(pattern);
    const char* previous = std::getenv("XDG_RUNTIME_DIR");
    if (previous) previous_ = previous;
    ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
  }
  void TearDown() override {
    if (previous_) {
      ::setenv("XDG_RUNTIME_DIR", previous_->c_str(), 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
    std::error_code ec;
    fs::remove_all(runtime_, ec);
  }
  fs::path registry() const { return runtime_ / "ulmex-windows"; }
  // The process numbers that files in the registry belong to.
  std::set<pid_t> owners() const {
    std::set<pid_t> out;
    for (const auto& e : fs::directory_iterator(registry())) {
      std::string name = e.path().filename().string();
      out.insert(static_cast<pid_t>(std::strtol(name.c_str() + (name[0] == '.' ? 1 : 0), nullptr, 10)));
    }
    return out;
  }

  fs::path runtime_;
  std::optional<std::string> previous_;
};

pid_t DeadProcessNumber() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

TEST_F(RegistryTest, WhatADeadProcessLeftGoesAndLiveEntriesStay) {
  Role alive("window:Alive");
  ASSERT_EQ(alive.line(), "ready");
  const pid_t dead = DeadProcessNumber();
  const std::string d = std::to_string(dead);
  for (const std::string& name : {d + ".lock", d + ".sock", d + "-1.win", "." + d + "-2.win.tmp"})
    std::ofstream(registry() / name) << "RegistryTestWindow" << '\0' << "Dead";
  ASSERT_EQ(owners(), (std::set<pid_t>{alive.pid(), dead}));

  Role finder("find:Alive,Dead");
  EXPECT_EQ(finder.line(), "10");
  finder.wait();
  EXPECT_EQ(owners(), std::set<pid_t>{alive.pid()});

  alive.kill();  // killed: its files stay until somebody looks
  Role next("find:Alive");
  EXPECT_EQ(next.line(), "0");
  next.wait();
  EXPECT_TRUE(owners().empty());
}

TEST_F(RegistryTest, ProcessesStartingAndSearchingAtOnceKeepEveryLiveEntry) {
  constexpr int kWindows = 6, kFinders = 4;
  std::vector<std::unique_ptr<Role>> windows;
  for (int i = 0; i < kWindows; ++i) windows.push_back(std::make_unique<Role>("window:W" + std::to_string(i)));
  for (auto& w : windows) ASSERT_EQ(w->line(), "ready");
  for (int i = 0; i < kWindows / 2; ++i) windows[i]->kill();

  // Finders prune the dead while new windows start beside them.
  std::vector<std::unique_ptr<Role>> finders, late;
  for (int i = 0; i < kFinders; ++i) {
    finders.push_back(std::make_unique<Role>("find:W3,W4,W5,W0"));
    late.push_back(std::make_unique<Role>("window:L" + std::to_string(i)));
  }
  for (auto& f : finders) EXPECT_EQ(f->line(), "1110");
  for (auto& l : late) ASSERT_EQ(l->line(), "ready");
  for (auto& f : finders) f->wait();

  Role last("find:W3,W4,W5,L0,L1,L2,L3");
  EXPECT_EQ(last.line(), "1111111");
  last.wait();
  std::set<pid_t> live;
  for (int i = kWindows / 2; i < kWindows; ++i) live.insert(windows[i]->pid());
  for (auto& l : late) live.insert(l->pid());
  EXPECT_EQ(owners(), live);
}

// Two workstations of one user: each program finds the windows of its own workstation only.
TEST_F(RegistryTest, WindowsOfAnotherWorkstationAreNotFound) {
  const std::string a = (runtime_ / "ws a").string(), b = (runtime_ / "ws b").string();
  Role here("window:Here@" + a);
  Role there("window:There@" + b);
  ASSERT_EQ(here.line(), "ready");
  ASSERT_EQ(there.line(), "ready");
  for (const auto& [root, expected] : {std::pair{a, "10"}, std::pair{b, "01"}}) {
    Role finder("find:Here,There@" + root);
    EXPECT_EQ(finder.line(), expected) << root;
    finder.wait();
  }
  here.kill();
  there.kill();
}

}  // namespace
