// ulmex-po on the post office in the directory it is given, on a workstation whose drive
// letter of that post office's MAILDIR maps another post office.
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "tool_fixture.h"
#include "tool_launch.h"

namespace tool_tests {
namespace {

namespace fs = std::filesystem;

// Two post offices whose is99.cnf both say MAILDIR=F:\MAIL: ours below a directory with
// a blank and Cyrillic in its name, and another one, which the workstation ws maps as F:.
class TwoPostOfficesTest : public ToolTest {
 protected:
  fs::path ours() const { return root() / "Почта отдела" / "po"; }
  fs::path other() const { return root() / "other" / "po"; }

  void SetUp() override {
    fs::create_directories(ours());
    fs::create_directories(other());
    PoOk({"init", ours().string(), "--node", "AAA"}, "admin");
    PoOk({"user", "add", ours().string(), "ivanov", "--password", "pw"}, "admin");
    PoOk({"init", other().string(), "--node", "AAA"}, "ws");
    PoOk({"user", "add", other().string(), "petrov", "--password", "pw"}, "ws");
    ASSERT_EQ(fixtures::ReadFile(ours() / "is99.cnf"), fixtures::ReadFile(other() / "is99.cnf"));
    drives_ = fixtures::ReadFile(machine("ws") / "drives.ini");
    ASSERT_NE(drives_.find("F=" + other().string()), std::string::npos) << drives_;
    // Damage in our post office only: a box that ends in a partial entry.
    fixtures::WriteFile(ours() / "MAIL" / "VSEM.BOX", "torn");
  }

  std::string Users(const fs::path& dir) {
    const ToolRun run = Po({"user", "list", dir.string()}, "ws");
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
  }

