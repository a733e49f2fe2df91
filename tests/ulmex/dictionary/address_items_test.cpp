// Items made from address records, typed addresses resolved against a dictionary, and group
// members listed and expanded.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/envelope_records.h"
#include "fixtures/dictionary_builder.h"
#include "ulmex/addressbook/address_items.h"
#include "ulmex/addressbook/address_resolution.h"

namespace ulmex {
namespace {

using namespace ulmex::testing;

// Frees a whole item array through envelope_records, so arrays built in a test are released on
// every exit path.
struct ArrayDeleter {
  void operator()(EMADDRESSITEMARRAY* array) const { envelope_records::FreeAddressItemArray(array); }
};
using ItemArray = std::unique_ptr<EMADDRESSITEMARRAY, ArrayDeleter>;
ItemArray NewArray() { return ItemArray(envelope_records::NewAddressItemArray()); }

// Address texts of the items in order; the array must not be null.
std::vector<std::string> Addresses(const EMADDRESSITEMARRAY* array) {
  std::vector<std::string> texts;
  for (int i = 0; i < array->count; ++i) texts.push_back(array->items[i]->address);
  return texts;
}

// A dictionary of the user's own node XYZ:
//   Team (2): ABC.XYZ, Sub (3) { PETROV.XYZ, ABC.XYZ }, Mail gateway GATE.GW, rob@example.org
//   Empty (4)
//   gateway GATE.GW (5) "Mail gateway" with rob@example.org (6)
//   individuals ABC.XYZ (1) "Abc Person", PETROV.XYZ (7), LOCAL + blank host (8)
class AddressDictionary : public ::testing::Test {
 protected:
  void SetUp() override {
    // Own node XYZ is what a blank host stands for when addresses are resolved.
    d.SetOwnNode("XYZ");
    abc = AddIndividual(d, 1, "ABC", "XYZ", "Abc Person");
    // Name and host are given in lowercase; the tests below find this record as PETROV.XYZ.
    petrov = AddIndividual(d, 7, "petrov", "xyz", "Petrov");
    local = AddIndividual(d, 8, "LOCAL", "", "Local one");
    team = AddGroup(d, 2, "Team");
    sub = AddGroup(d, 3, "Sub");
    AddGroup(d, 4, "Empty");
    gate = AddGateway(d, 5, "GATE", "GW", "Mail gateway");
    rob = AddExternal(d, 6, gate, "rob@example.org");
    // Links Team to ABC, Sub, the gateway and Rob, and Sub to PETROV and ABC; CompleteTree runs
    // once all links exist.
    for (auto [group, member] : std::vector<std::pair<int, int>>{{2, 1}, {2, 3}, {3, 7}, {3, 1}, {2, 5}, {2, 6}})
      ASSERT_TRUE(d.LinkMember(group, member));
    d.CompleteTree();
  }

  // Resolves typed text and makes an item from the record found; the item is kept in made, so the
  // pointer stays valid until the fixture is destroyed.
  EMADDRESSITEM* Item(const char* typed) {
    ResolvedAddress resolved = ResolveAddress(d, typed);
    EXPECT_NE(resolved.record, nullptr);
    made.emplace_back(MakeItem(*resolved.record));
    return made.back().get();
  }

