// All programs of one workstation (one machine root) share its one log-on, while another
// workstation under the same user name stays refused. Every program is a process here: the
// test program started again as a child, driven one command at a time.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "fixtures/child_process.h"
#include "fixtures/ivanov_workstation.h"
#include "fixtures/post_office.h"
#include "platform/dos_paths.h"
#include "platform/window.h"
#include "ulmex/ulmex.h"

namespace {

using namespace platform;

constexpr const char* kRole = "ULMEX_WORKSTATION_PROGRAM";
constexpr const char* kReply = "reply: ";

WPARAM g_connect_wparam = 0;

LRESULT ProgramProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == EMLM_CONNECT) g_connect_wparam = wparam;
  return DefWindowProc(hwnd, message, wparam, lparam);
}

// A client program: "logon" answers "ok <wParam of EMLM_CONNECT>" or "refused"; "logoff"
// answers "ok" or "error"; "hammer <ms>" logs on (and at once off) again and again for that
// long and answers how often it got in; "quit" ends it.
TEST(WorkstationProgram, Run) {
  if (!fixtures::ChildRole(kRole)) GTEST_SKIP() << "runs as a program of WorkstationLogOn";
  reset_drive_map();
  WNDCLASS wc{};
  wc.lpfnWndProc = ProgramProc;
  wc.lpszClassName = "WorkstationProgram";
  RegisterClass(&wc);
  const HWND window = CreateWindow("WorkstationProgram", "", 0, 0, 0, 10, 10, 0, 0, 0, nullptr);
  const uint16_t session = EMLGlobalStart(window, nullptr, 1, nullptr);
  fixtures::TellParent(std::string(kReply) + (session ? "ready" : "failed"));
  for (std::string command; (command = fixtures::WaitForParent()) != "quit" && !command.empty();) {
    std::string answer;
    if (command == "logon") {
      g_connect_wparam = 0;
      answer = EMLConnect(session, 1) == 0 ? "ok " + std::to_string(g_connect_wparam) : "refused";
    } else if (command == "logoff") {
      answer = EMLDisconnect(session) == 0 ? "ok" : "error";
    } else if (command.rfind("hammer ", 0) == 0) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::stoi(command.substr(7)));
      int attempts = 0, entered = 0;
      while (std::chrono::steady_clock::now() < until) {
        ++attempts;
        if (EMLConnect(session, 1) == 0) {
          ++entered;
          EMLDisconnect(session);
        }
      }
      answer = std::to_string(entered) + " of " + std::to_string(attempts);
    }
    fixtures::TellParent(kReply + answer);
  }
}

class Program {
 public:
  explicit Program(const fixtures::Workstation& ws)
      : process_({"--gtest_filter=WorkstationProgram.Run"},
                 {{"ULMEX_ROOT", ws.machine_root().string()}, {kRole, "1"}}) {
    EXPECT_EQ(Reply(), "ready");
  }
  ~Program() {
    if (!killed_) process_.WriteLine("quit");
  }
  std::string Ask(const std::string& command) {
    process_.WriteLine(command);
    return Reply();
  }
  void Send(const std::string& command) { process_.WriteLine(command); }
  std::string Reply() {
    for (std::string line = process_.ReadLine();; line = process_.ReadLine()) {
      if (line.empty()) return "(ended)";
      if (line.rfind(kReply, 0) == 0) return line.substr(std::strlen(kReply));
    }
  }
  void Kill() {
    process_.Kill();
    killed_ = true;
  }

 private:
  fixtures::ChildProcess process_;
  bool killed_ = false;
};

class WorkstationLogOn : public ::testing::Test {
 protected:
  std::filesystem::path Presence() const { return ws1_.post_office().mail_dir_host() / "IVANOV.LOC"; }

  fixtures::Workstation ws1_{fixtures::IvanovWorkstation()};
  fixtures::Workstation ws2_{ws1_, fixtures::IvanovWorkstation()};
};

