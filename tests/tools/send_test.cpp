// ulmex send between the two workstations of a post office made by ulmex-po, seen through
// ulmex list and ulmex-po check.
#include "tool_fixture.h"
#include <nlohmann/json.hpp>

namespace tool_tests {
namespace {

namespace fs = std::filesystem;

class SendTest : public ToolTest {
 protected:
  void SetUp() override { StandardPostOffice(); }
};

TEST_F(SendTest, ALetterWithTextAndFileReachesItsRecipients) {
  const fs::path report = root() / "report.doc";
  fixtures::WriteFile(report, std::string(2000, 'r'));
  const ToolRun sent = Client({"send", "--to", "ivanov.aaa", "--to", "gate.bbb", "--subject", "Отчёт", "--text",
                               "Строка 1\nСтрока 2\n", report.string()},
                              "ws2");
  ASSERT_EQ(sent.status, 0) << sent.err;
  EXPECT_EQ(sent.out, "IVANOV.AAA: delivered into the box\nGATE.BBB: handed to its node\n");
  EXPECT_EQ(fs::file_size(mail() / "BBB.BOX"), 13u);  // one entry for the node

  const ToolRun listed = Client({"list", "--json"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  const nlohmann::json letters = nlohmann::json::parse(listed.out);
  ASSERT_EQ(letters.size(), 1u);
  EXPECT_EQ(letters[0]["subject"], "Отчёт");
  EXPECT_EQ(letters[0]["sender"]["address"], "PETROV.AAA");
  ASSERT_EQ(letters[0]["files"].size(), 2u);
  EXPECT_EQ(letters[0]["files"][0]["name"], "QZMAIL.TXT");
  EXPECT_EQ(letters[0]["files"][1]["name"], "REPORT.DOC");
  // The stored files are where the records say, and nothing else is.
  const ToolRun check = Po({"check", po().string()});
  EXPECT_EQ(check.status, 0) << check.out;
  // The temporary text file went with the sending.
  EXPECT_TRUE(fs::exists(report));
}

TEST_F(SendTest, ALetterThatReachesNobodyFails) {
  const ToolRun sent = Client({"send", "--to", "NOBODY.AAA", "--subject", "lost", "--text", "x"}, "ws2");
  EXPECT_EQ(sent.status, 1);
  EXPECT_EQ(sent.out, "NOBODY.AAA: not delivered: no box for this address\n");
  EXPECT_NE(sent.err.find("none of its recipients"), std::string::npos);
}

TEST_F(SendTest, BadSendLinesAreUsageErrors) {
  const std::string missing = (root() / "missing.doc").string();
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"send", "--subject", "s"},                                                  // no --to
           {"send", "--to", "IVANOV.AAA"},                                              // no --subject
           {"send", "--to", "IVANOV.AAA", "--subject", "s", missing},
           {"send", "--to", "IVANOV.AAA", "--subject", "s", "--text", "a", "--text-file", missing},
           {"send", "--to", "IVANOV.AAA", "--subject", std::string(251, 's')}}) {
    const ToolRun run = Client(args, "ws2");
    EXPECT_EQ(run.status, 2) << testing::PrintToString(args);
    EXPECT_FALSE(run.err.empty());
  }
  EXPECT_EQ(fs::file_size(mail() / "MAIL.BOX"), 0u);
}

}  // namespace
}  // namespace tool_tests
