// The notifier among other processes: one notifier per user across processes, and letters
// delivered by another workstation's mail client while the notifier polls.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "fixtures/child_process.h"
#include "fixtures/tool_spawn.h"
#include "platform/dos_paths.h"
#include "tests/vantrel/notifier_fixture.h"

extern char** environ;

namespace vantrel_test {
namespace {

using namespace platform;

constexpr const char* kRole = "VANTREL_CHILD";
constexpr const char* kChildRoot = "VANTREL_CHILD_ROOT";  // the workstation the child joins

std::filesystem::path BinDirectory() { return std::filesystem::read_symlink("/proc/self/exe").parent_path(); }

// The first notifier, in a process of its own; minimised until the parent asks.
TEST_F(NotifierTest, ChildHoldsTheFirstNotifier) {
  if (!fixtures::ChildRole(kRole)) GTEST_SKIP() << "runs as a program of SingleInstance";
  // The parent's workstation, or one of the child's own.
  if (const char* root = getenv(kChildRoot)) {
    setenv("ULMEX_ROOT", root, 1);
    reset_drive_map();
  }
  Start();
  ShowWindow(vantrel::Notifier().main_window, SW_MINIMIZE);
  fixtures::TellParent("ready");
  ASSERT_EQ(fixtures::WaitForParent(), "check");
  pump_pending_messages();
  fixtures::TellParent(IsIconic(vantrel::Notifier().main_window) ? "iconic" : "restored");
  ASSERT_EQ(fixtures::WaitForParent(), "quit");
}

TEST_F(NotifierTest, SecondStartBringsTheFirstForwardAndEnds) {
  fixtures::ChildProcess first({"--gtest_filter=NotifierTest.ChildHoldsTheFirstNotifier"},
                               {{kChildRoot, workstation_->machine_root().string()}, {kRole, "1"}});
  ASSERT_TRUE(first.WaitForLine("ready"));
  EXPECT_FALSE(vantrel::StartNotifier(instance_, "C:\\VANTREL\\VANTREL.EXE", SW_SHOWNORMAL));
  EXPECT_EQ(vantrel::Notifier().main_window, 0u);
  first.WriteLine("check");
  EXPECT_TRUE(first.WaitForLine("restored"));
  first.WriteLine("quit");
  EXPECT_EQ(first.Wait(), 0);
  // The first one is gone: this one starts.
  Start();
  EXPECT_NE(vantrel::Notifier().main_window, 0u);
}

// The notifier program run as a user runs it: exit status, standard output and error (UTF-8).
struct ProgramRun {
  int status = -1;  // -1: still running after the time given, killed
  std::string out, err;
};
ProgramRun RunNotifier(const std::vector<std::string>& args, const std::filesystem::path& machine_root) {
  const fixtures::TempDir outputs;
  const std::filesystem::path out = outputs.path() / "vantrel.out";
  const std::filesystem::path err = outputs.path() / "vantrel.err";
  const fixtures::SpawnedTool tool = fixtures::SpawnTool("vantrel", args, machine_root, out, err);
  ProgramRun run;
  if (tool.pid < 0) return run;
  int status = 0;
  for (int i = 0; i < 3000 && waitpid(tool.pid, &status, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (kill(tool.pid, 0) == 0 && waitpid(tool.pid, &status, WNOHANG) == 0) {
    kill(tool.pid, SIGKILL);
    waitpid(tool.pid, &status, 0);
  } else if (WIFEXITED(status)) {
    run.status = WEXITSTATUS(status);
  }
  run.out = fixtures::ReadCapturedOutput(out);
  run.err = fixtures::ReadCapturedOutput(err);
  return run;
}

TEST_F(NotifierTest, TheProgramAnswersItsOptionsAndEndsOnAWorkstationNotSetUp) {
  fixtures::TempDir scratch;
  const std::filesystem::path bare = scratch.path() / "bare root";
  const struct {
    std::vector<std::string> args;
    std::filesystem::path root;
    int status;
    std::string out, err;  // parts of them
  } cases[] = {
      {{"--help"}, bare, 0, "usage: vantrel", ""},
      {{"--version"}, bare, 0, "vantrel 1.", ""},
      {{"--verbose"}, bare, 2, "", "usage: vantrel"},
      {{"C:\\VANTREL\\VANTREL.EXE", "more"}, bare, 2, "", "unexpected arguments"},
      // The library's own message, readable, then what to do; the notifier does not stay.
      {{"C:\\VANTREL\\VANTREL.EXE"}, bare, 5, "", "Необходимо указать"},
      {{"C:\\VANTREL\\VANTREL.EXE"}, bare, 5, "", "not set up for mail: run ulmex-po workstation"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const ProgramRun run = RunNotifier(c.args, c.root);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(cp1251("Необходимо")), std::string::npos) << "code-page bytes: " << run.err;
  }
}

TEST_F(NotifierTest, ASecondNotifierOfTheWorkstationSaysSoAndEnds) {
  fixtures::ChildProcess first({"--gtest_filter=NotifierTest.ChildHoldsTheFirstNotifier"},
                               {{kChildRoot, workstation_->machine_root().string()}, {kRole, "1"}});
  ASSERT_TRUE(first.WaitForLine("ready"));
  const ProgramRun second = RunNotifier({"C:\\VANTREL\\VANTREL.EXE"}, workstation_->machine_root());
  EXPECT_EQ(second.status, 1);
  EXPECT_NE(second.err.find("a notifier of this workstation"), std::string::npos) << second.err;
  EXPECT_NE(second.err.find(workstation_->machine_root().string()), std::string::npos) << second.err;
  first.WriteLine("check");
  EXPECT_TRUE(first.WaitForLine("restored"));
  first.WriteLine("quit");
  EXPECT_EQ(first.Wait(), 0);
}

// One desktop user, two workstations: each has its notifier, and each notifier's second start
// meets its own.
TEST_F(NotifierTest, NotifiersOfTwoWorkstationsRunSideBySide) {
  fixtures::ChildProcess other({"--gtest_filter=NotifierTest.ChildHoldsTheFirstNotifier"}, {{kRole, "1"}});
  ASSERT_TRUE(other.WaitForLine("ready"));
  Start();
  EXPECT_NE(vantrel::Notifier().main_window, 0u);
  other.WriteLine("check");
  EXPECT_TRUE(other.WaitForLine("iconic"));  // nobody brought it forward
  other.WriteLine("quit");
  EXPECT_EQ(other.Wait(), 0);
}

// Another workstation (PETROV) sends with the mail client while this notifier polls.
TEST_F(NotifierTest, LettersFromAnotherWorkstationAreListedAndAlertedOnce) {
  set_clock(nullptr);  // the library's share retries wait for real here
  WriteSettings("messageAlert=1\r\n");
  auto alerts = automation::on(automation::message_box(cp1251("Вы получили новые документы.")), automation::press_enter());
  fixtures::WorkstationSpec petrov_spec;
  petrov_spec.name = "PETROV";
  petrov_spec.password = "PW";
  petrov_spec.local_mail_dir = "C:\\LOCALMAIL";
  const std::string ivanov_root = workstation_->machine_root().string();
  fixtures::Workstation petrov(*workstation_, petrov_spec);
  workstation_->activate();
  Start();
  ASSERT_TRUE(Lines().empty());

  const std::string letter = (petrov.machine_root() / "letter.txt").string();
  std::ofstream(letter) << "Текст письма\n";
  const std::string ulmex = (BinDirectory() / "ulmex").string();
  const std::string root_env = "ULMEX_ROOT=" + petrov.machine_root().string();
  std::vector<pid_t> senders;
  for (int i = 0; i < 3; ++i) {
    const std::string subject = "Письмо " + std::to_string(i);  // the mail client takes UTF-8
    std::vector<std::string> args = {ulmex, "send", "--to", "IVANOV.AAA", "--subject", subject, "--text-file", letter};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_strings = {root_env, "ULMEX_UI=headless"};
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, "ULMEX_ROOT=", 11) != 0) env_strings.push_back(*e);
    std::vector<char*> envp;
    for (auto& e : env_strings) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, ulmex.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
    senders.push_back(pid);
  }
  // Poll while they send, and once more after the last has finished.
  int polls_with_more = 0;
  int16_t last = 0;
  auto poll = [&] {
    vantrel::PollNow();
    if (vantrel::ThePoll().listed > last) ++polls_with_more;
    last = vantrel::ThePoll().listed;
  };
  size_t running = senders.size();
  while (running > 0) {
    poll();
    running = 0;
    for (pid_t& pid : senders) {
      if (pid == 0) continue;
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        pid = 0;
      } else {
        ++running;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  poll();
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 3u);
  // The senders run at once: their letters are listed in the order they reached the post office.
  for (int i = 0; i < 3; ++i) {
    const std::string subject = "Письмо " + std::to_string(i);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const auto& line) { return line.first.find(subject) != std::string::npos; }),
              1)
        << subject;
  }
  EXPECT_EQ(alerts.uses(), polls_with_more);
  // Nothing new: further polls raise nothing.
  std::filesystem::last_write_time(MailBoxHost(), std::filesystem::last_write_time(MailBoxHost()) + std::chrono::seconds(3));
  poll();
  EXPECT_EQ(alerts.uses(), polls_with_more);
  EXPECT_EQ(vantrel::ThePoll().listed, 3);
  setenv("ULMEX_ROOT", ivanov_root.c_str(), 1);
}

}  // namespace
}  // namespace vantrel_test
