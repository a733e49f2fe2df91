// The test process runs the Qt backend offscreen unless told otherwise (a child process of
// the cross-backend script is started with ULMEX_UI=headless). Set before main, before the
// layer chooses its backend.
#include "qt_test_support.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>

namespace {
const bool environment_set = [] {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("ULMEX_UI", "qt", 0);
  return true;
}();
}  // namespace

// Leaks LeakSanitizer reports inside Qt's own start-up (fonts, plugins, the offscreen
// platform) are not ours; our objects are checked as everywhere else.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libQt6Core\nleak:libQt6Gui\nleak:libQt6Widgets\nleak:libfontconfig\nleak:libQt6Multimedia\n"
         "leak:qoffscreen\nleak:libglib\nleak:libdbus\n";
}

namespace qt_test {

bool grab(platform::HWND h, int& width, int& height, std::basic_string<uint32_t>& pixels) {
  auto f = entry<bool (*)(platform::HWND, int*, int*, uint32_t*, size_t)>("ulmex_qt_grab");
  f(h, &width, &height, nullptr, 0);
  pixels.assign(static_cast<size_t>(width) * height, 0);
  return f(h, &width, &height, pixels.data(), pixels.size());
}

std::string screenshot_dir() {
  char buf[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::filesystem::path exe(std::string(buf, n > 0 ? static_cast<size_t>(n) : 0));
  std::filesystem::path dir = exe.parent_path().parent_path() / "screenshots";
  std::filesystem::create_directories(dir);
  return dir.string();
}

}  // namespace qt_test