TEST_F(WorkstationLogOn, ProgramsShareTheLogOnAndLogOffInEitherOrder) {
  for (const bool first_leaves_first : {true, false}) {
    SCOPED_TRACE(first_leaves_first ? "the first program logs off first" : "the second program logs off first");
    Program a(ws1_), b(ws1_), other(ws2_);
    ASSERT_EQ(a.Ask("logon"), "ok 1");
    const std::string line = fixtures::ReadFile(Presence());
    EXPECT_EQ(other.Ask("logon"), "refused");
    EXPECT_EQ(b.Ask("logon"), "ok 1");  // joins: the presence file is not made again
    EXPECT_EQ(fixtures::ReadFile(Presence()), line);
    EXPECT_EQ(other.Ask("logon"), "refused");

    Program& leaves_first = first_leaves_first ? a : b;
    Program& leaves_last = first_leaves_first ? b : a;
    EXPECT_EQ(leaves_first.Ask("logoff"), "ok");
    EXPECT_TRUE(std::filesystem::exists(Presence()));
    EXPECT_EQ(other.Ask("logon"), "refused");
    EXPECT_EQ(leaves_first.Ask("logon"), "ok 1");  // and back again
    EXPECT_EQ(leaves_first.Ask("logoff"), "ok");
    EXPECT_EQ(leaves_last.Ask("logoff"), "ok");
    EXPECT_FALSE(std::filesystem::exists(Presence()));

    // Now the other workstation has the name, and ours is refused.
    EXPECT_EQ(other.Ask("logon"), "ok 1");
    EXPECT_EQ(a.Ask("logon"), "refused");
    EXPECT_EQ(other.Ask("logoff"), "ok");
    EXPECT_FALSE(std::filesystem::exists(Presence()));
  }
}

TEST_F(WorkstationLogOn, AProgramKilledWithSigkillLeavesTheOthersFree) {
  Program a(ws1_), b(ws1_), other(ws2_);
  ASSERT_EQ(a.Ask("logon"), "ok 1");
  ASSERT_EQ(b.Ask("logon"), "ok 1");
  a.Kill();  // the program that made the presence file
  EXPECT_EQ(other.Ask("logon"), "refused");
  Program c(ws1_);
  EXPECT_EQ(c.Ask("logon"), "ok 1");
  EXPECT_EQ(b.Ask("logoff"), "ok");
  EXPECT_EQ(other.Ask("logon"), "refused");
  c.Kill();  // the last one dies: its presence file is left, held by nobody
  EXPECT_TRUE(std::filesystem::exists(Presence()));
  EXPECT_EQ(other.Ask("logon"), "ok 1");
  EXPECT_EQ(b.Ask("logon"), "refused");
  EXPECT_EQ(other.Ask("logoff"), "ok");
}

// While the programs of one workstation hand the log-on over to each other, another
// workstation that tries without pause never gets in.
TEST_F(WorkstationLogOn, AHandOverOpensNoGapForAnotherWorkstation) {
  Program a(ws1_), b(ws1_), other(ws2_);
  ASSERT_EQ(a.Ask("logon"), "ok 1");
  other.Send("hammer 1500");
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  int handovers = 0;
  for (Program *holder = &a, *next = &b; std::chrono::steady_clock::now() < until; std::swap(holder, next)) {
    ASSERT_EQ(next->Ask("logon"), "ok 1");
    ASSERT_EQ(holder->Ask("logoff"), "ok");
    ++handovers;
  }
  const std::string hammered = other.Reply();
  ASSERT_EQ(hammered.substr(0, 5), "0 of ") << hammered << " after " << handovers << " hand-overs";
  EXPECT_GT(std::stoi(hammered.substr(5)), 10) << "the other workstation hardly tried";
  EXPECT_GT(handovers, 10);
  std::cout << "hand-overs: " << handovers << ", the other workstation's attempts: " << hammered << "\n";
}

// Programs of two workstations that log on at the same moment: one workstation gets the
// name, all of its programs share it, every program of the other is refused.
TEST_F(WorkstationLogOn, ProgramsOfTwoWorkstationsAtOnce) {
  for (int round = 0; round < 3; ++round) {
    std::vector<std::unique_ptr<Program>> ours, theirs;
    for (int i = 0; i < 4; ++i) {
      ours.push_back(std::make_unique<Program>(ws1_));
      theirs.push_back(std::make_unique<Program>(ws2_));
    }
    for (int i = 0; i < 4; ++i) {
      ours[i]->Send("logon");
      theirs[i]->Send("logon");
    }
    int ours_in = 0, theirs_in = 0;
    for (int i = 0; i < 4; ++i) {
      ours_in += ours[i]->Reply() == "ok 1";
      theirs_in += theirs[i]->Reply() == "ok 1";
    }
    EXPECT_TRUE((ours_in == 4 && theirs_in == 0) || (ours_in == 0 && theirs_in == 4))
        << "round " << round << ": " << ours_in << " of ours and " << theirs_in << " of theirs logged on";
    for (auto* side : {&ours, &theirs})
      for (auto& p : *side) p->Ask("logoff");
    EXPECT_FALSE(std::filesystem::exists(Presence()));
  }
}

}  // namespace
