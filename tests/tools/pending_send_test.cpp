// Letters kept in the local box while the log-on is refused, sent later by ulmex send
// --pending, also by two programs of the workstation at once.
#include <sys/wait.h>

#include "fixtures/held_file.h"
#include "fixtures/tool_spawn.h"
#include "tool_fixture.h"
#include <nlohmann/json.hpp>

namespace tool_tests {
namespace {

namespace fs = std::filesystem;

constexpr const char* kKept = "kept in the local box; send it later with `ulmex send --pending`";

class PendingSendTest : public ToolTest {
 protected:
  void SetUp() override { StandardPostOffice(); }

  // Letters from PETROV (ws2) while another workstation holds PETROV's presence.
  void KeepLetters(const std::vector<std::string>& subjects) {
    fixtures::WriteFile(mail() / "PETROV.LOC", "");
    const fixtures::HeldFile elsewhere(mail() / "PETROV.LOC", "r+b", SH_DENYRW);
    ASSERT_TRUE(elsewhere.held());
    for (const std::string& subject : subjects) {
      const ToolRun kept = Client({"send", "--to", "IVANOV.AAA", "--subject", subject, "--text", "x", "--json"}, "ws2");
      EXPECT_EQ(kept.status, 3) << kept.err;
      EXPECT_NE(kept.err.find(kKept), std::string::npos) << kept.err;
      const nlohmann::json outcome = nlohmann::json::parse(kept.out);
      EXPECT_EQ(outcome["result"], "kept");
      EXPECT_EQ(outcome["envelope"]["subject"], subject);
      EXPECT_EQ(outcome["envelope"]["status_name"], "waiting");
    }
    const ToolRun refused = Client({"send", "--pending"}, "ws2");
    EXPECT_EQ(refused.status, 3);
    EXPECT_NE(refused.err.find(std::to_string(subjects.size()) + " letter"), std::string::npos) << refused.err;
  }

  // Subjects of IVANOV's incoming box, and the local copies' statuses of PETROV.
  std::multiset<std::string> Arrived() {
    std::multiset<std::string> subjects;
    for (const auto& e : nlohmann::json::parse(Client({"list", "--json"}).out)) subjects.insert(e["subject"]);
    return subjects;
  }
  std::multiset<std::string> LocalStatuses() {
    std::multiset<std::string> names;
    for (const auto& e : nlohmann::json::parse(Client({"list", "--box", "local-out", "--json"}, "ws2").out))
      names.insert(e["status_name"]);
    return names;
  }
};

TEST_F(PendingSendTest, KeptLettersGoWithPendingOnceTheLogOnIsBack) {
  KeepLetters({"первое", "second letter"});
  EXPECT_TRUE(Arrived().empty());
  EXPECT_EQ(LocalStatuses(), (std::multiset<std::string>{"waiting", "waiting"}));

  const ToolRun pending = Client({"send", "--pending", "--json"}, "ws2");
  ASSERT_EQ(pending.status, 0) << pending.err;
  const nlohmann::json outcomes = nlohmann::json::parse(pending.out);
  ASSERT_EQ(outcomes.size(), 2u);
  EXPECT_EQ(outcomes[0]["result"], "sent");
  EXPECT_EQ(outcomes[0]["envelope"]["subject"], "первое");  // oldest first
  EXPECT_EQ(outcomes[0]["envelope"]["status"], 11);
  EXPECT_EQ(outcomes[0]["envelope"]["status_name"], "pending");
  EXPECT_EQ(outcomes[0]["envelope"]["recipients"][0]["state_name"], "delivered");
  EXPECT_EQ(Arrived(), (std::multiset<std::string>{"первое", "second letter"}));
  EXPECT_TRUE(LocalStatuses().empty());  // delivered: their copies left the local box

  // Nothing waits any more: nothing goes twice.
  const ToolRun again = Client({"send", "--pending"}, "ws2");
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out, "no letters wait in the local box\n");
  EXPECT_EQ(Arrived().size(), 2u);
  EXPECT_EQ(Client({"send", "--pending", "--json"}, "ws2").out, "[]\n");
}

TEST_F(PendingSendTest, TwoProgramsSendingThePendingLettersAtOnceSendEachOnce) {
  const std::vector<std::string> subjects = {"a", "b", "c", "d", "e", "f"};
  KeepLetters(subjects);
  // Both list the same waiting letters and race for each of them.
  fixtures::TempDir capture;
  std::vector<pid_t> programs;
  for (int i = 0; i < 2; ++i) {
    const auto tool = fixtures::SpawnTool("ulmex", {"send", "--pending"}, machine("ws2"),
                                          capture.path() / ("out" + std::to_string(i)),
                                          capture.path() / ("err" + std::to_string(i)));
    ASSERT_GT(tool.pid, 0);
    programs.push_back(tool.pid);
  }
  for (size_t i = 0; i < programs.size(); ++i) {
    int status = 0;
    ASSERT_EQ(waitpid(programs[i], &status, 0), programs[i]);
    const std::string err = fixtures::ReadCapturedOutput(capture.path() / ("err" + std::to_string(i)));
    // A letter the other program was sending at that moment is not this one's to report sent.
    EXPECT_TRUE(WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 1)) << err;
    if (WEXITSTATUS(status) == 1) {
      EXPECT_NE(err.find("it waits in the local box"), std::string::npos) << err;
    }
  }
  // Each letter arrived once; whatever one program left, the next --pending sends.
  EXPECT_EQ(Client({"send", "--pending"}, "ws2").status, 0);
  EXPECT_EQ(Arrived(), std::multiset<std::string>(subjects.begin(), subjects.end()));
  EXPECT_TRUE(LocalStatuses().empty());  // every copy dropped once, by whichever program sent it
}

TEST_F(PendingSendTest, PendingTakesNoLetter) {
  for (const auto& args : std::vector<std::vector<std::string>>{{"send", "--pending", "--to", "IVANOV.AAA"},
                                                                {"send", "--pending", "--subject", "s"},
                                                                {"send", "--pending", "file.txt"}}) {
    const ToolRun run = Client(args, "ws2");
    EXPECT_EQ(run.status, 2) << testing::PrintToString(args);
    EXPECT_NE(run.err.find("--pending"), std::string::npos);
  }
}

}  // namespace
}  // namespace tool_tests
