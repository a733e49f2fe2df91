// Passwords of ulmex-po user add and workstation: from standard input or a terminal without
// echo when --password is not given, kept as a checksum unless asked for in clear text, and
// accepted by the library's log-on either way.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "fixtures/held_file.h"
#include "tool_fixture.h"
#include "tool_launch.h"

namespace tool_tests {
namespace {

namespace fs = std::filesystem;

class PasswordTest : public ToolTest {
 protected:
  void SetUp() override { PoOk({"init", po().string(), "--node", "AAA"}); }

  ToolRun PoWithInput(const std::vector<std::string>& args, const std::string& input, const std::string& ws = "ws1") {
    return RunLaunch("ulmex-po", {.args = args, .machine_root = machine(ws), .stdin_text = input});
  }
};

TEST_F(PasswordTest, AUserAddedEitherWayLogsOnWithThePasswordFromStandardInput) {
  struct Case {
    const char* user;
    std::vector<std::string> options;
    const char* input;       // what standard input holds
    bool clear_in_registry;  // the password's capitals stand in freg.dbf
  };
  const std::vector<Case> cases = {
      {"ivanov", {}, "secret\n", false},
      {"petrov", {"--clear-password"}, "tulip\r\n", true},
      {"sidorov", {"--checksum"}, "rose", false},  // no line end at the end of the input
  };
  int ws = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user);
    std::vector<std::string> add = {"user", "add", po().string(), c.user};
    add.insert(add.end(), c.options.begin(), c.options.end());
    const ToolRun added = PoWithInput(add, c.input);
    ASSERT_EQ(added.status, 0) << added.err;
    EXPECT_NE(added.out.find(c.clear_in_registry ? "in clear text" : "as a checksum"), std::string::npos) << added.out;
    std::string password = c.input;
    password = password.substr(0, password.find_first_of("\r\n"));
    std::string upper = password;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(fixtures::ReadFile(po() / "freg.dbf").find(upper) != std::string::npos, c.clear_in_registry);

    const std::string machine_name = "ws" + std::to_string(++ws);
    const ToolRun configured =
        PoWithInput({"workstation", "--user", c.user, "--post-office", po().string(), "--local",
                     (root() / ("local" + std::to_string(ws))).string()},
                    c.input, machine_name);
    ASSERT_EQ(configured.status, 0) << configured.err;
    EXPECT_EQ(configured.out.find(password), std::string::npos);
    const ToolRun who = Client({"whoami"}, machine_name);
    EXPECT_EQ(who.status, 0) << who.err;
    std::string name = c.user;
    for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(who.out, name + ".AAA\n");
  }
  // A wrong password on standard input is refused like one on the command line.
  const ToolRun wrong = PoWithInput(
      {"workstation", "--user", "ivanov", "--post-office", po().string(), "--local", (root() / "local9").string()},
      "wrong\n", "ws9");
  EXPECT_EQ(wrong.status, 1);
  EXPECT_NE(wrong.err.find("does not match"), std::string::npos) << wrong.err;
  // An empty line is no password.
  EXPECT_EQ(PoWithInput({"user", "add", po().string(), "kozlov"}, "\n").status, 1);
}

// A terminal of the test's own: the tool prompts on standard error and switches the echo off
// before the password is typed; the two typed passwords must agree.
class Terminal {
 public:
  Terminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    slave_ = ::open(ptsname(master_), O_RDWR | O_NOCTTY);
  }
  ~Terminal() {
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
  }
  bool ok() const { return slave_ >= 0; }
  int slave() const { return slave_; }
  bool Echoes() const {
    termios settings{};
    return tcgetattr(slave_, &settings) == 0 && (settings.c_lflag & ECHO) != 0;
  }
  void Type(const std::string& text) { ASSERT_EQ(::write(master_, text.data(), text.size()), static_cast<ssize_t>(text.size())); }
  // What the terminal shows (its echo), as far as it has come.
  std::string Shown() {
    std::string shown;
    char buffer[256];
    pollfd ready{master_, POLLIN, 0};
    while (poll(&ready, 1, 50) > 0) {
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      shown.append(buffer, static_cast<size_t>(n));
    }
    return shown;
  }

 private:
  int master_ = -1, slave_ = -1;
};

