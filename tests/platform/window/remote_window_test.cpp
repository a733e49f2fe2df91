// FindWindow across processes: a helper process (this test program started again with
// ULMEX_TEST_WINDOW_HELPER set) owns a minimised window; this process finds it, asks it to
// restore itself, and no longer finds it once the helper was killed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/window.h"
#include "spawned_self.h"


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

// A child that owns the helper window titled as given.
class Helper : public window_test::SpawnedSelf {
 public:
  explicit Helper(const std::string& value) : SpawnedSelf(kHelperVariable, value, "window_helper") {}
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
