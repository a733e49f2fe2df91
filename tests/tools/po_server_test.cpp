// The admin tool and the client with a post office on an SMB share of a Samba server the test
// started: ulmex-po takes smb://SERVER:PORT/SHARE/DIR wherever it takes a directory.
#include <unistd.h>

#include "fixtures/samba_server.h"
#include "tool_fixture.h"

namespace tool_tests {
namespace {

namespace fs = std::filesystem;

// Each test gets its own Samba server and a post office URL on its share. Hosts that cannot run
// the server skip the test rather than fail it.
class ServerPostOfficeTest : public ToolTest {
 protected:
  void SetUp() override {
    const std::string why = fixtures::SambaServer::unavailable_reason();
    if (!why.empty()) GTEST_SKIP() << "no Samba server here: " << why;
    // An assert in SetUp ends the test here when the server does not come up, and prints the
    // server's own error.
    ASSERT_TRUE(server_.start()) << server_.error();
    // The directory name holds a blank, so every command line that passes url_ also shows that a
    // URL with a space survives the tool's parsing.
    url_ = server_.url() + "/Mail Office";
  }
  // Maps a path inside the post office to the server's directory on local disk, so the test can
  // inspect what the tool wrote through SMB without going through the share.
  fs::path on_share(const std::string& rel) const { return fs::path(server_.share_dir()) / "Mail Office" / rel; }

  fixtures::SambaServer server_;
  std::string url_;
};

TEST_F(ServerPostOfficeTest, InitUsersWorkstationsMailAndCheckThroughTheServer) {
  const fs::path cwd = fs::current_path();
  PoOk({"init", url_, "--node", "AAA"}, "admin");
  EXPECT_TRUE(fs::exists(on_share("is99.cnf")));
  EXPECT_TRUE(fs::exists(on_share("MAIL/MAIL.BOX")));
  EXPECT_TRUE(fs::is_directory(on_share("MAIL/MAILFIL")));
  // If the tool took the URL for a relative local path, an "smb:" folder would appear under the
  // working directory.
  EXPECT_FALSE(fs::exists(cwd / "smb:"));  // no local folder named after the URL
  // The trailing slash here and its absence on the next line must both name the same post office.
  PoOk({"user", "add", url_ + "/", "ivanov", "--password", "secret"}, "admin");
  PoOk({"user", "add", url_, "petrov", "--password", "pw"}, "admin");
  const ToolRun users = Po({"user", "list", url_}, "admin");
  // The user was added as "petrov", but the listing shows the name in upper case.
  EXPECT_NE(users.out.find("PETROV"), std::string::npos) << users.out << users.err;

  PoOk({"workstation", "--user", "ivanov", "--password", "secret", "--post-office", url_, "--local",
        (root() / "local1").string()});
  PoOk({"workstation", "--user", "petrov", "--password", "pw", "--post-office", url_, "--local",
        (root() / "local 2").string()},
       "ws2");
  // The post office's drive is the share; local mail stays on a local drive.
  const std::string drives = fixtures::ReadFile(machine() / "drives.ini");
  // Finds the line that maps drive F to the server URL.
  const size_t f = drives.find("F=" + server_.url());
  ASSERT_NE(f, std::string::npos) << drives;
  // Worked example: with f at 100 and a 20-character URL, f + 2 skips "F=" and index 122 is the
  // character just after the URL. It must be whitespace, so drive F is the bare server URL and not
  // a longer path.
  EXPECT_TRUE(std::isspace(static_cast<unsigned char>(drives[f + 2 + server_.url().size()]))) << drives;
  EXPECT_NE(drives.find("=" + root().string()), std::string::npos) << drives;

  fixtures::WriteFile(root() / "report.txt", "quarterly numbers");
  const ToolRun sent =
      Client({"send", "--to", "PETROV.AAA", "--subject", "Отчёт", "--text", "see file", (root() / "report.txt").string()});
  ASSERT_EQ(sent.status, 0) << sent.out << sent.err;
  const ToolRun listed = Client({"list"}, "ws2");
  EXPECT_NE(listed.out.find("Отчёт"), std::string::npos) << listed.out << listed.err;
  const ToolRun received = Client({"receive", "--all", "--into", (root() / "in").string()}, "ws2");
  ASSERT_EQ(received.status, 0) << received.out << received.err;
  EXPECT_EQ(fixtures::ReadFile(root() / "in" / "REPORT.TXT"), "quarterly numbers");
  // check runs under the second workstation's profile, after the letter has been received.
  const ToolRun check = Po({"check", url_}, "ws2");
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_NE(check.out.find("clean"), std::string::npos) << check.out;
}

TEST_F(ServerPostOfficeTest, BadDirectoriesAreRefusedWithAReason) {
  struct Case {
    std::string dir, says;
  };
  const std::string authority = server_.url().substr(6, server_.url().find('/', 6) - 6);
  const std::vector<Case> cases = {
      {"smb://admin:Hunter2@" + authority + "/po/x", "smb-credentials"},
      {"smb://" + authority, "smb://SERVER[:PORT]/SHARE[/DIR]"},
      {server_.url() + "/missing", "no post office"},
      {"smb://127.0.0.1:1/po/x", "cannot be reached"},
  };
  for (const Case& c : cases) {
    const ToolRun run = Po({"check", c.dir}, "admin");
    EXPECT_EQ(run.status, 1) << c.dir;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << c.dir << ": " << run.err;
    // A password written into the URL must never be echoed, on either stream, whatever the reason
    // for the refusal.
    EXPECT_EQ((run.out + run.err).find("Hunter2"), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace tool_tests
