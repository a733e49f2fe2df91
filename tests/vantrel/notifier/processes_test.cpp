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
#include "tests/vantrel/notifier_fixture.h"

extern char** environ;

namespace vantrel_test {
namespace {

using namespace platform;

constexpr const char* kRole = "VANTREL_CHILD";

std::filesystem::path BinDirectory() { return std::filesystem::read_symlink("/proc/self/exe").parent_path(); }

// The first notifier, in a process of its own; minimised until the parent asks.
TEST_F(NotifierTest, ChildHoldsTheFirstNotifier) {
  if (!fixtures::ChildRole(kRole)) GTEST_SKIP() << "runs as a program of SingleInstance";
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
                               {{"ULMEX_ROOT", workstation_->machine_root().string()}, {kRole, "1"}});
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