// Waits until the tool's standard error holds the text (the prompt).
bool WaitForPrompt(const StartedTool& tool, const std::string& text) {
  for (int i = 0; i < 500; ++i) {
    if (tool.ErrSoFar().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// passwd takes the new password from the same sources as user add; the old one stops
// working, the new one logs on.
TEST_F(PasswordTest, PasswdChangesAUsersPassword) {
  PoOk({"user", "add", po().string(), "ivanov", "--password", "old"});
  const auto workstation = [&](const std::string& password) {
    return Po({"workstation", "--user", "ivanov", "--password", password, "--post-office", po().string(), "--local",
               (root() / "local").string()});
  };
  ASSERT_EQ(workstation("old").status, 0);

  const ToolRun changed = PoWithInput({"passwd", po().string(), "IVANOV", "--clear-password"}, "tulip\n");
  ASSERT_EQ(changed.status, 0) << changed.err;
  EXPECT_NE(changed.out.find("password of IVANOV.AAA changed, kept in clear text"), std::string::npos) << changed.out;
  EXPECT_NE(fixtures::ReadFile(po() / "freg.dbf").find("TULIP"), std::string::npos);
  EXPECT_EQ(workstation("old").status, 1);
  ASSERT_EQ(workstation("tulip").status, 0);
  EXPECT_EQ(Client({"list"}).status, 0);

  ASSERT_EQ(PoWithInput({"passwd", po().string(), "ivanov"}, "rose").status, 0);
  EXPECT_EQ(fixtures::ReadFile(po() / "freg.dbf").find("TULIP"), std::string::npos);
  EXPECT_EQ(workstation("rose").status, 0);

  const ToolRun unknown = PoWithInput({"passwd", po().string(), "nobody"}, "x\n");
  EXPECT_EQ(unknown.status, 1);
  EXPECT_NE(unknown.err.find("no user NOBODY"), std::string::npos) << unknown.err;
  const ToolRun bad = PoWithInput({"passwd", po().string(), "ivanov"}, "has blank\n");
  EXPECT_EQ(bad.status, 2);  // a malformed value, as for user add
  EXPECT_EQ(workstation("rose").status, 0);
}

TEST_F(PasswordTest, OnATerminalThePasswordIsAskedForTwiceWithoutEcho) {
  for (const bool same : {true, false}) {
    SCOPED_TRACE(same ? "the same twice" : "two different");
    Terminal terminal;
    ASSERT_TRUE(terminal.ok());
    const std::string user = same ? "ivanov" : "petrov";
    StartedTool tool("ulmex-po", {.args = {"user", "add", po().string(), user}, .machine_root = machine(),
                                  .stdin_fd = terminal.slave()});
    ASSERT_TRUE(WaitForPrompt(tool, "password of "));
    // The prompt is written before the echo goes off; wait for that too.
    for (int i = 0; i < 500 && terminal.Echoes(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(terminal.Echoes());
    terminal.Type("Secret7\n");
    ASSERT_TRUE(WaitForPrompt(tool, "the same again: "));
    terminal.Type(same ? "Secret7\n" : "Secret8\n");
    const ToolRun run = tool.Finish();
    EXPECT_EQ(run.status, same ? 0 : 1) << run.err;
    if (!same) {
      EXPECT_NE(run.err.find("differ"), std::string::npos) << run.err;
    }
    EXPECT_EQ(terminal.Shown().find("Secret"), std::string::npos);
    EXPECT_TRUE(terminal.Echoes());  // given back as it was
  }
  const ToolRun list = Po({"user", "list", po().string()});
  EXPECT_NE(list.out.find("IVANOV"), std::string::npos) << list.out;
  EXPECT_EQ(list.out.find("PETROV"), std::string::npos) << list.out;
}

TEST_F(PasswordTest, AdminsAddingUsersAtOnceLoseNoneAndAddNoNameTwice) {
  // Eight admins at once, two of them adding the same name, while a workstation reads
  // freg.dbf: they all read it meanwhile, and then write one after the other.
  const std::vector<std::string> names = {"u1", "u2", "u3", "u4", "u5", "u6", "u7", "u7"};
  std::vector<std::unique_ptr<StartedTool>> tools;
  {
    const fixtures::HeldFile reader(po() / "freg.dbf", "rb", SH_DENYWR);
    ASSERT_TRUE(reader.held());
    for (const std::string& name : names)
      tools.push_back(std::make_unique<StartedTool>(
          "ulmex-po", Launch{.args = {"user", "add", po().string(), name, "--password", "pw"}, .machine_root = machine()}));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  int succeeded = 0;
  for (auto& tool : tools) {
    const ToolRun run = tool->Finish();
    if (run.status == 0) {
      ++succeeded;
    } else {
      EXPECT_NE(run.err.find("exists already"), std::string::npos) << run.err;
    }
  }
  EXPECT_EQ(succeeded, 7);
  const ToolRun list = Po({"user", "list", po().string(), "--json"});
  ASSERT_EQ(list.status, 0) << list.err;
  const nlohmann::json users = nlohmann::json::parse(list.out)["users"];
  std::multiset<std::string> listed;
  for (const auto& user : users) listed.insert(user["name"].get<std::string>());
  EXPECT_EQ(listed, (std::multiset<std::string>{"U1", "U2", "U3", "U4", "U5", "U6", "U7"}));
  EXPECT_EQ(Po({"check", po().string()}).status, 0);
}

}  // namespace
}  // namespace tool_tests
