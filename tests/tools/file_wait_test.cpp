// ulmex says what it waits for while another workstation holds a post-office file, on a
// terminal only.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "fixtures/held_file.h"
#include "fixtures/tool_spawn.h"
#include "tool_fixture.h"

namespace tool_tests {
namespace {

class FileWaitTest : public ToolTest {
 protected:
  void SetUp() override { StandardPostOffice(); }
};

TEST_F(FileWaitTest, AHeldMailBoxIsNamedWhileTheSendWaitsForIt) {
  fixtures::TempDir capture;
  std::optional<fixtures::HeldFile> elsewhere;
  elsewhere.emplace(mail() / "MAIL.BOX", "rb", SH_DENYRW);
  ASSERT_TRUE(elsewhere->held());
  // Standard error is a file here: one program is told to say it anyway, the other is not.
  std::vector<pid_t> senders;
  for (const char* say : {"1", ""}) {
    if (*say) setenv("ULMEX_SHOW_WAITS", say, 1); else unsetenv("ULMEX_SHOW_WAITS");
    const std::string n = *say ? "said" : "quiet";
    const auto tool = fixtures::SpawnTool("ulmex", {"send", "--to", "IVANOV.AAA", "--subject", n, "--text", "x"},
                                          machine("ws2"), capture.path() / (n + ".out"), capture.path() / (n + ".err"));
    ASSERT_GT(tool.pid, 0);
    senders.push_back(tool.pid);
  }
  unsetenv("ULMEX_SHOW_WAITS");
  sleep(3);  // the other workstation's hold outlasts two retries
  elsewhere.reset();
  for (pid_t pid : senders) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << WEXITSTATUS(status);
  }
  const std::string said = fixtures::ReadCapturedOutput(capture.path() / "said.err");
  EXPECT_NE(said.find("ulmex: MAIL.BOX is in use by another workstation, try 2 of 10"), std::string::npos) << said;
  EXPECT_NE(said.find("MAIL.BOX is in use by another workstation, try 3 of 10"), std::string::npos) << said;
  EXPECT_NE(said.find(", done\n"), std::string::npos) << said;
  EXPECT_EQ(fixtures::ReadCapturedOutput(capture.path() / "quiet.err"), "");
  EXPECT_EQ(fixtures::ReadCapturedOutput(capture.path() / "said.out"), "IVANOV.AAA: delivered into the box\n");
}

}  // namespace
}  // namespace tool_tests
