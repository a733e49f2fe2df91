// A MAIL.BOX the user may not read: the first poll does not run. Root reads every file, so the
// notifier runs in a child process as nobody (setpriv) on a workstation opened to everyone.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "tests/vantrel/notifier_fixture.h"

extern char** environ;

namespace vantrel_test {
namespace {

using namespace platform;

constexpr const char* kRole = "VANTREL_NOBODY_CHILD";

// As nobody: the notifier starts on the workstation the parent built and reports its first poll.
TEST(UnreadableMailBoxChild, FirstPoll) {
  const char* out = getenv(kRole);
  if (!out) GTEST_SKIP() << "runs as a program of UnreadableMailBox";
  FakeClock clock;
  ScopedClock scoped(clock);
  ASSERT_TRUE(vantrel::StartNotifier(NotifierInstance(), "C:\\VANTREL\\VANTREL.EXE", SW_SHOWNORMAL));
  pump_pending_messages();
  std::ofstream(out) << vantrel::ThePoll().listed << " " << vantrel::ThePoll().force << " "
                     << vantrel::ThePoll().mailbox_size << "\n";
  vantrel::ShutDownNotifier();
}

class UnreadableMailBox : public NotifierTest {
 protected:
  // Runs the child as nobody; its report "listed force size".
  std::string RunAsNobody() {
    const std::string out = (workstation_->machine_root() / "child.out").string();
    std::filesystem::remove(out);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::vector<std::string> args = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", self,
                                     "--gtest_filter=UnreadableMailBoxChild.FirstPoll"};
    std::vector<std::string> env = {std::string(kRole) + "=" + out, "XDG_RUNTIME_DIR=" + runtime_,
                                    "VANTREL_TEST_REGISTRY=" + runtime_};
    for (char** e = environ; *e; ++e) {
      const std::string s = *e;
      if (s.rfind("XDG_RUNTIME_DIR=", 0) != 0 && s.rfind("VANTREL_TEST_REGISTRY=", 0) != 0) env.push_back(s);
    }
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "setpriv", nullptr, nullptr, argv.data(), envp.data()) != 0) return "no setpriv";
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream in(out);
    std::string line;
    std::getline(in, line);
    return line;
  }
  void OpenToEveryone() {
    for (const auto& root : {workstation_->machine_root(), workstation_->post_office().host_root()}) {
      ::chmod(root.c_str(), 0777);
      for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        ::chmod(entry.path().c_str(), entry.is_directory() ? 0777 : 0666);
    }
    runtime_ = (workstation_->machine_root() / "run").string();
    std::filesystem::create_directories(runtime_);
    ::chown(runtime_.c_str(), 65534, 65534);
    ::chmod(runtime_.c_str(), 0700);
  }
  std::string runtime_;
};

TEST_F(UnreadableMailBox, StopsTheFirstPollThatAReadableOneRuns) {
  Deliver("Письмо", 1);
  OpenToEveryone();
  const std::string readable = RunAsNobody();
  EXPECT_EQ(readable.substr(0, 4), "1 0 ") << readable;  // readable: listed, its size recorded
  EXPECT_NE(readable, "1 0 0");
  ::chmod(MailBoxHost().c_str(), 0200);
  EXPECT_EQ(RunAsNobody(), "0 0 0");  // unreadable: nothing listed
}

}  // namespace
}  // namespace vantrel_test
