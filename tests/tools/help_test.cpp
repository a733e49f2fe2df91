// Help and version of both tools: only a bare -h or --help asks for help, and then the usage
// of the command it stands after is printed and nothing is done.
#include <regex>

#include "tool_fixture.h"

namespace tool_tests {
namespace {

namespace fs = std::filesystem;

TEST_F(ToolTest, HelpIsTheUsageOfTheCommandAndDoesNothing) {
  struct Case {
    const char* program;
    std::vector<std::string> args;
    const char* first_line;  // what the usage printed begins with
  };
  const std::string dir = po().string();
  const std::vector<Case> cases = {
      {"ulmex-po", {"--help"}, "usage: ulmex-po COMMAND"},
      {"ulmex-po", {"-h"}, "usage: ulmex-po COMMAND"},
      {"ulmex-po", {"init", dir, "--node", "AAA", "--help"}, "usage: ulmex-po init DIR"},
      {"ulmex-po", {"user", "--help"}, "usage: ulmex-po user add"},
      {"ulmex-po", {"user", "add", "--help"}, "usage: ulmex-po user add DIR NAME"},
      {"ulmex-po", {"user", "add", dir, "x", "--bogus", "-h"}, "usage: ulmex-po user add DIR NAME"},
      {"ulmex-po", {"user", "remove", "-h"}, "usage: ulmex-po user remove"},
      {"ulmex-po", {"user", "list", dir, "--help"}, "usage: ulmex-po user list"},
      {"ulmex-po", {"workstation", "--help"}, "usage: ulmex-po workstation"},
      {"ulmex-po", {"check", "-h"}, "usage: ulmex-po check"},
      {"ulmex-po", {"passwd", dir, "ivanov", "--help"}, "usage: ulmex-po passwd DIR NAME"},
      {"ulmex-po", {"compact", dir, "--help"}, "usage: ulmex-po compact DIR"},
      {"ulmex", {"--help"}, "usage: ulmex COMMAND"},
      {"ulmex", {"send", "--to", "X.AAA", "--help"}, "usage: ulmex send"},
      {"ulmex", {"list", "-h"}, "usage: ulmex list"},
      {"ulmex", {"show", "1", "--help"}, "usage: ulmex show"},
  };
  for (const Case& c : cases) {
    const ToolRun run = RunTool(c.program, c.args, machine());
    EXPECT_EQ(run.status, 0) << c.program << testing::PrintToString(c.args) << run.err;
    EXPECT_EQ(run.out.rfind(c.first_line, 0), 0u) << c.program << testing::PrintToString(c.args) << run.out;
  }
  EXPECT_FALSE(fs::exists(po()));  // init --help made nothing

  for (const char* program : {"ulmex", "ulmex-po"}) {
    const ToolRun run = RunTool(program, {"--version"}, machine());
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(std::regex_match(run.out, std::regex(std::string(program) + " [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << run.out;
  }
}

TEST_F(ToolTest, AHelpFlagGivenAsAValueIsTheValue) {
  StandardPostOffice();
  // "-h" as a subject and as a password: the letter goes, the user is added.
  const ToolRun sent = Client({"send", "--to", "PETROV.AAA", "--subject", "-h", "--text", "hi"});
  ASSERT_EQ(sent.status, 0) << sent.out << sent.err;
  const ToolRun listed = Client({"list"}, "ws2");
  EXPECT_NE(listed.out.find("-h"), std::string::npos) << listed.out;
  PoOk({"user", "add", po().string(), "sidorov", "--password", "--help"});
  PoOk({"workstation", "--user", "sidorov", "--password", "--help", "--post-office", po().string(), "--local",
        (root() / "local3").string()},
       "ws3");
  EXPECT_EQ(Client({"whoami"}, "ws3").out, "SIDOROV.AAA\n");
}

}  // namespace
}  // namespace tool_tests
