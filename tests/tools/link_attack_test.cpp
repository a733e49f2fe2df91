// A user who may write in the post office replaces her own box with a symbolic link to a file
// beside the post office that she may not write. No program of another workstation writes
// through it: the receipt of a receive, the sent item of a send, or a new letter's entry.
#include "fixtures/post_office.h"
#include "tool_fixture.h"

namespace tool_tests {
namespace {

namespace fs = std::filesystem;

class LinkAttackTest : public ToolTest {
 protected:
  void SetUp() override {
    StandardPostOffice();
    fs::create_directories(root() / "docs");
  }
  fs::path report() const { return root() / "docs" / "report.txt"; }

  // PETROV.BOX becomes a link to report.txt, which holds what the box held, so that any write
  // at a position of the box would land in it.
  void PetrovsBoxBecomesALink() {
    const fs::path box = mail() / "PETROV.BOX";
    fs::copy_file(box, report());
    fs::remove(box);
    fs::create_symlink("../../docs/report.txt", box);
    report_before_ = fixtures::ReadFile(report());
  }
  void ExpectReportUntouched() {
    EXPECT_EQ(fixtures::ReadFile(report()), report_before_);
    EXPECT_TRUE(fs::is_symlink(mail() / "PETROV.BOX"));
  }
  // The message names the link's file and says that it is a link.
  static void ExpectLinkNamed(const ToolRun& run) {
    EXPECT_NE(run.err.find("PETROV.BOX"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("symbolic link"), std::string::npos) << run.err;
  }

  std::string report_before_;
};

TEST_F(LinkAttackTest, TheToolsMapTheDriveToThePostOfficeItself) {
  const std::string drives = fixtures::ReadFile(machine() / "drives.ini");
  EXPECT_NE(drives.find("=" + fs::canonical(po()).string() + "\r\n"), std::string::npos) << drives;
  EXPECT_EQ(drives.find("=" + fs::canonical(root()).string() + "\r\n"), std::string::npos) << drives;
}

TEST_F(LinkAttackTest, AReceiveWritesNoReceiptThroughTheSendersLink) {
  const ToolRun sent = Client({"send", "--to", "IVANOV.AAA", "--subject", "S", "--text", "T"}, "ws2");
  ASSERT_EQ(sent.status, 0) << sent.err;
  PetrovsBoxBecomesALink();

  // The letter is IVANOV's, and he gets it; only the receipt in the link is not written.
  const ToolRun run = Client({"receive", "--all", "--into", (root() / "inbox").string()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(!LetterTextIn(root() / "inbox").empty());
  ExpectLinkNamed(run);
  ExpectReportUntouched();
}

TEST_F(LinkAttackTest, ASendAppendsNothingThroughTheLink) {
  PetrovsBoxBecomesALink();
  // To PETROV: his entry would be appended to the link.
  const ToolRun to_petrov = Client({"send", "--to", "PETROV.AAA", "--subject", "S", "--text", "T"});
  EXPECT_NE(to_petrov.status, 0) << to_petrov.out;
  ExpectLinkNamed(to_petrov);
  ExpectReportUntouched();
  // By PETROV: his sent item would be appended to the link. The letter still reaches IVANOV,
  // and the send says that its sent item could not be written.
  const ToolRun by_petrov = Client({"send", "--to", "IVANOV.AAA", "--subject", "S", "--text", "T"}, "ws2");
  EXPECT_NE(by_petrov.out.find("the sent item could not be written"), std::string::npos) << by_petrov.out;
  ExpectReportUntouched();
}

}  // namespace
}  // namespace tool_tests
