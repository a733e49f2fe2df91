// ulmex address, send --to a name of the address book, and pick, as a new user would use
// them on a workstation set up by ulmex-po.
#include <stdlib.h>

#include <nlohmann/json.hpp>

#include "tool_fixture.h"

namespace tool_tests {
namespace {

// Each test starts from the standard post office and builds an address book on ws2 through the
// ulmex address commands alone.
class AddressCommandsTest : public ToolTest {
 protected:
  void SetUp() override { StandardPostOffice(); }
  // Runs the client on ws2 (PETROV) and expects success; its output.
  std::string Ok(const std::vector<std::string>& args) {
    const ToolRun run = Client(args, "ws2");
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
  }
};

TEST_F(AddressCommandsTest, AnAddressBookBuiltFromTheCommandLineSendsToAGroupByItsName) {
  // address add prints the new entry's id, and ids run in order of creation: here Отдел is 1,
  // Иванов Иван 2, Бухгалтерия 3, Петров 4, Шлюз 5 and Rob 6, the numbers the --expand output
  // shows.
  const std::string team = Ok({"address", "add", "group", "--description", "Отдел"});
  // --name and --host are stored upper case (IVANOV.AAA), and --group names the group by its
  // description.
  Ok({"address", "add", "individual", "--description", "Иванов Иван", "--name", "ivanov", "--host", "aaa",
      "--group", "Отдел"});
  Ok({"address", "add", "group", "--description", "Бухгалтерия", "--group", "Отдел"});
  Ok({"address", "add", "individual", "--description", "Петров", "--name", "petrov", "--host", "aaa", "--group",
      "Бухгалтерия"});
  Ok({"address", "add", "gateway", "--description", "Шлюз", "--name", "gate", "--host", "bbb"});
  Ok({"address", "add", "external", "--description", "Rob", "--address", "rob@example.org", "--gateway", "Шлюз"});
  // Adds an entry that already exists, named by its description, to a group afterwards.
  Ok({"address", "group", "Бухгалтерия", "add", "Rob"});

  const nlohmann::json all = nlohmann::json::parse(Ok({"address", "list", "--json"}));
  std::vector<std::string> entries;
  for (const auto& e : all) entries.push_back(std::string(e["kind"]) + " " + std::string(e["address"]));
  // Here the list runs groups, then the gateway, individuals and the external, each kind in
  // creation order; a group's address column is its description.
  EXPECT_EQ(entries, (std::vector<std::string>{"group Отдел", "group Бухгалтерия", "gateway GATE.BBB",
                                               "individual IVANOV.AAA", "individual PETROV.AAA",
                                               "external GATE.BBB\\rob@example.org"}));
  EXPECT_EQ(Ok({"group", "Отдел", "--expand"}),
            "IVANOV.AAA  Иванов Иван  individual  2\nPETROV.AAA  Петров  individual  4\n"
            "GATE.BBB\\rob@example.org  Rob  external  6\n");
  EXPECT_EQ(team, "1\n");

  // Send to the group by its name: its addressees, each once; and to an addressee by name.
  const ToolRun sent = Client({"send", "--to", "Отдел", "--to", "Петров", "--subject", "План", "--text", "x"}, "ws2");
  ASSERT_EQ(sent.status, 0) << sent.err;
  // Отдел expands to IVANOV, PETROV and Rob, and the extra --to Петров yields no second PETROV
  // line.
  EXPECT_EQ(sent.out,
            "IVANOV.AAA: delivered into the box\nPETROV.AAA: delivered into the box\n"
            "GATE.BBB: handed to its node\n");  // the external addressee goes by its gateway's node
  // A name that matches nothing in the book is refused with status 1.
  const ToolRun unknown = Client({"send", "--to", "Никто", "--subject", "x", "--text", "x"}, "ws2");
  EXPECT_EQ(unknown.status, 1);
  EXPECT_NE(unknown.err.find("no addressee or group named Никто"), std::string::npos) << unknown.err;
}

// A description is found in any letter case, Latin and Cyrillic, by resolve and send --to
// alike; one written exactly as typed wins over another that differs in case only.
TEST_F(AddressCommandsTest, DescriptionsAreFoundInAnyLetterCase) {
  // Ids here are the group 1, Иванов Иван 2, Петров 3 and ПЕТРОВ 4; the last is an individual on
  // node BBB, so a letter to it is handed to that node.
  Ok({"address", "add", "group", "--description", "Отдел Snab"});
  Ok({"address", "add", "individual", "--description", "Иванов Иван", "--name", "ivanov", "--host", "aaa",
      "--group", "Отдел Snab"});
  Ok({"address", "add", "individual", "--description", "Петров", "--name", "petrov", "--host", "aaa"});
  Ok({"address", "add", "individual", "--description", "ПЕТРОВ", "--name", "gate", "--host", "bbb"});
  // Each typed text is tried with both resolve and send. "ОТДЕЛ snab" reaches only the group's one
  // member, IVANOV. "петров" equals Петров and ПЕТРОВ only up to case and neither exactly, so both
  // commands must refuse it.
  struct Case {
    const char* typed;
    const char* resolved;  // resolve's line; nullptr: refused as several
    const char* delivered;
  } cases[] = {
      {"иВАНОВ иВАН", "IVANOV.AAA  Иванов Иван  individual  2\n", "IVANOV.AAA: delivered into the box\n"},
      {"ОТДЕЛ snab", "Отдел Snab  Отдел Snab  group  1\n", "IVANOV.AAA: delivered into the box\n"},
      {"Петров", "PETROV.AAA  Петров  individual  3\n", "PETROV.AAA: delivered into the box\n"},
      {"ПЕТРОВ", "GATE.BBB  ПЕТРОВ  individual  4\n", "GATE.BBB: handed to its node\n"},
      {"петров", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    const ToolRun resolved = Client({"resolve", c.typed}, "ws2");
    const ToolRun sent = Client({"send", "--to", c.typed, "--subject", "s", "--text", "x"}, "ws2");
    if (c.resolved == nullptr) {
      EXPECT_EQ(resolved.status, 1) << c.typed;
      EXPECT_NE(resolved.err.find("several addressees or groups are named"), std::string::npos) << resolved.err;
      EXPECT_EQ(sent.status, 1) << c.typed;
      EXPECT_NE(sent.err.find("give the address"), std::string::npos) << sent.err;
      continue;
    }
    EXPECT_EQ(resolved.status, 0) << resolved.err;
    EXPECT_EQ(resolved.out, c.resolved) << c.typed;
    EXPECT_EQ(sent.status, 0) << sent.err;
    EXPECT_EQ(sent.out, c.delivered) << c.typed;
  }
}

TEST_F(AddressCommandsTest, RefusedTextsAreTheDialogsMessagesAndNothingIsSaved) {
  Ok({"address", "add", "gateway", "--description", "Шлюз", "--name", "gate", "--host", "bbb"});
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // A name over 7 characters; a missing --host; a gateway name already taken, since GATE matches
  // the stored gate whatever the host; and an external address of 231 characters against the 230
  // limit. Each message is the library's text exactly, double spaces included.
  const std::vector<Case> cases = {
      {{"address", "add", "individual", "--description", "X", "--name", "toolongname", "--host", "aaa"},
       "Длина  имени  адресата  не  должна  превышать  7  символов !"},
      {{"address", "add", "individual", "--description", "X", "--name", "ab"},
       "Строки  должны  иметь  ненулевую  длину !"},
      {{"address", "add", "gateway", "--description", "Второй", "--name", "GATE", "--host", "ccc"},
       "Шлюз  с  таким  почтовым  ящиком  уже  есть !"},
      {{"address", "add", "external", "--description", "R", "--address", std::string(231, 'a'), "--gateway", "GATE.BBB"},
       "Длина  внешнего  адреса  не  должна  превышать  230  символов !"},
  };
  for (const Case& c : cases) {
    const ToolRun run = Client(c.args, "ws2");
    EXPECT_EQ(run.status, 1) << c.message;
    // The library's words and ours in lines of their own.
    EXPECT_NE(run.err.find("ulmex: " + c.message + "\nulmex: the "), std::string::npos) << run.err;
  }
  // Only the gateway added first is listed, so none of the refused adds left an entry behind.
  EXPECT_EQ(Ok({"address", "list"}), "GATE.BBB  Шлюз  gateway  1\n");
  // An unknown kind is a usage error (2); removing a name that matches nothing fails (1).
  EXPECT_EQ(Client({"address", "add", "planet", "--description", "X"}, "ws2").status, 2);
  EXPECT_EQ(Client({"address", "remove", "Nobody"}, "ws2").status, 1);
}

TEST_F(AddressCommandsTest, EditRemoveAndMembership) {
  Ok({"address", "add", "group", "--description", "Team"});
  Ok({"address", "add", "individual", "--description", "Ivanov", "--name", "ivanov", "--host", "aaa", "--group", "Team"});
  // Editing by address keeps id 2, so Team's membership follows the new description and host.
  Ok({"address", "edit", "IVANOV.AAA", "--description", "Иванов И.И.", "--host", "bbb"});
  EXPECT_EQ(Ok({"group", "Team"}), "IVANOV.BBB  Иванов И.И.  individual  2\n");
  // A member is removed from a group by its id. Removing it again fails, because it is no longer a
  // member.
  Ok({"address", "group", "Team", "remove", "2"});
  EXPECT_EQ(Ok({"group", "Team"}), "");
  EXPECT_EQ(Client({"address", "group", "Team", "remove", "2"}, "ws2").status, 1);
  // After the member is added back by description, remove with --group drops only the membership,
  // and the entry itself stays, as the list shows.
  Ok({"address", "group", "Team", "add", "Иванов И.И."});
  Ok({"address", "remove", "IVANOV.BBB", "--group", "Team"});
  EXPECT_EQ(Ok({"address", "list"}), "Team  Team  group  1\nIVANOV.BBB  Иванов И.И.  individual  2\n");
  // Without --group, remove deletes the entry itself, named by description or by id.
  Ok({"address", "remove", "Team"});
  Ok({"address", "remove", "2"});
  EXPECT_EQ(Ok({"address", "list"}), "");
}

TEST_F(AddressCommandsTest, PickNeedsADisplay) {
  // setenv is not undone, so the headless interface stays set for the rest of this test process;
  // pick must then refuse and name ULMEX_UI=qt.
  setenv("ULMEX_UI", "headless", 1);
  const ToolRun run = Client({"pick"}, "ws2");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("ULMEX_UI=qt"), std::string::npos) << run.err;
  // A --sort value it does not know is a usage error.
  EXPECT_EQ(Client({"pick", "--sort", "sideways"}, "ws2").status, 2);
}

}  // namespace
}  // namespace tool_tests
