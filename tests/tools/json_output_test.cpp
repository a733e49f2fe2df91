// The JSON of ulmex send, list and delete: whole documents, numbers with their names.
#include "tool_fixture.h"
#include <nlohmann/json.hpp>

namespace tool_tests {
namespace {

class JsonOutputTest : public ToolTest {
 protected:
  void SetUp() override { StandardPostOffice(); }
};

TEST_F(JsonOutputTest, SendListAndDeleteNameTheirNumbers) {
  const ToolRun sent = Client({"send", "--to", "IVANOV.AAA", "--to", "NOBODY.AAA", "--subject", "Отчёт «1»", "--text",
                               "x", "--json"},
                              "ws2");
  ASSERT_EQ(sent.status, 0) << sent.err;
  const nlohmann::json outcome = nlohmann::json::parse(sent.out);
  EXPECT_EQ(outcome["result"], "sent");
  const nlohmann::json& item = outcome["envelope"];  // the sender's sent item
  EXPECT_EQ(item["boxKind"], 3);
  EXPECT_EQ(item["status"], 11);
  EXPECT_EQ(item["status_name"], "pending");
  ASSERT_EQ(item["recipients"].size(), 2u);
  EXPECT_EQ(item["recipients"][0]["state"], 2);
  EXPECT_EQ(item["recipients"][0]["state_name"], "delivered");
  EXPECT_EQ(item["recipients"][1]["state"], 0);
  EXPECT_EQ(item["recipients"][1]["state_name"], "not-delivered");
  for (const char* subject : {"второе", "third"})
    ASSERT_EQ(Client({"send", "--to", "IVANOV.AAA", "--subject", subject, "--text", "x"}, "ws2").status, 0);

  // The listing is printed envelope by envelope, and is the same document a whole dump is.
  const ToolRun listed = Client({"list", "--json"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  const nlohmann::json all = nlohmann::json::parse(listed.out);
  EXPECT_EQ(listed.out, all.dump(2) + "\n");
  ASSERT_EQ(all.size(), 3u);
  for (const auto& envelope : all) EXPECT_EQ(envelope["status_name"], "delivered");

  const ToolRun deleted = Client({"delete", "--entry", std::to_string(all[1]["entryPosition"].get<int>()), "--json"});
  ASSERT_EQ(deleted.status, 0) << deleted.err;
  const nlohmann::json gone = nlohmann::json::parse(deleted.out);
  EXPECT_EQ(gone["result"], "deleted");
  EXPECT_EQ(gone["envelope"]["subject"], "второе");
  EXPECT_EQ(nlohmann::json::parse(Client({"list", "--json"}).out).size(), 2u);
  // A deleted envelope is gone: asking again is a failure, and prints no JSON.
  const ToolRun again = Client({"delete", "--entry", std::to_string(all[1]["entryPosition"].get<int>()), "--json"});
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.out, "");

  // The sent box shows recipients with their states; a subject with quotes, a backslash and a
  // tab is escaped as in a whole document.
  ASSERT_EQ(Client({"send", "--to", "IVANOV.AAA", "--subject", "\"a\\b\"\tc", "--text", "x"}, "ws2").status, 0);
  const ToolRun sent_box = Client({"list", "--box", "sent", "--json"}, "ws2");
  ASSERT_EQ(sent_box.status, 0) << sent_box.err;
  const nlohmann::json sent_items = nlohmann::json::parse(sent_box.out);
  EXPECT_EQ(sent_box.out, sent_items.dump(2) + "\n");
  ASSERT_FALSE(sent_items.empty());
  EXPECT_EQ(sent_items.back()["subject"], "\"a\\b\"\tc");
  bool first_letter_seen = false;  // the one to IVANOV and NOBODY
  for (const auto& letter : sent_items)
    if (letter["recipients"].size() == 2) {
      first_letter_seen = true;
      EXPECT_EQ(letter["recipients"][1]["state_name"], "not-delivered");
    }
  EXPECT_TRUE(first_letter_seen);
}

// Text that JSON escapes, and nesting, come out as a whole document prints them.
TEST_F(JsonOutputTest, EscapedTextIsPrintedAsAWholeDocumentPrintsIt) {
  const std::string subject = "\"Отчёт\" C:\\DIR\\ a/b {1}";
  ASSERT_EQ(Client({"send", "--to", "IVANOV.AAA", "--subject", subject, "--text", "x"}, "ws2").status, 0);
  const ToolRun listed = Client({"list", "--json"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  const nlohmann::json all = nlohmann::json::parse(listed.out);
  EXPECT_EQ(listed.out, all.dump(2) + "\n");
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0]["subject"], subject);
  EXPECT_EQ(all[0]["sender"]["address"], "PETROV.AAA");
}

}  // namespace
}  // namespace tool_tests
