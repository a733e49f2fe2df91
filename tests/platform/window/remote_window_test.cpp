// FindWindow across processes: a helper process (this test program started again with
// ULMEX_TEST_WINDOW_HELPER set) owns a minimised window; this process finds it, asks it to
// restore itself, and no longer finds it once the helper was killed.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/window.h"

extern char** environ;

namespace {

using namespace platform;

constexpr const char* kHelperVariable = "ULMEX_TEST_WINDOW_HELPER";
constexpr const char* kHelperClass = "RemoteHelperWindow";

LRESULT helper_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_SIZE && wParam == SIZE_RESTORED && IsWindowVisible(hwnd)) {
    ssize_t n = ::write(1, "restored\n", 9);
    (void)n;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Runs before the test program's main when the variable is set, and never returns.
[[maybe_unused]] const bool helper_ran = [] {
  const char* title = std::getenv(kHelperVariable);
  if (!title) return false;
  WNDCLASS wc{};
  wc.lpfnWndProc = helper_proc;
  wc.lpszClassName = kHelperClass;
  RegisterClass(&wc);
  HWND h = CreateWindow(kHelperClass, title, WS_OVERLAPPEDWINDOW, 10, 10, 200, 100, 0, 0, 0, nullptr);
  ShowWindow(h, SW_SHOWMINIMIZED);
  ssize_t n = ::write(1, "ready\n", 6);
  (void)n;
  MSG m;
  while (GetMessage(&m, 0, 0, 0)) DispatchMessage(&m);
  std::_Exit(0);
}();

class Helper {
 public:
  explicit Helper(const std::string& title) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::string var = std::string(kHelperVariable) + "=" + title;
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    env.push_back(var.data());
    env.push_back(nullptr);
    char arg0[] = "window_helper";
    char* argv[] = {arg0, nullptr};
    EXPECT_EQ(posix_spawn(&pid_, "/proc/self/exe", &actions, nullptr, argv, env.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    out_ = fds[0];
  }
  ~Helper() {
    kill();
    ::close(out_);
  }
  // The next line the helper writes; empty after 10 s without one (a broken helper).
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

 private:
  pid_t pid_ = 0;
  int out_ = -1;
};

TEST(RemoteWindows, FoundInAnotherProcessRestoredOnRequestAndGoneWhenThatProcessDies) {
  std::string title = "Helper " + std::to_string(::getpid());
  Helper helper(title);
  ASSERT_EQ(helper.line(), "ready");

  HWND h = FindWindow("remotehelperwindow", title.c_str());
  ASSERT_NE(h, 0u);
  EXPECT_TRUE(is_remote_window(h));
  EXPECT_TRUE(h & 0x8000);  // never mistaken for a window of this process
  EXPECT_TRUE(IsWindow(h));
  char buf[64];
  EXPECT_EQ(GetWindowText(h, buf, sizeof buf), static_cast<int>(title.size()));
  EXPECT_EQ(std::string(buf), title);
  EXPECT_EQ(FindWindow(kHelperClass, "some other title"), 0u);
  EXPECT_EQ(FindWindow(kHelperClass, title.c_str()), h);  // the same handle again

  // The single-instance rule: show-restore and bring it forward.
  EXPECT_TRUE(ShowWindow(h, SW_RESTORE));
  EXPECT_TRUE(SetForegroundWindow(h));
  EXPECT_EQ(helper.line(), "restored");

  helper.kill();
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(FindWindow(kHelperClass, title.c_str()), 0u);
  EXPECT_FALSE(ShowWindow(h, SW_RESTORE));
}

}  // namespace
