// ulmex whoami and list against a post office made by ulmex-po.
#include "fixtures/mailbox_writer.h"
#include "platform/codepage.h"
#include "tool_fixture.h"
#include <nlohmann/json.hpp>

namespace tool_tests {
namespace {

// Every test starts from the standard post office, plus one letter in MAIL.BOX that is referenced
// from both IVANOV.BOX and PETROV.BOX.
class ClientTest : public ToolTest {
 protected:
  void SetUp() override {
    StandardPostOffice();
    fixtures::RecordSpec letter;
    // The list output shows this stamp as 05.03.2026 14:07:09, so the third field is stored as the
    // year minus 1900 (126 gives 2026).
    letter.stamp = {5, 3, 126, 14, 7, 9};
    letter.sender_name = "PETROV";
    letter.sender_host = "AAA";
    letter.size = 321;
    // The subject is stored in code page 866, and both list forms must print it back as UTF-8.
    letter.subject = platform::cp866("Отчёт за март");
    letter.reference = "      ABCDEF";
    letter.files = {{"QZMAIL", "TXT", "000017", 1, 0, 'S'}, {"REPORT", "DOC", "000018", 0, 1, 'S'}};
    letter.recipients = {{"IVANOV", "AAA", {}, 2}};
    // The returned offset of the central record is what each box entry points at; as the first
    // record it is 0, which the JSON test checks as centralPosition.
    const int32_t at = fixtures::AppendCentralRecord((mail() / "MAIL.BOX").string(), letter);
    fixtures::AppendBoxEntry((mail() / "IVANOV.BOX").string(), {6, 'D', letter.stamp, at, 6});  // deleted: not listed
    // This is the only live entry in IVANOV.BOX, so the list numbers it 1.
    fixtures::AppendBoxEntry((mail() / "IVANOV.BOX").string(), {6, 6, letter.stamp, at, 2});
    // PETROV's entry is the one that the sent box of ws2 lists, with status 11 taken from its last
    // field.
    fixtures::AppendBoxEntry((mail() / "PETROV.BOX").string(), {8, 6, letter.stamp, at, 11});
  }
};

// Without --box, the client lists the own box of the default workstation's user, IVANOV.
TEST_F(ClientTest, ListPrintsOneLinePerEnvelope) {
  const ToolRun run = Client({"list"});
  ASSERT_EQ(run.status, 0) << run.err;
  // Attachment names are joined by commas in record order.
  EXPECT_EQ(run.out, "1  05.03.2026 14:07:09  PETROV.AAA  Отчёт за март  QZMAIL.TXT,REPORT.DOC\n");
  // The presence file went with the log-off.
  EXPECT_FALSE(std::filesystem::exists(mail() / "IVANOV.LOC"));
}

TEST_F(ClientTest, ListJsonCarriesEveryField) {
  // "ws2" runs the client as PETROV; his box holds one entry, so entryPosition is 0.
  const ToolRun run = Client({"list", "--box", "sent", "--json"}, "ws2");
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json all = nlohmann::json::parse(run.out);
  ASSERT_EQ(all.size(), 1u);
  const nlohmann::json& e = all[0];
  EXPECT_EQ(e["entryPosition"], 0);
  EXPECT_EQ(e["centralPosition"], 0);
  EXPECT_EQ(e["boxKind"], 3);
  EXPECT_EQ(e["status"], 11);
  EXPECT_EQ(e["stamp"], "2026-03-05T14:07:09");
  EXPECT_EQ(e["size"], 321);
  EXPECT_EQ(e["subject"], "Отчёт за март");
  EXPECT_EQ(e["reference"], "      ABCDEF");
  EXPECT_EQ(e["sender"]["address"], "PETROV.AAA");
  ASSERT_EQ(e["files"].size(), 2u);
  EXPECT_EQ(e["files"][1]["name"], "REPORT.DOC");
  // The stored file name is built from the record's file number "000018".
  EXPECT_EQ(e["files"][1]["storedFile"], "m000018.fil");
  EXPECT_EQ(e["files"][1]["packed"], true);
  EXPECT_EQ(e["files"][1]["mark"], "S");
  ASSERT_EQ(e["recipients"].size(), 1u);  // sent items carry their recipients
  EXPECT_EQ(e["recipients"][0]["address"], "IVANOV.AAA");
  EXPECT_EQ(e["recipients"][0]["state"], 2);
}

TEST_F(ClientTest, EmptyBoxesAndErrors) {
  // None of these boxes holds anything in this post office, so each prints nothing and still exits
  // 0.
  for (const char* box : {"broadcast", "local", "local-in", "local-out", "local-broadcast"}) {
    const ToolRun run = Client({"list", "--box", box});
    EXPECT_EQ(run.status, 0) << box << run.err;
    EXPECT_EQ(run.out, "") << box;
  }
  // An empty box in JSON is an empty array, not empty output.
  EXPECT_EQ(Client({"list", "--json", "--box", "broadcast"}).out, "[]\n");
  // Exit status 2 covers each of these usage errors: no command, an unknown box, a stray argument
  // and an unknown command.
  for (const auto& args : std::vector<std::vector<std::string>>{{}, {"list", "--box", "attic"}, {"list", "extra"}, {"fly"}})
    EXPECT_EQ(Client(args).status, 2) << testing::PrintToString(args);
  EXPECT_EQ(Client({"list", "--help"}).status, 0);
  // A machine without configuration: the library's complaint is printed, not hung on.
  const ToolRun bare = Client({"whoami"}, "unconfigured");
  EXPECT_EQ(bare.status, 5);
  EXPECT_NE(bare.err.find("ulmex:"), std::string::npos);
  // The user's box is gone: the listing fails.
  std::filesystem::remove(mail() / "IVANOV.BOX");
  // Without its box file, the own box cannot be listed, which is a failure (1) rather than a usage
  // error.
  EXPECT_EQ(Client({"list"}).status, 1);
}

}  // namespace
}  // namespace tool_tests
