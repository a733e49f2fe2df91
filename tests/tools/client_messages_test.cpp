// What ulmex says when the library refuses: the library's message boxes once, in UTF-8, and
// an exit status by the class of the failure.
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

#include "fixtures/held_file.h"
#include "tool_fixture.h"

namespace tool_tests {
namespace {

namespace fs = std::filesystem;

// Drives the client into each class of start-up failure by damaging its settings or the post
// office, then checks the exit status and the printed text.
class ClientMessagesTest : public ToolTest {
 protected:
  void SetUp() override { StandardPostOffice(); }

  // The client's settings file under a workstation's machine root.
  fs::path Ini(const std::string& ws = "ws1") const { return machine(ws) / "c" / "QZWMAIL" / "qzwmail.ini"; }

  // Replaces "Key=..." of the workstation's settings (ASCII values only).
  void SetKey(const std::string& key, const std::string& value) {
    std::ifstream in(Ini(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    in.close();
    // The key matches only at the start of the text or of a line, so setting Name leaves PName
    // alone, and $1 puts back the newline the match consumed. The key is used as a regex as it
    // stands.
    const std::string changed = std::regex_replace(text.str(), std::regex("(^|\n)" + key + "=[^\r\n]*"), "$1" + key + "=" + value);
    // Fails when the key is absent or already holds the value, since nothing then changed.
    ASSERT_NE(changed, text.str());
    fixtures::WriteFile(Ini(), changed);
  }
};

// The library's lines are printed once each, readable, and nothing of the automation's own.
void ExpectReadable(const ToolRun& run, const std::string& library_says) {
  EXPECT_EQ(run.err.find("platform:"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("\xEF\xBF\xBD"), std::string::npos) << run.err;  // U+FFFD: text that did not convert
  // The text must occur, and a search starting just after its first place must not find it again.
  const size_t first = run.err.find(library_says);
  ASSERT_NE(first, std::string::npos) << run.err;
  EXPECT_EQ(run.err.find(library_says, first + 1), std::string::npos) << "said twice:\n" << run.err;
}

TEST_F(ClientMessagesTest, EachRefusalIsPrintedReadablyWithTheStatusOfItsClass) {
  // A third user, with an expiry, gets its own workstation ws3 for the expired-user case.
  PoOk({"user", "add", po().string(), "old", "--password", "pw", "--expires", "20000101"});
  PoOk({"workstation", "--user", "old", "--password", "pw", "--post-office", po().string(), "--local",
        (root() / "local3").string()},
       "ws3");
  // ws1's settings before any damage, copied back after each case.
  const fs::path saved_ini = root() / "saved.ini";
  fs::copy_file(Ini(), saved_ini);
  struct Case {
    const char* what;
    std::function<void()> damage;
    std::string ws;
    int status;
    std::string library_says, advice;
  } cases[] = {
      {"wrong password", [&] { SetKey("PName", "wrong"); }, "ws1", 3, "Неверно указано почтовое имя или пароль",
       "cannot log on"},
      {"unknown user", [&] { SetKey("Name", "NOBODY"); }, "ws1", 3, "Неверно указано почтовое имя или пароль",
       "cannot log on"},
      {"expired user", [] {}, "ws3", 3, "Неверно указано почтовое имя или пароль", "cannot log on"},
      {"damaged registry", [&] { fs::resize_file(po() / "freg.dbf", 40); }, "ws1", 3,
       "Неверно указано почтовое имя или пароль", "freg.dbf"},
      {"post office away", [&] { fs::rename(po(), root() / "po.away"); }, "ws1", 4, "Ненайден файл is99.cnf",
       "cannot be reached"},
      {"damaged is99.cnf", [&] { fixtures::WriteFile(po() / "is99.cnf", "\x01\x02garbage"); }, "ws1", 4, "Ошибка в файле is99.cnf",
       "cannot be reached"},
      {"no settings", [&] { SetKey("LocalMailDir", ""); }, "ws1", 5, "Необходимо указать", "not set up"},
      {"unconfigured machine", [] {}, "nowhere", 5, "Необходимо указать", "ulmex-po workstation"},
  };
  const fs::path saved_po = root() / "saved-po";
  // Taken after ws3 was set up, so every restore keeps user old.
  fs::copy(po(), saved_po, fs::copy_options::recursive);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cases whose damage does nothing rely on ws3's expired user or on a machine that no
    // workstation command set up.
    c.damage();
    const ToolRun run = Client({"list"}, c.ws);
    EXPECT_EQ(run.status, c.status) << run.err;
    // Every refusal carries the library's initialization message; the advice checked next tells
    // the classes apart, with statuses 3, 4 and 5 as the help lists them.
    ExpectReadable(run, "ulmex: Ошибка инициализации программы: " + c.library_says);
    EXPECT_NE(run.err.find(c.advice), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    // Back to a working workstation for the next case.
    fs::remove_all(po());
    fs::remove_all(root() / "po.away");
    fs::copy(saved_po, po(), fs::copy_options::recursive);
    fs::copy_file(saved_ini, Ini(), fs::copy_options::overwrite_existing);
    ASSERT_EQ(Client({"list"}).status, 0);
  }
}

TEST_F(ClientMessagesTest, AUserLoggedOnElsewhereCannotLogOn) {
  fixtures::WriteFile(mail() / "IVANOV.LOC", "");
  // Holding IVANOV.LOC open with reading and writing denied to others stands for a session on
  // another workstation; the hold lasts while elsewhere is in scope.
  const fixtures::HeldFile elsewhere(mail() / "IVANOV.LOC", "r+b", SH_DENYRW);
  ASSERT_TRUE(elsewhere.held());
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"list"}, {"delete", "--entry", "0"}, {"receive", "--all", "--into", (root() / "in").string()}}) {
    const ToolRun run = Client(args);
    // list, delete and receive must each be refused at log-on with status 3.
    EXPECT_EQ(run.status, 3) << testing::PrintToString(args) << run.err;
    EXPECT_NE(run.err.find("another workstation"), std::string::npos) << run.err;
  }
}

TEST_F(ClientMessagesTest, HelpListsEveryCommandAndTheExitStatuses) {
  const ToolRun help = Client({"--help"});
  ASSERT_EQ(help.status, 0);
  // Each command, the --pending option and the exit-status lines are looked for in the help text
  // by plain substring search.
  for (const char* command : {"whoami", "list", "show", "send", "--pending", "receive", "delete", "group", "resolve",
                              "address", "pick", "Exit status", "3  cannot log on", "4  the post office", "5  the workstation"})
    EXPECT_NE(help.out.find(command), std::string::npos) << command;
}

}  // namespace
}  // namespace tool_tests
