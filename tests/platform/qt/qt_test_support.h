// Support of the Qt backend's tests: the process runs the Qt backend offscreen, and the
// backend's test entry points are reached through dlsym.
#pragma once

#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/window.h"

namespace qt_test {

template <class F>
F entry(const char* name) {
  platform::window_backend_name();  // loads the backend
  void* handle = dlopen("libplatform_qt.so", RTLD_NOW | RTLD_NOLOAD);
  return handle ? reinterpret_cast<F>(dlsym(handle, name)) : nullptr;
}

inline bool save_screenshot(platform::HWND h, const std::string& path) {
  return entry<bool (*)(platform::HWND, const char*)>("ulmex_qt_save_screenshot")(h, path.c_str());
}
inline std::string widget_class(platform::HWND h) {
  return entry<const char* (*)(platform::HWND)>("ulmex_qt_widget_class")(h);
}
inline bool click(platform::HWND h) { return entry<bool (*)(platform::HWND)>("ulmex_qt_click")(h); }
inline bool click_item(platform::HWND h, int index, bool twice = false) {
  return entry<bool (*)(platform::HWND, int, bool)>("ulmex_qt_click_item")(h, index, twice);
}
inline bool key(int qt_key, int modifiers = 0, const char* text = "") {
  return entry<bool (*)(int, int, const char*)>("ulmex_qt_key")(qt_key, modifiers, text);
}
inline bool wheel(platform::HWND h, int notches) {
  return entry<bool (*)(platform::HWND, int)>("ulmex_qt_wheel")(h, notches);
}
inline int widget_state(platform::HWND h) { return entry<int (*)(platform::HWND)>("ulmex_qt_widget_state")(h); }
inline bool widget_geometry(platform::HWND h, int& x, int& y, int& w, int& hh) {
  return entry<bool (*)(platform::HWND, int*, int*, int*, int*)>("ulmex_qt_widget_geometry")(h, &x, &y, &w, &hh);
}
inline bool choose_system_menu_item(platform::HWND h, platform::UINT id) {
  return entry<bool (*)(platform::HWND, platform::UINT)>("ulmex_qt_choose_system_menu_item")(h, id);
}
// An item of the window's QMenuBar: -1 none, else 1 | 2 enabled | 4 checked; `choose` clicks it.
inline int menu_bar_item(platform::HWND h, platform::UINT id, bool choose = false) {
  return entry<int (*)(platform::HWND, platform::UINT, bool)>("ulmex_qt_menu_bar_item")(h, id, choose);
}
inline bool grab(platform::HWND h, int& width, int& height, std::basic_string<uint32_t>& pixels) {
  auto f = entry<bool (*)(platform::HWND, int*, int*, uint32_t*, size_t)>("ulmex_qt_grab");
  f(h, &width, &height, nullptr, 0);
  pixels.assign(static_cast<size_t>(width) * height, 0);
  return f(h, &width, &height, pixels.data(), pixels.size());
}
// Distinct colours of a window's picture: a window that shows its content has many, a blank
// one a few; 0 when it cannot be grabbed.
inline size_t distinct_colours(platform::HWND h) {
  int w = 0, hh = 0;
  std::basic_string<uint32_t> px;
  if (!grab(h, w, hh, px)) return 0;
  std::vector<uint32_t> colours(px.begin(), px.end());
  std::sort(colours.begin(), colours.end());
  return static_cast<size_t>(std::unique(colours.begin(), colours.end()) - colours.begin());
}

// Texts of the window holding `h` that do not fit their controls, one a line ("" when all fit).
inline std::string unfit_texts(platform::HWND h) {
  auto f = entry<size_t (*)(platform::HWND, char*, size_t)>("ulmex_qt_unfit_texts");
  std::string report(f(h, nullptr, 0) + 1, '\0');
  report.resize(f(h, report.data(), report.size()));
  return report;
}

// The Qt platform the tests' child processes run on: offscreen, unless ULMEX_TEST_QPA names
// another (the whole-window screenshots run them on "xcb" under Xvfb).
inline std::string child_platform() {
  const char* p = std::getenv("ULMEX_TEST_QPA");
  return p && *p ? p : "offscreen";
}

// Directory of screenshots: ULMEX_SCREENSHOT_DIR, else the build tree's (BUILD/screenshots
// beside BUILD/bin).
inline std::string screenshot_dir() {
  if (const char* dir = std::getenv("ULMEX_SCREENSHOT_DIR"); dir && *dir) {
    std::filesystem::create_directories(dir);
    return dir;
  }
  char buf[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::filesystem::path exe(std::string(buf, n > 0 ? static_cast<size_t>(n) : 0));
  std::filesystem::path dir = exe.parent_path().parent_path() / "screenshots";
  std::filesystem::create_directories(dir);
  return dir.string();
}

// A script test run again as a child of this test program on one backend: the test named
// by `script` (a DISABLED_ one) with ULMEX_UI=ui writes its results into `out`.
struct ScriptRun {
  int status = -1;      // the child's wait status; -1 when it could not start
  std::string output;  // what it wrote into `out`
};
inline ScriptRun run_script_child(const std::string& script, const std::string& ui, const std::string& out) {
  std::vector<std::string> env_strings;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "ULMEX_UI=", 9) != 0 && std::strncmp(*e, "ULMEX_SCRIPT_OUT=", 17) != 0 &&
        std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0)
      env_strings.push_back(*e);
  env_strings.push_back("ULMEX_UI=" + ui);
  env_strings.push_back("ULMEX_SCRIPT_OUT=" + out);
  env_strings.push_back("QT_QPA_PLATFORM=" + child_platform());
  std::vector<char*> env;
  for (auto& s : env_strings) env.push_back(s.data());
  env.push_back(nullptr);
  std::string self = "/proc/self/exe", filter = "--gtest_filter=" + script,
              disabled = "--gtest_also_run_disabled_tests";
  char* argv[] = {self.data(), filter.data(), disabled.data(), nullptr};
  ScriptRun run;
  pid_t pid = 0;
  if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, env.data()) != 0) return run;
  waitpid(pid, &run.status, 0);
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  run.output = text.str();
  return run;
}

}  // namespace qt_test
