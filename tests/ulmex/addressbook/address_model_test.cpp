/*
 * Exercises the address-book records and TAdrDictionary. Records hold fixed-width, upper-cased
 * names and hosts and descriptions of at most 49 bytes. Fixtures fill a dictionary through the
 * AddIndividual, AddGroup, AddGateway and AddExternal helpers. LinkMember places records under
 * group nodes, and CompleteTree then adds every record not yet shown. Lookups by name and host,
 * external address, group description and id are checked against fields as they are now. Id
 * allocation, and the search by tracked places, must agree with plain walks of the tree.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "fixtures/dictionary_builder.h"
#include "platform/codepage.h"
#include "ulmex/addressbook/address_dictionary.h"
#include "ulmex/addressbook/tree_lookup.h"

namespace ulmex {
namespace {

using testing::AddExternal;
using testing::AddGateway;
using testing::AddGroup;
using testing::AddIndividual;
using testing::Shown;

// Names are 7 characters wide and hosts 3, both terminated after the padding.
TEST(AddressRecords, NamesAndHostsAreUpperCaseAndBlankPadded) {
  TAddresse record;
  EXPECT_EQ(record.kind, kKindAddresse);
  record.BlankFill();  // a new record has empty fields
  EXPECT_STREQ(record.name(), "       ");
  EXPECT_STREQ(record.host(), "   ");

  record.SetName("abc");
  record.SetHost("xy");
  EXPECT_STREQ(record.name(), "ABC    ");
  EXPECT_STREQ(record.host(), "XY ");
  // Longer names are cut to 7 characters: "toolongname" keeps "TOOLONG".
  record.SetName("toolongname");
  EXPECT_STREQ(record.name(), "TOOLONG");
  // Only Latin letters change case.
  std::string cyrillic = platform::cp866("иван");
  record.SetName(cyrillic);
  // The four CP866 letters are kept byte for byte, then padded with three blanks.
  EXPECT_EQ(std::string(record.name()), cyrillic + "   ");
}

TEST(AddressRecords, DescriptionsHoldAtMost49Bytes) {
  TBaseAdr record;
  EXPECT_EQ(record.kind, kKindBaseAdr);
  std::string text49(49, 'd');
  record.SetDescription(text49);
  EXPECT_EQ(std::string(record.description()), text49);
  // The 50th byte is dropped and the first 49 are kept.
  record.SetDescription(text49 + "e");
  EXPECT_EQ(std::string(record.description()), text49);
  // The bytes a file holds after the text stay for writing it back.
  record.SetDescriptionBytes(std::string("ab\0cd", 5));
  EXPECT_STREQ(record.description(), "ab");
  // The bytes after the terminator are kept.
  EXPECT_EQ(std::string(record.description(), 5), std::string("ab\0cd", 5));
  record.SetDescription("xy");
  // SetDescription zeroes the bytes after the new text, so none of the earlier bytes survive.
  EXPECT_EQ(std::string(record.description(), 5), std::string("xy\0\0\0", 5));
}

TEST(AddressRecords, MailNameAndExternalTexts) {
  // Trailing blanks are trimmed from both parts, letters are upper-cased, and the parts are joined
  // with a dot.
  EXPECT_EQ(MailName("ABC    ", "XYZ"), "ABC.XYZ");
  // Tabs and newlines are trimmed too, but the blank inside "x y" stays.
  EXPECT_EQ(MailName("ab\t\n ", "x y "), "AB.X Y");
  // Two empty parts still give the dot.
  EXPECT_EQ(MailName("", ""), ".");

  TAddresse gateway;
  gateway.SetName("smtp");
  gateway.SetHost("gw");
  TExtAddresse external;
  EXPECT_EQ(external.kind, kKindExtAddresse);
  external.SetAddress("user@example.org");
  // Without a gateway, only the address is shown.
  EXPECT_EQ(ExternalDisplayText(external), "user@example.org");
  external.gateway = &gateway;
  // With a gateway, the gateway's mail name and a backslash come first.
  EXPECT_EQ(ExternalDisplayText(external), "SMTP.GW\\user@example.org");
}

// The records have clashes built in: sameNamedGateway shares the description "Friends" with the
// group, and the external address is stored in mixed case. CompleteTree gives the group a node for
// FindGroup.
class DictionaryLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    // A record with a blank host is looked up under this node name.
    dictionary.SetOwnNode("own");
    abc = AddIndividual(dictionary, 1, "ABC", "XYZ", "Abc at Xyz");
    local = AddIndividual(dictionary, 2, "LOCAL", "", "Local user");
    ivan = AddIndividual(dictionary, 3, platform::cp866("ИВАН"), "XYZ");
    group = AddGroup(dictionary, 10, "Friends");
    gateway = AddGateway(dictionary, 20, "SMTP", "GW", "Internet");
    sameNamedGateway = AddGateway(dictionary, 21, "FAX", "GW", "Friends");
    external = AddExternal(dictionary, 30, gateway, "User@Example.ORG");
    dictionary.CompleteTree();
  }

  TAdrDictionary dictionary;
  TAddresse* abc;
  TAddresse* local;
  TAddresse* ivan;
  TAddresse* group;
  TAddresse* gateway;
  TAddresse* sameNamedGateway;
  TExtAddresse* external;
};

TEST_F(DictionaryLookup, AddresseesByNameAndHost) {
  struct Case {
    const char* name;
    const char* host;
    TAddresse* expected;
  };
  // A blank host is matched by the own node name in any case, or by a blank host, but by no other
  // host.
  const Case cases[] = {
      {"ABC    ", "XYZ", abc},
      {"abc", "xyz", abc},      // Latin letters in any case, padding implied
      {"ABC", "XY", nullptr},                      // another host
      {"ABCD", "XYZ", nullptr},                    // another name
      {"LOCAL  ", "OWN", local},  // a blank host is the own node
      {"LOCAL", "own", local},
      {"LOCAL", "XYZ", nullptr},                   // ... and no other
      {"LOCAL", "", local},     // a blank host matches itself
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "." + c.host);
    EXPECT_EQ(dictionary.FindAddressee(c.name, c.host), c.expected);
  }
  // Cyrillic letters are compared as they are.
  EXPECT_EQ(dictionary.FindAddressee(platform::cp866("ИВАН").c_str(), "XYZ"), ivan);
  EXPECT_EQ(dictionary.FindAddressee(platform::cp866("иван").c_str(), "XYZ"), nullptr);
  // A null name finds nothing.
  EXPECT_EQ(dictionary.FindAddressee(nullptr, "XYZ"), nullptr);

  EXPECT_EQ(dictionary.FindGateway("smtp", "gw"), gateway);
  // FindGateway searches only gateways, so the individual ABC.XYZ is not found.
  EXPECT_EQ(dictionary.FindGateway("ABC", "XYZ"), nullptr);
}

TEST_F(DictionaryLookup, TheFirstOfEqualRecordsInListOrderIsFound) {
  TAddresse* second = AddIndividual(dictionary, 4, "ABC", "XYZ", "second");
  // Two records share ABC.XYZ, and the one earlier in the list is found.
  EXPECT_EQ(dictionary.FindAddressee("ABC", "XYZ"), abc);
  dictionary.individuals.RemoveElement(abc);
  EXPECT_EQ(dictionary.FindAddressee("ABC", "XYZ"), second);
  auto* first = new TAddresse;
  first->SetName("ABC");
  first->SetHost("XYZ");
  // Inserted at 0, this record comes first and is found.
  dictionary.individuals.Insert(0, first);
  EXPECT_EQ(dictionary.FindAddressee("ABC", "XYZ"), first);
  auto* middle = new TAddresse;
  middle->SetId(4);
  // The list is now first, middle, local, ivan, second. Both middle and second have id 4, and the
  // earlier one, middle, is found.
  dictionary.individuals.Insert(1, middle);
  EXPECT_EQ(FindById(dictionary.individuals, 4), middle);
}

TEST_F(DictionaryLookup, ExternalAddressesOverAtMost232Characters) {
  EXPECT_EQ(dictionary.FindExternal("user@example.org"), external);
  EXPECT_EQ(dictionary.FindExternal("user@example.net"), nullptr);

  std::string address(232, 'a');
  TExtAddresse* longOne = AddExternal(dictionary, 31, gateway, address);
  // Only the first 232 characters are compared. A longer address whose first 232 characters match
  // is found, while a 231-character prefix is not.
  EXPECT_EQ(dictionary.FindExternal((address + "tail").c_str()), longOne);
  EXPECT_EQ(dictionary.FindExternal(address.substr(0, 231).c_str()), nullptr);
}

TEST_F(DictionaryLookup, GroupsByTheirExactDescriptionBeforeGateways) {
  EXPECT_EQ(dictionary.FindGroupRecord("Friends"), group);
  // The description is compared exactly, so letter case matters.
  EXPECT_EQ(dictionary.FindGroupRecord("friends"), nullptr);
  EXPECT_EQ(dictionary.FindGroup("friends"), nullptr);
  // Gateways are searched too, but after groups: "Friends" finds the group, not sameNamedGateway,
  // while "Internet" finds the gateway.
  EXPECT_EQ(dictionary.FindGroupRecord("Internet"), gateway);
  TEList* node = dictionary.FindGroup("Friends");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->ref(), group);
  // FindGroup gives the tree node whose ref is the found record.
  EXPECT_EQ(dictionary.FindGroup("Internet")->ref(), gateway);
  EXPECT_EQ(dictionary.FindGroup(nullptr), nullptr);
}

TEST_F(DictionaryLookup, EditedRecordsAreFoundByTheirNewTexts) {
  group->SetDescription("Colleagues");
  // Once the group is renamed, "Friends" falls through to the gateway with the same description.
  EXPECT_EQ(dictionary.FindGroupRecord("Friends"), sameNamedGateway);
  EXPECT_EQ(dictionary.FindGroup("Colleagues")->ref(), group);

  abc->SetName("abd");
  EXPECT_EQ(dictionary.FindAddressee("ABC", "XYZ"), nullptr);
  // SetName upper-cases "abd", and the lookup reads the current fields, not the ones the record
  // was added with.
  EXPECT_EQ(dictionary.FindAddressee("ABD", "XYZ"), abc);

  external->SetAddress("other@example.org");
  EXPECT_EQ(dictionary.FindExternal("OTHER@example.org"), external);

  abc->SetId(77);
  // FindById and MaxId both follow the changed id.
  EXPECT_EQ(FindById(dictionary.individuals, 1), nullptr);
  EXPECT_EQ(FindById(dictionary.individuals, 77), abc);
  EXPECT_EQ(dictionary.MaxId(), 77);
}

TEST(DictionaryIds, MaxIdIsTheLargestIdOfTheFourLists) {
  TAdrDictionary dictionary;
  // An empty dictionary gives 0.
  EXPECT_EQ(dictionary.MaxId(), 0);
  AddIndividual(dictionary, -5, "A", "B");
  EXPECT_EQ(dictionary.MaxId(), -5);  // signed comparison, not 0
  dictionary.individuals.Clear();

  std::vector<TAddresse*> records;
  for (int id = 1; id <= 40; ++id) records.push_back(AddIndividual(dictionary, id, "N" + std::to_string(id), "H"));
  // records[6] is the record with id 7.
  dictionary.individuals.RemoveElement(records[6]);
  EXPECT_EQ(dictionary.MaxId(), 40);  // a new record gets 41, even with 7 gone
  AddGroup(dictionary, 50, "G");
  EXPECT_EQ(dictionary.MaxId(), 50);
  dictionary.groups.Clear();
  dictionary.individuals.RemoveElement(records[39]);
  // With the groups cleared and id 40 removed, 39 is the largest id left.
  EXPECT_EQ(dictionary.MaxId(), 39);
}

// Deleting the record with the highest id must not free that id for the next new record.
TEST(DictionaryIds, NewIdsAreNeverGivenAgainWhileLoaded) {
  TAdrDictionary dictionary;
  // An empty dictionary starts at 1.
  EXPECT_EQ(dictionary.NewId(), 1);
  AddIndividual(dictionary, 5, "A", "H");
  TAddresse* highest = AddIndividual(dictionary, 9, "B", "H");
  EXPECT_EQ(dictionary.NewId(), 10);  // above the records, and above the 1 given before
  dictionary.individuals.RemoveElement(highest);
  EXPECT_EQ(dictionary.MaxId(), 5);
  // The highest record is gone and MaxId has dropped to 5, yet NewId gives 11 because the
  // high-water mark 10 is remembered.
  EXPECT_EQ(dictionary.NewId(), 11);
  dictionary.RaiseHighWater(40);  // ids another program gave
  EXPECT_EQ(dictionary.NewId(), 41);
  dictionary.RaiseHighWater(7);  // a lower mark changes nothing
  EXPECT_EQ(dictionary.NewId(), 42);
  AddIndividual(dictionary, std::numeric_limits<int32_t>::max(), "C", "H");
  // One past INT32_MAX cannot be held in int32_t, so 0 is expected.
  EXPECT_EQ(dictionary.NewId(), 0);  // used up: no id is given twice
}

// SetUp makes records but no links and runs no CompleteTree, so each test builds the tree from its
// own LinkMember calls, in its own order.
class DictionaryLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    a = AddIndividual(dictionary, 1, "A", "H");
    b = AddIndividual(dictionary, 2, "B", "H");
    top = AddGroup(dictionary, 10, "Top");
    sub = AddGroup(dictionary, 11, "Sub");
    other = AddGroup(dictionary, 12, "Other");
    lonely = AddGroup(dictionary, 13, "Lonely");
    gateway = AddGateway(dictionary, 20, "GATE", "GW", "Gate");
    x1 = AddExternal(dictionary, 30, gateway, "x1");
    x2 = AddExternal(dictionary, 31, gateway, "x2");
  }

  TAdrDictionary dictionary;
  TAddresse *a, *b, *top, *sub, *other, *lonely, *gateway;
  TExtAddresse *x1, *x2;
};

TEST_F(DictionaryLinks, ASubGroupFirstShownAtTheTopMovesUnderItsGroup) {
  ASSERT_TRUE(dictionary.LinkMember(11, 1));  // Sub gets a top-level node holding A
  TEList* subNode = dictionary.FindKnot(11);
  ASSERT_NE(subNode, nullptr);
  // The first link of a group shows that group's node at the root.
  EXPECT_EQ(subNode->parent, &dictionary.tree);

  ASSERT_TRUE(dictionary.LinkMember(10, 11));  // Top lists Sub: the node moves, with A in it
  ASSERT_TRUE(dictionary.LinkMember(10, 2));
  TEList* topNode = dictionary.FindKnot(10);
  EXPECT_EQ(Shown(&dictionary.tree), std::vector<std::string>{"Top"});
  // Members are shown in the order they were linked: Sub first, then B.
  EXPECT_EQ(Shown(topNode), (std::vector<std::string>{"Sub", "B"}));
  // The node is moved, not copied: it is the same object, now under Top.
  EXPECT_EQ(dictionary.FindKnot(11), subNode);
  EXPECT_EQ(subNode->parent, topNode);
  EXPECT_EQ(Shown(subNode), std::vector<std::string>{"A"});

  // Listed under a second group it gets a second, empty node there; its members stay.
  ASSERT_TRUE(dictionary.LinkMember(12, 11));
  TEList* otherNode = dictionary.FindKnot(12);
  EXPECT_EQ(Shown(otherNode), std::vector<std::string>{"Sub"});
  // The node under Other is a new one, not the moved node.
  EXPECT_NE(otherNode->head, subNode);
  EXPECT_EQ(static_cast<TEList*>(otherNode->head)->parent, otherNode);
  EXPECT_EQ(dictionary.FindKnot(11), subNode);  // the first node in tree order
  ASSERT_TRUE(dictionary.LinkMember(11, 2));
  // Linking into Sub adds only to its first node.
  EXPECT_EQ(Shown(subNode), (std::vector<std::string>{"A", "B"}));
}

TEST_F(DictionaryLinks, ALinkThatWouldMakeAGroupHoldItselfIsSkipped) {
  ASSERT_TRUE(dictionary.LinkMember(11, 1));
  ASSERT_TRUE(dictionary.LinkMember(10, 11));  // Top holds Sub
  EXPECT_TRUE(dictionary.LinkMember(11, 10));  // Sub lists Top: skipped, reading goes on
  // A group listing itself is skipped in the same way.
  EXPECT_TRUE(dictionary.LinkMember(10, 10));
  EXPECT_EQ(Shown(&dictionary.tree), std::vector<std::string>{"Top"});
  EXPECT_EQ(Shown(dictionary.FindKnot(11)), std::vector<std::string>{"A"});
  // Neither skipped link changed the tree.
  EXPECT_EQ(Shown(dictionary.FindKnot(10)), std::vector<std::string>{"Sub"});
}

TEST_F(DictionaryLinks, LinksToUnknownRecordsStopTheReading) {
  EXPECT_FALSE(dictionary.LinkMember(99, 1));  // no such group
  // Both links fail; the unknown member is looked up only after the group's node is made.
  EXPECT_FALSE(dictionary.LinkMember(10, 99));  // no such member
  // The group's node made before the member was looked for stays.
  EXPECT_EQ(Shown(&dictionary.tree), std::vector<std::string>{"Top"});
}

TEST_F(DictionaryLinks, CompletingTheTreeShowsEveryRecord) {
  ASSERT_TRUE(dictionary.LinkMember(10, 1));
  ASSERT_TRUE(dictionary.LinkMember(10, 30));  // an external addressee as a member
  ASSERT_TRUE(dictionary.LinkMember(10, 20));  // a gateway as a member becomes a leaf
  dictionary.CompleteTree();

  // The root lists each group's node, then the individuals A and B, then the gateway's node. A
  // stays at the root although it is a member of Top, and the externals are not at the root.
  EXPECT_EQ(Shown(&dictionary.tree), (std::vector<std::string>{"Top", "Sub", "Other", "Lonely", "A", "B", "Gate"}));
  // Inside Top, the external shows as x1 and the gateway as a leaf.
  EXPECT_EQ(Shown(dictionary.FindKnot(10)), (std::vector<std::string>{"A", "x1", "Gate"}));
  // The gateway's own node ends the root and holds both externals.
  TEList* gateNode = static_cast<TEList*>(dictionary.tree.tail);
  EXPECT_EQ(gateNode->ref(), gateway);
  EXPECT_EQ(Shown(gateNode), (std::vector<std::string>{"x1", "x2"}));
  // Id 0 gives the root itself.
  EXPECT_EQ(dictionary.FindKnot(0), &dictionary.tree);
}

// The tracked places must answer exactly as walks of the tree do, wherever a record is shown
// once, several times or not at all.
TEST_F(DictionaryLinks, IndexedSearchesAnswerAsTreeWalksDo) {
  // Sub is linked under both Top and Other, and the gateway is linked before CompleteTree gives it
  // a node. Ids are therefore found once, twice, as a leaf and as a node.
  ASSERT_TRUE(dictionary.LinkMember(11, 1));
  ASSERT_TRUE(dictionary.LinkMember(10, 11));
  ASSERT_TRUE(dictionary.LinkMember(12, 11));  // Sub in two places
  ASSERT_TRUE(dictionary.LinkMember(12, 20));  // the gateway as a member, before its own node
  ASSERT_TRUE(dictionary.LinkMember(12, 2));
  ASSERT_TRUE(dictionary.LinkMember(10, 2));
  dictionary.CompleteTree();

  // A breadth-first walk gathers every list node, including the second Sub node under Other.
  std::vector<TEList*> nodes{&dictionary.tree};
  for (std::size_t i = 0; i < nodes.size(); ++i)
    for (TElement* e = nodes[i]->head; e; e = e->next)
      if (e->kind == kKindList) nodes.push_back(static_cast<TEList*>(e));

  // The unknown id 99 and leaf-only ids are included, so both searches must also agree on null.
  for (int32_t id : {0, 1, 2, 10, 11, 12, 13, 20, 30, 31, 99}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(dictionary.FindKnot(id), FindKnot(&dictionary.tree, id));
  }
  for (TEList* node : nodes) {
    for (TBaseAdr* record : std::initializer_list<TBaseAdr*>{a, b, top, sub, other, gateway, x1, x2}) {
      TElement* walked = nullptr;
      // FindMember must return the first element in the node whose referred record matches, or
      // null when there is none.
      for (TElement* e = node->head; e && !walked; e = e->next)
        if (RefOf(e) == record) walked = e;
      EXPECT_EQ(FindMember(node, record), walked);
    }
  }
}

}  // namespace
}  // namespace ulmex
