// What ulmex says about what a user gives it wrong: a directory for a file, an address whose
// user was removed.
#include "tool_fixture.h"

namespace tool_tests {
namespace {

namespace fs = std::filesystem;

class ClientValuesTest : public ToolTest {
 protected:
  void SetUp() override { StandardPostOffice(); }
};

// A directory given as an attachment or as the text file is a usage error, and each option names
// it in its own words.
TEST_F(ClientValuesTest, ADirectoryIsNoFileOfALetter) {
  const fs::path folder = root() / "папка с файлами";
  fs::create_directories(folder);
  struct Case {
    std::vector<std::string> extra;
    std::string said;
  } cases[] = {{{"--text", "x", folder.string()}, folder.string() + " is a directory"},
               {{"--text-file", folder.string()}, "the text file " + folder.string() + " is a directory"}};
  for (const Case& c : cases) {
    std::vector<std::string> args = {"send", "--to", "PETROV.AAA", "--subject", "s"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const ToolRun run = Client(args);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
  }
  // MAIL.BOX stays empty, so neither refused send stored a letter.
  EXPECT_EQ(fs::file_size(mail() / "MAIL.BOX"), 0u);
}

// A removed user's address and one that never had a user get different reasons, while the send
// still succeeds because PETROV receives the letter.
TEST_F(ClientValuesTest, AnAddressOfARemovedUserSaysSo) {
  PoOk({"user", "add", po().string(), "sidorov", "--password", "pw"});
  PoOk({"user", "remove", po().string(), "sidorov"});
  // Each recipient is reported on its own output line.
  const ToolRun run = Client({"send", "--to", "SIDOROV.AAA", "--to", "NOBODY.AAA", "--to", "PETROV.AAA", "--subject",
                              "s", "--text", "x"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("SIDOROV.AAA: not delivered: the user was removed from the post office\n"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("NOBODY.AAA: not delivered: no box for this address\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("PETROV.AAA: delivered into the box\n"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace tool_tests