  std::string drives_;
};

TEST_F(TwoPostOfficesTest, EveryCommandWorksOnTheGivenDirectory) {
  const ToolRun check = Po({"check", ours().string()}, "ws");
  EXPECT_EQ(check.status, 1) << check.out << check.err;
  EXPECT_NE(check.out.find("DAMAGED"), std::string::npos) << check.out;
  EXPECT_EQ(Po({"check", other().string()}, "ws").status, 0);

  PoOk({"user", "add", ours().string(), "sidorov", "--password", "pw"}, "ws");
  EXPECT_TRUE(fs::exists(ours() / "MAIL" / "SIDOROV.BOX"));
  EXPECT_FALSE(fs::exists(other() / "MAIL" / "SIDOROV.BOX"));
  PoOk({"user", "remove", ours().string(), "ivanov"}, "ws");

  const std::string listed = Users(ours());
  EXPECT_NE(listed.find("SIDOROV"), std::string::npos) << listed;
  EXPECT_NE(listed.find("IVANOV  20991231 checksum deleted"), std::string::npos) << listed;
  EXPECT_EQ(listed.find("PETROV"), std::string::npos) << listed;
  const std::string others = Users(other());
  EXPECT_EQ(others.find("SIDOROV"), std::string::npos) << others;
  EXPECT_EQ(others.find("IVANOV"), std::string::npos) << others;

  // None of them touched the workstation's drive map.
  EXPECT_EQ(fixtures::ReadFile(machine("ws") / "drives.ini"), drives_);
}

TEST_F(TwoPostOfficesTest, CheckWithoutMachineRootChecksTheGivenDirectoryAndChangesNothing) {
  // The default machine root (~/.local/share/ulmex) maps F: to the other post office.
  const fs::path home = root() / "home";
  const fs::path default_root = home / ".local" / "share" / "ulmex";
  fs::create_directories(default_root);
  fixtures::WriteFile(default_root / "drives.ini", drives_);
  Launch launch{.args = {"check", ours().string()}, .env = {{"HOME", home.string()}, {"XDG_DATA_HOME", ""}}};
  const ToolRun run = RunLaunch("ulmex-po", launch);
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_NE(run.out.find("VSEM.BOX"), std::string::npos) << run.out;
  EXPECT_EQ(fixtures::ReadFile(default_root / "drives.ini"), drives_);
}

TEST_F(TwoPostOfficesTest, ACommandThatCannotReachTheMailDirectoryRefuses) {
  // Our MAIL directory is gone; the workstation's F:\MAIL (the other one) must not stand in.
  fs::rename(ours() / "MAIL", root() / "MAIL.moved");
  const std::string registry = fixtures::ReadFile(ours() / "freg.dbf");
  const std::string dir = ours().string();
  for (const auto& args : std::vector<std::vector<std::string>>{{"check", dir},
                                                                {"user", "list", dir},
                                                                {"user", "add", dir, "sidorov", "--password", "pw"},
                                                                {"user", "remove", dir, "ivanov"}}) {
    const ToolRun run = Po(args, "ws");
    EXPECT_EQ(run.status, 1) << testing::PrintToString(args);
    EXPECT_NE(run.err.find("cannot reach MAILDIR=F:\\MAIL"), std::string::npos) << run.err;
  }
  EXPECT_FALSE(fs::exists(ours() / "MAIL"));
  EXPECT_EQ(fixtures::ReadFile(ours() / "freg.dbf"), registry);
  EXPECT_EQ(Users(other()).find("SIDOROV"), std::string::npos);
  EXPECT_EQ(fixtures::ReadFile(machine("ws") / "drives.ini"), drives_);
}

// A copy of a post office (cp -a po po-copy) is a post office of its own: its MAILDIR names
// the folder below the drive that maps the post office itself, so every command works on
// the copy's files, and a workstation set up on the copy reaches the copy.
TEST_F(ToolTest, ACopyOfAPostOfficeIsWorkedOnNotTheOriginal) {
  PoOk({"init", po().string(), "--node", "AAA"});
  PoOk({"user", "add", po().string(), "ivanov", "--password", "pw"});
  const fs::path copy = root() / "po-copy";
  fs::copy(po(), copy, fs::copy_options::recursive);
  const std::string original_registry = fixtures::ReadFile(po() / "freg.dbf");
  fixtures::WriteFile(copy / "MAIL" / "VSEM.BOX", "torn");  // damage in the copy only

  const ToolRun added = Po({"user", "add", copy.string(), "zed", "--password", "pw"});
  ASSERT_EQ(added.status, 0) << added.err;
  EXPECT_TRUE(fs::exists(copy / "MAIL" / "ZED.BOX"));
  EXPECT_FALSE(fs::exists(mail() / "ZED.BOX"));
  EXPECT_EQ(fixtures::ReadFile(po() / "freg.dbf"), original_registry);

  const ToolRun checked = Po({"check", copy.string()});
  EXPECT_EQ(checked.status, 1) << checked.out << checked.err;
  EXPECT_NE(checked.out.find("VSEM.BOX"), std::string::npos) << checked.out;
  EXPECT_EQ(Po({"check", po().string()}).status, 0);

  const ToolRun workstation = Po({"workstation", "--user", "zed", "--password", "pw", "--post-office", copy.string(),
                                  "--local", (root() / "local").string()},
                                 "ws9");
  ASSERT_EQ(workstation.status, 0) << workstation.err;
  EXPECT_NE(fixtures::ReadFile(machine("ws9") / "drives.ini").find(fs::canonical(copy).string()), std::string::npos);
  EXPECT_EQ(RunTool("ulmex", {"whoami"}, machine("ws9")).out, "ZED.AAA\n");
}

TEST_F(ToolTest, APostOfficeTheAdminMayOnlyReadIsCheckedAndListedButNotChanged) {
  PoOk({"init", po().string(), "--node", "AAA"});
  PoOk({"user", "add", po().string(), "ivanov", "--password", "pw"});
  // Another user (nobody) with a machine root of its own may read the post office, not write it.
  fs::permissions(root(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  const fs::path own_root = root() / "nobody";
  fs::create_directories(own_root);
  ASSERT_EQ(::chown(own_root.c_str(), 65534, 65534), 0);
  const auto as_nobody = [&](const std::vector<std::string>& args) {
    return RunLaunch("ulmex-po", {.args = args, .machine_root = own_root, .as_nobody = true});
  };
  const std::string registry = fixtures::ReadFile(po() / "freg.dbf");

  EXPECT_EQ(as_nobody({"check", po().string()}).status, 0);
  const ToolRun listed = as_nobody({"user", "list", po().string()});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find("IVANOV"), std::string::npos);
  for (const auto& args : std::vector<std::vector<std::string>>{{"user", "add", po().string(), "sidorov", "--password", "pw"},
                                                                {"user", "remove", po().string(), "ivanov"}}) {
    const ToolRun run = as_nobody(args);
    EXPECT_EQ(run.status, 1) << testing::PrintToString(args);
    EXPECT_NE(run.err.find("cannot open for writing " + (po() / "freg.dbf").string() + ": access denied"),
              std::string::npos)
        << run.err;
  }
  EXPECT_FALSE(fs::exists(mail() / "SIDOROV.BOX"));
  EXPECT_EQ(fixtures::ReadFile(po() / "freg.dbf"), registry);
}

}  // namespace
}  // namespace tool_tests
