// With ULMEX_UI=qt the client shows the library's windows on the display instead of printing
// and answering them (an offscreen display here, found through the window registry).
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "fixtures/qt_leak_suppressions.h"
#include "fixtures/tool_spawn.h"
#include "platform/codepage.h"
#include "platform/window.h"
#include "tool_fixture.h"

extern char** environ;

namespace tool_tests {
namespace {

namespace fs = std::filesystem;

class ClientWindowsTest : public ToolTest {
 protected:
  void SetUp() override {
    if (!fs::exists(fs::read_symlink("/proc/self/exe").parent_path() / "libplatform_qt.so"))
      GTEST_SKIP() << "built without the Qt backend";
    StandardPostOffice();
  }

  // Starts ulmex with the Qt backend on an offscreen display; stderr into a file.
  pid_t StartOnDisplay(const std::vector<std::string>& args, const fs::path& err) {
    std::vector<std::string> env_strings;
    for (char** e = environ; *e != nullptr; ++e)
      if (std::strncmp(*e, "ULMEX_", 6) != 0 && std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0 &&
          std::strncmp(*e, "LSAN_OPTIONS=", 13) != 0)
        env_strings.emplace_back(*e);
    env_strings.push_back("ULMEX_ROOT=" + machine().string());
    env_strings.push_back("ULMEX_UI=qt");
    env_strings.push_back("QT_QPA_PLATFORM=offscreen");
    // In a build with LeakSanitizer, the client runs the Qt backend: fontconfig's blocks are
    // not the client's leaks (the Qt tests suppress them the same way).
    const fs::path suppressions = root() / "lsan-suppressions";
    fixtures::WriteFile(suppressions, qt_test::kQtLeakSuppressions);
    env_strings.push_back("LSAN_OPTIONS=suppressions=" + suppressions.string());
    std::vector<std::string> arg_strings = {(fs::read_symlink("/proc/self/exe").parent_path() / "ulmex").string()};
    arg_strings.insert(arg_strings.end(), args.begin(), args.end());
    std::vector<char*> env, argv;
    for (auto& s : env_strings) env.push_back(s.data());
    env.push_back(nullptr);
    for (auto& s : arg_strings) argv.push_back(s.data());
    argv.push_back(nullptr);
    const std::string err_path = err.string();
    const pid_t pid = fork();
    if (pid == 0) {
      const int fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (fd < 0 || dup2(fd, 2) < 0) _exit(127);
      execve(argv[0], argv.data(), env.data());
      _exit(127);
    }
    return pid;
  }

  // Whether a top-level window with the caption (UTF-8) comes up within a few seconds. The
  // window registry shows the windows of one workstation: looked for as the client's.
  bool WindowComesUp(const char* caption) const {
    const char* previous = getenv("ULMEX_ROOT");
    const std::string restore = previous ? previous : "";
    setenv("ULMEX_ROOT", machine().c_str(), 1);
    bool up = false;
    for (int i = 0; i < 150 && !up; ++i) {
      up = platform::FindWindow(nullptr, platform::cp1251_literal(caption)) != 0;
      if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (previous) setenv("ULMEX_ROOT", restore.c_str(), 1);
    else unsetenv("ULMEX_ROOT");
    return up;
  }
};

TEST_F(ClientWindowsTest, TheLibrarysWindowsShowOnTheDisplay) {
  struct Case {
    std::vector<std::string> args;
    const char* caption;
    int status;  // -1: still open, killed
  } cases[] = {
      {{"pick"}, "  Выбор адресатов", -1},  // the selection dialog
      // A message box: the password is wrong. Nobody answers it, so it closes itself after its
      // 20 seconds, and the status still tells why the client stopped.
      {{"whoami"}, "Ошибка инициализации программы", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    if (c.args[0] == "whoami") {
      const fs::path ini = machine() / "c" / "QZWMAIL" / "qzwmail.ini";
      std::string settings = fixtures::ReadCapturedOutput(ini);
      const size_t password = settings.find("PName=secret");
      ASSERT_NE(password, std::string::npos);
      fixtures::WriteFile(ini, settings.replace(password, 12, "PName=wrong"));
    }
    const fs::path err = root() / "err";
    const pid_t client = StartOnDisplay(c.args, err);
    ASSERT_GT(client, 0);
    EXPECT_TRUE(WindowComesUp(c.caption));
    EXPECT_EQ(waitpid(client, nullptr, WNOHANG), 0);  // waiting for the user
    int status = 0;
    if (c.status < 0) kill(client, SIGKILL);
    waitpid(client, &status, 0);
    if (c.status >= 0) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.status) << status << fixtures::ReadCapturedOutput(err);
    }
    // Shown, not printed: only the client's own last word.
    const std::string said = fixtures::ReadCapturedOutput(err);
    EXPECT_EQ(said.find("Неверно"), std::string::npos) << said;
    if (c.status == 3) {
      EXPECT_NE(said.find("ulmex: cannot log on"), std::string::npos) << said;
    }
  }
}

}  // namespace
}  // namespace tool_tests
