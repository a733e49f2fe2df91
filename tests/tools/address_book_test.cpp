// ulmex group and ulmex resolve against the address dictionary of a workstation set up by
// ulmex-po.
#include <nlohmann/json.hpp>
#include "fixtures/dictionary_file_bytes.h"
#include "platform/codepage.h"
#include "tool_fixture.h"

namespace tool_tests {
namespace {

using ulmex::testing::FileBytes;

// Writes the dictionary in local1 by hand: main records for two groups, a gateway and two
// individuals, links from a group's id to a member's id, and the gateway's own file holding the
// external addressee 30.
class AddressBookTest : public ToolTest {
 protected:
  // Groups "Отдел" (10: IVANOV, Sub, the gateway, an external) and Sub (11: PETROV);
  // gateway GATE.GW (20) with rob@example.org (30); IVANOV.AAA (1), PETROV.AAA (2).
  void SetUp() override {
    StandardPostOffice();
    const std::string team = platform::cp866("Отдел");
    // Descriptions are written in cp866, while the tool's output checked below is UTF-8.
    fixtures::WriteFile(root() / "local1" / "qzmail.dic",
                        FileBytes::Header(30, 5, 5) + FileBytes::MainRecord(team, 1, 10, 0, "", "", "") +
                            FileBytes::MainRecord("Sub", 1, 11, 0, "", "", "") +
                            FileBytes::MainRecord("Mail gateway", 2, 20, 0, "", "GATE", "GW") +
                            FileBytes::MainRecord(platform::cp866("Иванов"), 0, 1, 0, "", "IVANOV", "AAA") +
                            FileBytes::MainRecord("Petrov", 0, 2, 0, "", "PETROV", "AAA") + FileBytes::Link(10, 1) +
                            FileBytes::Link(10, 11) + FileBytes::Link(10, 20) + FileBytes::Link(10, 30) +
                            FileBytes::Link(11, 2));
    fixtures::WriteFile(root() / "local1" / "@GATE.dic",
                        FileBytes::Header(30, 0, 1) + FileBytes::External(20, 30, "rob@example.org", "Rob"));
  }
};

TEST_F(AddressBookTest, GroupListsDirectMembersOrEveryAddressee) {
  ToolRun direct = Client({"group", "Отдел"});
  ASSERT_EQ(direct.status, 0) << direct.err;
  // Direct members come in link order, a subgroup only as itself; the external is addressed as its
  // gateway's address, a backslash and its own address.
  EXPECT_EQ(direct.out,
            "IVANOV.AAA  Иванов  individual  1\n"
            "Sub  Sub  group  11\n"
            "GATE.GW  Mail gateway  gateway  20\n"
            "GATE.GW\\rob@example.org  Rob  external  30\n");
  // With --expand, Sub is replaced in place by its member PETROV and the gateway entry is left
  // out, so only the addressees remain.
  ToolRun expanded = Client({"group", "Отдел", "--expand", "--json"});
  ASSERT_EQ(expanded.status, 0) << expanded.err;
  const nlohmann::json all = nlohmann::json::parse(expanded.out);
  std::vector<std::string> addresses;
  for (const auto& item : all) addresses.push_back(item["address"]);
  EXPECT_EQ(addresses, (std::vector<std::string>{"IVANOV.AAA", "PETROV.AAA", "GATE.GW\\rob@example.org"}));
  EXPECT_EQ(all[0]["name"], "Иванов");
  EXPECT_EQ(all[2]["kind"], "external");

  // An unknown group is a failure (status 1), while a missing group name is a usage error (status
  // 2).
  const ToolRun unknown = Client({"group", "Nobody"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_NE(unknown.err.find("no group Nobody"), std::string::npos);
  EXPECT_EQ(Client({"group"}).status, 2);
}

TEST_F(AddressBookTest, ResolveCompletesTypedAddresses) {
  // Matching ignores letter case, so "ivanov.aaa" comes back as IVANOV.AAA with its book id.
  const ToolRun run = Client({"resolve", "ivanov.aaa", "Sub", "NOBODY.AAA", "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json all = nlohmann::json::parse(run.out);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0], (nlohmann::json{{"address", "IVANOV.AAA"}, {"name", "Иванов"}, {"kind", "individual"}, {"addressBookId", 1}}));
  EXPECT_EQ(all[1]["kind"], "group");
  EXPECT_EQ(all[1]["addressBookId"], 11);
  EXPECT_EQ(all[2]["addressBookId"], 0);  // not in the book: taken as typed
  EXPECT_EQ(all[2]["address"], "NOBODY.AAA");
  // Resolve with no names at all is a usage error.
  EXPECT_EQ(Client({"resolve"}).status, 2);
}

}  // namespace
}  // namespace tool_tests
