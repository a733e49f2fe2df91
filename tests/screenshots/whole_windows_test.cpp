// Screenshots of whole windows, frame and caption included, as a desktop shows them: an X
// server (Xvfb) with a small window manager (openbox) is started, and the Qt tests' own
// scripts of the library's windows (debug window, message box 7500, confirmation 7205, input
// box, address dialogs 7200 to 7204) and of the notifier's (main window, options, send-letter
// dialog) run on it at scale 1 and 2, saving into BUILD/screenshots/whole/scale1 and scale2.
// Skipped where Xvfb or openbox is missing or no X server starts. scripts/screenshots.sh runs
// this program.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

fs::path program_dir() { return fs::read_symlink("/proc/self/exe").parent_path(); }

bool on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (size_t start = 0; start <= dirs.size();) {
    const size_t end = std::min(dirs.find(':', start), dirs.size());
    if (::access((fs::path(dirs.substr(start, end - start)) / name).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// The environment of this process with `extra` entries in place of their names.
std::vector<std::string> environment_with(const std::vector<std::string>& extra) {
  std::vector<std::string> out;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const auto& x : extra) replaced |= entry.compare(0, x.find('=') + 1, x, 0, x.find('=') + 1) == 0;
    if (!replaced) out.push_back(entry);
  }
  out.insert(out.end(), extra.begin(), extra.end());
  return out;
}

pid_t spawn(std::vector<std::string> argv, std::vector<std::string> env) {
  std::vector<char*> a, e;
  for (auto& s : argv) a.push_back(s.data());
  a.push_back(nullptr);
  for (auto& s : env) e.push_back(s.data());
  e.push_back(nullptr);
  pid_t pid = 0;
  return posix_spawnp(&pid, a[0], nullptr, nullptr, a.data(), e.data()) == 0 ? pid : -1;
}

int wait_for(pid_t pid) {
  int status = -1;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

// An X server of its own (the first free display, as Xvfb reports it) with openbox on it.
class Desktop {
 public:
  Desktop() {
    // The first display number free of another server's lock; Xvfb takes the lock itself, so
    // a race with another starter costs a skipped run at worst.
    int number = 90;
    while (number < 200 && fs::exists("/tmp/.X" + std::to_string(number) + "-lock")) ++number;
    const fs::path socket = "/tmp/.X11-unix/X" + std::to_string(number);
    display_ = ":" + std::to_string(number);
    xvfb_ = spawn({"Xvfb", display_, "-screen", "0", "1600x1200x24", "-nolisten", "tcp"}, environment_with({}));
    for (int i = 0; i < 100 && xvfb_ > 0 && !fs::exists(socket); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!fs::exists(socket)) return;
    // openbox runs its start-up command once it manages the screen.
    const fs::path flag = fs::path(::testing::TempDir()) / ("openbox_ready_" + std::to_string(getpid()));
    fs::remove(flag);
    wm_ = spawn({"openbox", "--startup", "touch " + flag.string()}, environment_with({"DISPLAY=" + display_}));
    for (int i = 0; i < 100 && wm_ > 0 && !fs::exists(flag); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    managed_ = fs::exists(flag);
    fs::remove(flag);
  }
  ~Desktop() {
    stop(wm_);
    stop(xvfb_);
  }
  bool up() const { return managed_; }
  const std::string& display() const { return display_; }

 private:
  pid_t xvfb_ = -1, wm_ = -1;
  std::string display_;
  bool managed_ = false;
};

struct Script {
  const char* program;
  const char* filter;
  std::vector<const char*> pictures;
};

const Script kScripts[] = {
    {"ulmex_qt_tests", "LibraryWindows.SameOnBothBackends",
     {"debug_window.png", "library_message_box.png", "confirm_dialog.png", "input_box.png"}},
    {"ulmex_qt_tests", "AddressDialogsOnScreen.SameOnBothBackends",
     {"address_7200_selection.png", "address_7201_addressee.png", "address_7201_gateway.png",
      "address_7202_external.png", "address_7203_group.png", "address_7204_kind.png"}},
    {"vantrel_qt_tests", "NotifierOnQt.MainWindowAndOptionsDialog", {"vantrel_main.png", "vantrel_options.png"}},
    {"vantrel_send_letter_qt_tests", "SendLetterOnQt.DialogWithALetter", {"vantrel_send_letter.png"}},
};

TEST(WholeWindows, ScreenshotsAtScaleOneAndTwo) {
  if (!on_path("Xvfb") || !on_path("openbox")) GTEST_SKIP() << "Xvfb and openbox are needed (scripts/setup.sh)";
  Desktop desktop;
  if (!desktop.up()) GTEST_SKIP() << "no X server with a window manager could be started";
  for (const char* scale : {"1", "2"}) {
    const fs::path dir = program_dir().parent_path() / "screenshots" / "whole" / (std::string("scale") + scale);
    fs::remove_all(dir);
    for (const Script& s : kScripts) {
      // A second run when the first fails: now and then the window manager, busy under load,
      // leaves a new window unframed, and its picture is refused.
      int status = -1;
      for (int attempt = 0; attempt < 2 && status != 0; ++attempt) {
        const pid_t child = spawn({(program_dir() / s.program).string(), std::string("--gtest_filter=") + s.filter},
                                  environment_with({"DISPLAY=" + desktop.display(), "ULMEX_TEST_QPA=xcb",
                                                    std::string("QT_SCALE_FACTOR=") + scale,
                                                    "ULMEX_SCREENSHOT_DIR=" + dir.string()}));
        ASSERT_GT(child, 0) << s.program;
        status = wait_for(child);
      }
      EXPECT_EQ(status, 0) << s.program << " " << s.filter << " at scale " << scale;
      for (const char* picture : s.pictures)
        EXPECT_TRUE(fs::exists(dir / picture)) << (dir / picture) << " at scale " << scale;
    }
  }
}

// The notifier's window carries the window class its desktop entries name (StartupWMClass),
// so that the desktop shows the entry's icon and name for it.
TEST(WholeWindows, TheNotifierWindowHasTheClassOfItsDesktopEntry) {
  if (!on_path("Xvfb") || !on_path("openbox") || !on_path("xwininfo")) GTEST_SKIP() << "Xvfb, openbox, xwininfo";
  Desktop desktop;
  if (!desktop.up()) GTEST_SKIP() << "no X server with a window manager could be started";
  char root[] = "/tmp/vantrel-class.XXXXXX";
  ASSERT_NE(::mkdtemp(root), nullptr);
  const pid_t notifier = spawn({(program_dir() / "vantrel").string(), "C:\\VANTREL\\VANTREL.EXE"},
                               environment_with({"DISPLAY=" + desktop.display(), "QT_QPA_PLATFORM=xcb",
                                                 "ULMEX_UI=qt", std::string("ULMEX_ROOT=") + root,
                                                 std::string("XDG_RUNTIME_DIR=") + root}));
  ASSERT_GT(notifier, 0);
  std::string tree;
  for (int i = 0; i < 100 && tree.find("(\"vantrel\" \"Vantrel\")") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    tree.clear();
    if (FILE* out = ::popen(("DISPLAY=" + desktop.display() + " xwininfo -root -tree 2>/dev/null").c_str(), "r")) {
      char buffer[4096];
      size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, out)) > 0) tree.append(buffer, n);
      ::pclose(out);
    }
  }
  stop(notifier);
  fs::remove_all(root);
  EXPECT_NE(tree.find("(\"vantrel\" \"Vantrel\")"), std::string::npos) << tree;
}

}  // namespace
