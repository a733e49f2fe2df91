// ulmex-po init, user and workstation, end to end through the programs and then through
// the library, which must accept what the tool wrote.
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "fixtures/post_office.h"
#include "tool_fixture.h"
#include "formats/is99_cnf.h"

namespace tool_tests {
namespace {

namespace fs = std::filesystem;

// init with two connected nodes and one remote node reached through DDD. The empty files checked
// are the mail box, the broadcast box and one box per connected node.
TEST_F(ToolTest, InitLaysOutThePostOfficeTheLibraryReads) {
  PoOk({"init", po().string(), "--node", "aaa", "--connect", "BBB", "--connect", "DDD", "--remote", "CCC:DDD"});
  for (const char* file : {"MAIL.BOX", "VSEM.BOX", "BBB.BOX", "DDD.BOX"}) EXPECT_EQ(fs::file_size(mail() / file), 0u) << file;
  EXPECT_TRUE(fs::is_directory(mail() / "MAILFIL"));
  EXPECT_EQ(fixtures::ReadFile(mail() / "date.rec"), std::string(6, '\0'));
  EXPECT_EQ(fixtures::ReadFile(mail() / "FILES.REC"), std::string(4, '\0'));

  const std::string cnf = fixtures::ReadFile(po() / "is99.cnf");
  EXPECT_NE(cnf.find("\r\n"), std::string::npos);  // a DOS text file
  std::string text;
  // Carriage returns are dropped before parsing, so ParseIs99Cnf sees only newline line ends.
  for (char c : cnf)
    if (c != '\r') text += c;
  const ulmex::Is99Config config = ulmex::ParseIs99Cnf(text, 'F');
  EXPECT_EQ(config.node_id, "AAA");
  EXPECT_EQ(config.connected, (std::vector<std::string>{"BBB", "DDD"}));
  ASSERT_EQ(config.remote.size(), 1u);
  EXPECT_EQ(config.remote[0].node, "CCC");
  EXPECT_EQ(config.remote[0].gateway, 1);
  // MAILDIR names the MAIL directory through the drive the tool mapped: the post office itself.
  const std::string drives = fixtures::ReadFile(machine() / "drives.ini");
  // mail_dir is one drive letter followed by :\MAIL. That letter must appear in drives.ini mapped
  // to the post office directory, with a DOS line end.
  ASSERT_EQ(config.mail_dir.substr(1), ":\\MAIL");
  EXPECT_NE(drives.find(std::string(1, config.mail_dir[0]) + "=" + po().string() + "\r\n"), std::string::npos) << drives;

  // A second init never overwrites a post office.
  EXPECT_EQ(Po({"init", po().string(), "--node", "XYZ"}).status, 1);
  // The refused second init leaves is99.cnf byte for byte as the first one wrote it.
  EXPECT_EQ(fixtures::ReadFile(po() / "is99.cnf"), cnf);
}

// Status 2 marks a malformed command line, and 1 a well-formed one whose values fail. Every case
// must also write something to stderr.
TEST_F(ToolTest, BadCommandLinesAreUsageErrorsAndBadValuesFailPlainly) {
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  const std::string dir = po().string();
  const std::vector<Case> cases = {
      {{}, 2},
      {{"frobnicate"}, 2},
      {{"init", dir}, 2},                                   // --node missing
      {{"init", dir, "--node", "AAA", "--bogus"}, 2},
      {{"init", dir, "--node", "AAA", "--remote", "CCC"}, 2},
      {{"init", dir, "--node", "AB"}, 2},                   // a node has 3 characters
      {{"init", dir, "--node", "AAA", "--remote", "CCC:BBB"}, 1},  // gateway not connected
      // Paths too long for DOS (a new drive would be the directory itself, F:\MAIL: this one lies on C:).
      {{"init", (machine() / "c" / std::string(60, 'p')).string(), "--node", "AAA"}, 1},
      {{"user", "list", (root() / "nothing").string()}, 1},
      {{"check", (root() / "nothing").string()}, 1},
  };
  for (const Case& c : cases) {
    const ToolRun run = Po(c.args);
    EXPECT_EQ(run.status, c.status) << testing::PrintToString(c.args) << run.err;
    EXPECT_FALSE(run.err.empty());
  }
  // No case, not even those with a valid node, got far enough to write is99.cnf.
  EXPECT_FALSE(fs::exists(po() / "is99.cnf"));
  EXPECT_EQ(Po({"--help"}).status, 0);
}

TEST_F(ToolTest, UsersAreAddedListedAndRemoved) {
  PoOk({"init", po().string(), "--node", "AAA", "--connect", "BBB"});
  // ivanov gets an expiry date and a clear-text password. petrov gets neither flag, and the
  // listing shows 20991231 and checksum for him.
  PoOk({"user", "add", po().string(), "ivanov", "--password", "secret", "--expires", "20301231", "--clear-password"});
  PoOk({"user", "add", po().string(), "petrov", "--password", "pw"});
  EXPECT_TRUE(fs::exists(mail() / "IVANOV.BOX"));
  EXPECT_TRUE(fs::exists(mail() / "PETROV.BOX"));

  const std::string dir = po().string();
  // Status 1 covers well-formed names that clash with an existing user, a connected node's box or
  // the broadcast box, and removing a user who does not exist.
  for (const auto& refused : std::vector<std::vector<std::string>>{
           {"user", "add", dir, "IVANOV", "--password", "x"},          // exists
           {"user", "add", dir, "bbb", "--password", "x"},             // a node's box
           {"user", "add", dir, "vsem", "--password", "x"},            // the broadcast box
           {"user", "remove", dir, "nobody"}}) {
    EXPECT_EQ(Po(refused).status, 1) << testing::PrintToString(refused);
  }
  // Values not of their form are wrong command lines.
  for (const auto& malformed : std::vector<std::vector<std::string>>{
           {"user", "add", dir, "toolongname", "--password", "x"},
           {"user", "add", dir, "sidorov", "--password", "has blank"},
           {"user", "add", dir, "sidorov", "--password", "tenletters"},
           {"user", "add", dir, "sidorov", "--password", "x", "--expires", "20250230"}}) {
    // Status 2 covers a name that is too long, a blank in the password, a ten-letter password, and
    // 30 February as an expiry.
    EXPECT_EQ(Po(malformed).status, 2) << testing::PrintToString(malformed);
  }
  // No password: none on the command line, and standard input is empty.
  const ToolRun no_password = Po({"user", "add", dir, "sidorov"});
  EXPECT_EQ(no_password.status, 1);
  EXPECT_NE(no_password.err.find("no password"), std::string::npos) << no_password.err;
  // --clear-password and --checksum choose two password forms at once, so together they are a
  // usage error.
  EXPECT_EQ(Po({"user", "add", dir, "sidorov", "--password", "x", "--clear-password", "--checksum"}).status, 2);

  ToolRun list = Po({"user", "list", dir});
  ASSERT_EQ(list.status, 0);
  // The plain listing shows the name, the expiry and the password form. The password itself must
  // not appear, in either case.
  EXPECT_NE(list.out.find("IVANOV  20301231 text"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("PETROV  20991231 checksum"), std::string::npos) << list.out;
  EXPECT_EQ(list.out.find("secret"), std::string::npos);
  EXPECT_EQ(list.out.find("SECRET"), std::string::npos);

  PoOk({"user", "remove", dir, "ivanov"});
  const ToolRun json = Po({"user", "list", dir, "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  const nlohmann::json document = nlohmann::json::parse(json.out);
  EXPECT_EQ(document["node"], "AAA");
  ASSERT_EQ(document["users"].size(), 2u);
  // Removal only marks ivanov's record deleted: it stays first, as record 0. The JSON spells the
  // password form in full, as clear text.
  EXPECT_EQ(document["users"][0], nlohmann::json({{"record", 0}, {"name", "IVANOV"}, {"deleted", true}, {"system", "99"},
                                                  {"system_name", "mail"}, {"valid_until", "20301231"},
                                                  {"password_form", "clear text"}}));
  EXPECT_EQ(document["users"][1]["password_form"], "checksum");
  list = Po({"user", "list", dir});
  EXPECT_NE(list.out.find("IVANOV  20301231 text     deleted"), std::string::npos) << list.out;
  EXPECT_TRUE(fs::exists(mail() / "IVANOV.BOX"));  // the mail in it stays
  // The name is free again.
  PoOk({"user", "add", dir, "ivanov", "--password", "new"});
}

// The registry is cut 20 bytes short. Every command that reads it must fail with 1, name the file,
// and leave it as it is.
TEST_F(ToolTest, ATornRegistryIsRefusedAndLeftAsItIs) {
  PoOk({"init", po().string(), "--node", "AAA"});
  PoOk({"user", "add", po().string(), "ivanov", "--password", "pw"});
  std::string registry = fixtures::ReadFile(po() / "freg.dbf");
  registry.resize(registry.size() - 20);  // the end of the last record is missing
  fixtures::WriteFile(po() / "freg.dbf", registry);
  const std::string dir = po().string();
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"user", "add", dir, "sidorov", "--password", "pw"},
           {"user", "remove", dir, "ivanov"},
           {"user", "list", dir},
           {"workstation", "--user", "ivanov", "--password", "pw", "--post-office", dir, "--local",
            (root() / "local").string()}}) {
    const ToolRun run = Po(args);
    EXPECT_EQ(run.status, 1) << testing::PrintToString(args);
    EXPECT_NE(run.err.find((po() / "freg.dbf").string() + " is not a user registry the workstations can read"),
              std::string::npos)
        << run.err;
  }
  // The file still holds the cut content, and the refused add created no box.
  EXPECT_EQ(fixtures::ReadFile(po() / "freg.dbf"), registry);
  EXPECT_FALSE(fs::exists(mail() / "SIDOROV.BOX"));
}

TEST_F(ToolTest, WorkstationsAreReadyForTheLibraryAndKeepThePasswordPrivate) {
  StandardPostOffice();
  const fs::path ini = machine() / "c" / "QZWMAIL" / "qzwmail.ini";
  struct stat st {};
  ASSERT_EQ(::stat(ini.c_str(), &st), 0);
  // qzwmail.ini holds the password in PName, so it must have mode 0600, readable by its owner
  // only.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(fixtures::ReadIniValue(ini, "QZWMail", "PName"), "secret");
  // WIN.INI points the library at C:\QZWMAIL, the directory under the machine's c drive that holds
  // qzwmail.ini.
  EXPECT_EQ(fixtures::ReadIniValue(machine() / "c" / "WINDOWS" / "WIN.INI", "QZWMail", "MailINI"), "C:\\QZWMAIL");
  EXPECT_TRUE(fs::exists(root() / "local1" / "LOCAL.BOX"));

  // Two machine roots are two workstations, each with its own user.
  for (const auto& [ws, name] : {std::pair{"ws1", "IVANOV.AAA"}, std::pair{"ws2", "PETROV.AAA"}}) {
    const ToolRun who = Client({"whoami"}, ws);
    EXPECT_EQ(who.status, 0) << who.err;
    EXPECT_EQ(who.out, std::string(name) + "\n");
  }
  // The library rewrote the ini file (Host, Record) without opening it up.
  ASSERT_EQ(::stat(ini.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Refusals: wrong password, unknown or removed user. Nothing prints the password.
  const std::string dir = po().string(), local = (root() / "local3").string();
  PoOk({"user", "remove", dir, "petrov"});
  // Three refusals: a wrong password, a user never added, and petrov just removed, with his right
  // password. Each must exit 1 without echoing the password on stdout or stderr.
  for (const auto& [user, password] : {std::pair{"ivanov", "wrong"}, std::pair{"nobody", "zq7"}, std::pair{"petrov", "pw"}}) {
    const ToolRun run = Po({"workstation", "--user", user, "--password", password, "--post-office", dir, "--local", local}, "ws3");
    EXPECT_EQ(run.status, 1) << user;
    EXPECT_EQ(run.out.find(password), std::string::npos);
    EXPECT_EQ(run.err.find(password), std::string::npos);
  }
  // None of the refused runs left a configuration on ws3.
  EXPECT_FALSE(fs::exists(machine("ws3") / "c" / "QZWMAIL" / "qzwmail.ini"));
}

TEST_F(ToolTest, AWorkstationWhoseDriveLetterHoldsSomethingElseIsRefused) {
  PoOk({"init", po().string(), "--node", "AAA"});
  PoOk({"user", "add", po().string(), "ivanov", "--password", "pw"});
  // ws2 maps F: elsewhere, where a directory PO\MAIL happens to exist.
  fs::create_directories(root() / "other" / "po" / "MAIL");
  fs::create_directories(machine("ws2"));
  // ws2's drives.ini maps F to root/other, where a PO\MAIL directory exists but is not the post
  // office. The tool must notice that the drive leads elsewhere and refuse.
  fixtures::WriteFile(machine("ws2") / "drives.ini", "[Drives]\r\nF=" + (root() / "other").string() + "\r\n");
  const ToolRun run = Po({"workstation", "--user", "ivanov", "--password", "pw", "--post-office", po().string(), "--local",
                          (root() / "local").string()},
                         "ws2");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("mapped elsewhere"), std::string::npos) << run.err;
}

TEST_F(ToolTest, AnExpiredUserIsConfiguredButTheLibraryRefusesIt) {
  PoOk({"init", po().string(), "--node", "AAA"});
  // A past expiry stops neither user add nor workstation. The refusal only comes at the library's
  // log-on, which whoami triggers.
  PoOk({"user", "add", po().string(), "old", "--password", "pw", "--expires", "20000101"});
  PoOk({"workstation", "--user", "old", "--password", "pw", "--post-office", po().string(), "--local",
        (root() / "local").string()});
  const ToolRun who = Client({"whoami"});
  EXPECT_EQ(who.status, 3);       // cannot log on
  EXPECT_FALSE(who.err.empty());  // the library's message box, printed and answered
}

}  // namespace
}  // namespace tool_tests