  struct ItemDeleter {
    void operator()(EMADDRESSITEM* item) const { envelope_records::FreeAddressItem(item); }
  };
  TAdrDictionary d;
  TAddresse *abc, *petrov, *local, *team, *sub, *gate;
  TExtAddresse* rob;
  std::vector<std::unique_ptr<EMADDRESSITEM, ItemDeleter>> made;
};

TEST_F(AddressDictionary, ItemsMadeFromEachKindOfRecord) {
  struct Case {
    TBaseAdr* record;
    uint8_t kind;
    std::string address;
  };
  // Records outside the dictionary: one with only a description and an external with no gateway.
  TAddresse nameless;
  nameless.SetDescription("Just text \t\n");
  TExtAddresse orphan;
  orphan.SetAddress("x@y");
  for (const Case& c : std::vector<Case>{{abc, EML_ADDR_INDIVIDUAL, "ABC.XYZ"},
                                         {local, EML_ADDR_INDIVIDUAL, "LOCAL."},
                                         {team, EML_ADDR_GROUP, "Team"},
                                         {gate, EML_ADDR_GATEWAY, "GATE.GW"},
                                         {rob, EML_ADDR_EXTERNAL, "GATE.GW\\rob@example.org"},
                                         {&orphan, EML_ADDR_EXTERNAL, "x@y"},
                                         {&nameless, EML_ADDR_NO_MAIL_NAME, "Just text"}}) {
    std::unique_ptr<EMADDRESSITEM, ItemDeleter> item(MakeItem(*c.record));
    EXPECT_EQ(item->kind, c.kind) << c.address;
    EXPECT_EQ(std::string(item->address), c.address);
    // For every row, name and id come from the record itself, and state starts at 0.
    EXPECT_EQ(std::string(item->name), c.record->description());
    EXPECT_EQ(item->addressBookId, c.record->id());
    EXPECT_EQ(item->state, 0);
  }
}

TEST_F(AddressDictionary, TypedAddressesResolve) {
  struct Case {
    const char* typed;
    uint8_t kind;
    int32_t id;
    const char* address;
    const char* name;
  };
  const Case cases[] = {
      // Known addressee, in any case of the Latin letters.
      {"ABC.XYZ", EML_ADDR_INDIVIDUAL, 1, "ABC.XYZ", "Abc Person"},
      {"petrov.xyz", EML_ADDR_INDIVIDUAL, 7, "PETROV.XYZ", "Petrov"},
      // A blank host stands for the own node.
      {"LOCAL.XYZ", EML_ADDR_INDIVIDUAL, 8, "LOCAL.", "Local one"},
      // Unknown addressee: made from the text.
      {"ABC.QQQ", EML_ADDR_INDIVIDUAL, 0, "ABC.QQQ", "ABC.QQQ"},
      {"abc.qqq", EML_ADDR_INDIVIDUAL, 0, "ABC.QQQ", "abc.qqq"},
      // Group and gateway descriptions, exactly.
      {"Team", EML_ADDR_GROUP, 2, "Team", "Team"},
      {"Mail gateway", EML_ADDR_GATEWAY, 5, "GATE.GW", "Mail gateway"},
      {"team", EML_ADDR_NO_MAIL_NAME, 0, "team", "team"},
      {"ABCDEFGH", EML_ADDR_NO_MAIL_NAME, 0, "ABCDEFGH", "ABCDEFGH"},
      // External addressees behind a known gateway.
      {"GATE.GW\\rob@example.org", EML_ADDR_EXTERNAL, 6, "GATE.GW\\rob@example.org", "rob@example.org"},
      {"gate.gw\\ROB@EXAMPLE.ORG", EML_ADDR_EXTERNAL, 6, "GATE.GW\\rob@example.org", "rob@example.org"},
      {"GATE.GW\\nobody@x", EML_ADDR_EXTERNAL, 0, "GATE.GW\\nobody@x", "GATE.GW\\nobody@x"},
      {"NOGATE.GW\\rob@example.org", EML_ADDR_EXTERNAL, 0, "NOGATE.GW\\rob@example.org", "NOGATE.GW\\rob@example.org"},
      // Name or host too long: the group lookup decides, else the text itself.
      {"ABCDEFGHI.XYZ", EML_ADDR_NO_MAIL_NAME, 0, "ABCDEFGHI.XYZ", "ABCDEFGHI.XYZ"},
      {"ABC.WXYZ", EML_ADDR_INDIVIDUAL, 0, "ABC.", "ABC.WXYZ"},
  };
  // An unknown addressee's address is upper-cased while its name stays as typed, as abc.qqq shows;
  // the four-letter host of ABC.WXYZ is dropped, leaving ABC.
  for (const Case& c : cases) {
    EMADDRESSITEM* item = Item(c.typed);
    EXPECT_EQ(item->kind, c.kind) << c.typed;
    EXPECT_EQ(item->addressBookId, c.id) << c.typed;
    EXPECT_EQ(std::string(item->address), c.address) << c.typed;
    EXPECT_EQ(std::string(item->name), c.name) << c.typed;
  }
  // Null text resolves to no record.
  EXPECT_EQ(ResolveAddress(d, nullptr).record, nullptr);
}

// Dept.Sales is first read as a name and host; not finding that addressee, the lookup falls back
// to group descriptions.
TEST_F(AddressDictionary, GroupDescriptionWithADotIsFoundAfterTheAddresseeLookupFails) {
  AddGroup(d, 9, "Dept.Sales");
  EMADDRESSITEM* item = Item("Dept.Sales");
  EXPECT_EQ(item->kind, EML_ADDR_GROUP);
  EXPECT_EQ(item->addressBookId, 9);
}

TEST_F(AddressDictionary, ExpandedGroupHoldsEveryAddresseeOnceWithoutGateways) {
  ItemArray array = NewArray();
  // Expanding Team: ABC appears once though Sub holds it too, Sub is replaced by PETROV, the
  // gateway is omitted and Rob is kept.
  ExpandGroup(array.get(), d.FindGroup("Team"));
  EXPECT_EQ(Addresses(array.get()),
            (std::vector<std::string>{"ABC.XYZ", "PETROV.XYZ", "GATE.GW\\rob@example.org"}));
  // Texts already in the array are not added again.
  ExpandGroup(array.get(), d.FindGroup("Sub"));
  // Sub's members ABC and PETROV are already present, so the count stays 3.
  EXPECT_EQ(array->count, 3);
}

TEST_F(AddressDictionary, ListedMembersShowSubGroupsAndGatewaysAsOneItem) {
  ItemArray array = NewArray();
  ListMembers(array.get(), d.FindGroup("Team"));
  EXPECT_EQ(Addresses(array.get()),
            (std::vector<std::string>{"ABC.XYZ", "Sub", "GATE.GW", "GATE.GW\\rob@example.org"}));
  // ContainsItem matches Sub's own item but not PETROV, who is only inside Sub.
  EXPECT_TRUE(ContainsItem(array.get(), *sub));
  EXPECT_FALSE(ContainsItem(array.get(), *petrov));
  ItemArray empty = NewArray();
  ListMembers(empty.get(), d.FindGroup("Empty"));
  // An empty group lists nothing.
  EXPECT_EQ(empty->count, 0);
}

TEST_F(AddressDictionary, DeepChainOfSubGroupsExpands) {
  // 3000 nested groups, one addressee at the bottom.
  int32_t id = 100;
  // Ids run from 100 to 3099, each group holding the next, with PETROV linked into the last.
  AddGroup(d, id, "Top");
  for (int i = 1; i < 3000; ++i) {
    AddGroup(d, id + i, "G" + std::to_string(i));
    ASSERT_TRUE(d.LinkMember(id + i - 1, id + i));
  }
  ASSERT_TRUE(d.LinkMember(id + 2999, petrov->id()));
  ItemArray array = NewArray();
  ExpandGroup(array.get(), d.FindKnot(id));
  // Expansion reaches the addressee 2999 levels down and yields it alone.
  EXPECT_EQ(Addresses(array.get()), std::vector<std::string>{"PETROV.XYZ"});
}

}  // namespace
}  // namespace ulmex
