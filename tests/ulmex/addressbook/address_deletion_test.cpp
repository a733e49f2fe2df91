/*
 * Tests TAdrDictionary::DeleteFromGroup on a small address tree, with the confirmation dialog
 * replaced by a scripted asker. The asker records each question's description and text id, then
 * answers from a queue that each test fills in advance; a question the script did not expect fails
 * the test and is answered with cancel. The checks look at the return value (1 when the deletion
 * happened or there was nothing to do, 0 otherwise), at which records remain in the dictionary's
 * lists, at what each node shows, and that no element of the tree is left without a record.
 */
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "fixtures/dictionary_builder.h"
#include "platform/codepage.h"
#include "ulmex/addressbook/address_dictionary.h"
#include "ulmex/addressbook/delete_confirmation.h"
#include "ulmex/addressbook/tree_lookup.h"

namespace ulmex {
namespace {

using testing::AddExternal;
using testing::AddGateway;
using testing::AddGroup;
using testing::AddIndividual;
using testing::Shown;

constexpr int kYes = kAnswerYes;
constexpr int kNo = kAnswerNo;
constexpr int kAll = kAnswerAll;
constexpr int kCancel = kAnswerCancel;

// Tree of the fixture:
//   *  G(10): A B C     H(11): A, S(12): D     W(20): X1 X2     A B C D
class Deletion : public ::testing::Test {
 protected:
  void SetUp() override {
    // TearDown removes the asker so that no later code calls this lambda after the fixture it
    // captures has been destroyed.
    SetDeleteAsker([this](const DeleteQuestion& question) {
      asked.push_back(question.description);
      askedTexts.push_back(question.questionText);
      EXPECT_EQ(question.captionText, kDeleteCaptionText);
      // An empty queue means the code asked one question more than the script allows; cancel stops
      // the deletion instead of letting it carry on.
      if (answers.empty()) {
        ADD_FAILURE() << "unexpected question about " << question.description;
        return kCancel;
      }
      int answer = answers.front();
      answers.pop_front();
      return answer;
    });
    // The name is stored in cp866, while the asker expects descriptions in cp1251, so a question's
    // description is not the stored bytes.
    a = AddIndividual(d, 1, "A", "H", platform::cp866("Анна"));
    b = AddIndividual(d, 2, "B", "H");
    c = AddIndividual(d, 3, "C", "H");
    dd = AddIndividual(d, 4, "D", "H");
    g = AddGroup(d, 10, "G");
    h = AddGroup(d, 11, "H");
    s = AddGroup(d, 12, "S");
    w = AddGateway(d, 20, "GATE", "GW", "W");
    x1 = AddExternal(d, 30, w, "X1");
    x2 = AddExternal(d, 31, w, "X2");
    // G(10) holds A, B and C; H(11) holds A and the sub-group S(12); S holds D.
    for (auto [group, member] : {std::pair{10, 1}, {10, 2}, {10, 3}, {11, 1}, {12, 4}, {11, 12}})
      ASSERT_TRUE(d.LinkMember(group, member));
    d.CompleteTree();
  }
  void TearDown() override { SetDeleteAsker(nullptr); }

  void Answer(std::initializer_list<int> script) { answers.assign(script); }
  TEList* Node(int32_t id) { return d.FindKnot(id); }

  // Every element of the tree still refers to a record.
  void ExpectNoEmptyPlaces() {
    // Breadth-first walk: nodes grows while it is scanned, so it is indexed rather than iterated,
    // since push_back would invalidate iterators.
    std::vector<TEList*> nodes{&d.tree};
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      for (TElement* e = nodes[i]->head; e; e = e->next) {
        EXPECT_NE(RecordOf(e), nullptr);
        if (e->kind == kKindList) nodes.push_back(static_cast<TEList*>(e));
      }
    }
  }

  TAdrDictionary d;
  TAddresse *a, *b, *c, *dd, *g, *h, *s, *w;
  TExtAddresse *x1, *x2;
  std::deque<int> answers;
  std::vector<std::string> asked;
  std::vector<int> askedTexts;
};

TEST_F(Deletion, AnAddresseeDeletedAtTheRootLeavesEveryGroup) {
  Answer({kYes});
  EXPECT_EQ(d.DeleteFromGroup(&d.tree, a), 1);
  // Deleting at the root removes the record itself, so A also leaves G and H, and modified becomes
  // 1.
  EXPECT_EQ(asked, std::vector<std::string>{platform::cp1251("Анна")});
  EXPECT_EQ(askedTexts, std::vector<int>{kDeleteIndividualText});
  EXPECT_EQ(FindById(d.individuals, 1), nullptr);
  EXPECT_EQ(Shown(Node(10)), (std::vector<std::string>{"B", "C"}));
  EXPECT_EQ(Shown(Node(11)), std::vector<std::string>{"S"});
  EXPECT_EQ(Shown(&d.tree), (std::vector<std::string>{"G", "H", "B", "C", "D", "W"}));
  EXPECT_EQ(d.modified, 1);
  ExpectNoEmptyPlaces();
}

TEST_F(Deletion, AnAddresseeDeletedInAGroupLeavesOnlyThatGroup) {
  Answer({kYes});
  // Inside a group only the membership goes: the record stays and H still shows Anna.
  EXPECT_EQ(d.DeleteFromGroup(Node(10), a), 1);
  EXPECT_EQ(Shown(Node(10)), (std::vector<std::string>{"B", "C"}));
  EXPECT_EQ(Shown(Node(11)), (std::vector<std::string>{platform::cp866("Анна"), "S"}));
  EXPECT_EQ(FindById(d.individuals, 1), a);
}

TEST_F(Deletion, RefusingKeepsTheRecord) {
  Answer({kNo});
  EXPECT_EQ(d.DeleteFromGroup(&d.tree, a), 0);
  EXPECT_EQ(FindById(d.individuals, 1), a);
  EXPECT_EQ(d.modified, 0);
}

struct GroupScript {
  const char* what;
  std::vector<int> answers;
  int16_t result;
  // "Anna" is written in ASCII here and replaced by the encoded name in the test.
  std::vector<std::string> asked;      // descriptions asked about, in order
  // An empty list means G stayed with no members left.
  std::vector<std::string> remaining;  // members G still shows, or {"gone"} when G went
};

class GroupDeletion : public Deletion, public ::testing::WithParamInterface<GroupScript> {};

TEST_P(GroupDeletion, OffersEveryMemberOnceThenTheGroup) {
  const GroupScript& script = GetParam();
  answers.assign(script.answers.begin(), script.answers.end());
  std::string anna = platform::cp1251("Анна");
  std::vector<std::string> expectedAsked;
  for (const std::string& text : script.asked) expectedAsked.push_back(text == "Anna" ? anna : text);

  EXPECT_EQ(d.DeleteFromGroup(&d.tree, g), script.result);
  EXPECT_EQ(asked, expectedAsked);
  EXPECT_TRUE(answers.empty());
  if (script.remaining == std::vector<std::string>{"gone"}) {
    EXPECT_EQ(FindById(d.groups, 10), nullptr);
    EXPECT_EQ(Node(10), nullptr);
    EXPECT_EQ(Shown(&d.tree).front(), "H");
  } else {
    std::vector<std::string> remaining;
    for (const std::string& text : script.remaining) remaining.push_back(text == "Anna" ? platform::cp866("Анна") : text);
    EXPECT_EQ(FindById(d.groups, 10), g);
    EXPECT_EQ(Shown(Node(10)), remaining);
  }
  // Members' records stay: only their membership went.
  EXPECT_EQ(d.individuals.count, 4);
  ExpectNoEmptyPlaces();
}

INSTANTIATE_TEST_SUITE_P(
    Answers, GroupDeletion,
    ::testing::Values(
        GroupScript{"no for the first member keeps it and the group", {kNo, kYes, kYes}, 0, {"Anna", "B", "C"}, {"Anna"}},
        GroupScript{"all deletes the rest unasked", {kAll}, 1, {"Anna"}, {"gone"}},
        GroupScript{"all after a yes", {kYes, kAll}, 1, {"Anna", "B"}, {"gone"}},
        GroupScript{"cancel stops everything", {kCancel}, 0, {"Anna"}, {"Anna", "B", "C"}},
        GroupScript{"cancel in the middle keeps the rest", {kYes, kCancel}, 0, {"Anna", "B"}, {"B", "C"}},
        GroupScript{"no for the group itself keeps it empty", {kYes, kYes, kYes, kNo}, 0, {"Anna", "B", "C", "G"}, {}},
        GroupScript{"yes to everything", {kYes, kYes, kYes, kYes}, 1, {"Anna", "B", "C", "G"}, {"gone"}}),
    [](const auto& info) { return "script" + std::to_string(info.index); });

TEST_F(Deletion, EachDeleteCommandAsksAgainAfterAllOrCancel) {
  // Asked are Anna (all, deleting G unasked), B (no), C (cancel), then C again (yes): four
  // questions, so neither all nor cancel carries over to the next call.
  Answer({kAll});
  EXPECT_EQ(d.DeleteFromGroup(&d.tree, g), 1);
  Answer({kNo});
  EXPECT_EQ(d.DeleteFromGroup(&d.tree, b), 0);
  EXPECT_EQ(FindById(d.individuals, 2), b);
  Answer({kCancel});
  EXPECT_EQ(d.DeleteFromGroup(&d.tree, c), 0);
  Answer({kYes});
  EXPECT_EQ(d.DeleteFromGroup(&d.tree, c), 1);
  EXPECT_EQ(asked.size(), 4u);
}

TEST_F(Deletion, ASubGroupDeletedInItsGroupGoesAsARecord) {
  // Deleting S inside H asks about its member D first and then S, with different texts for an
  // individual and a group.
  Answer({kYes, kYes});
  EXPECT_EQ(d.DeleteFromGroup(Node(11), s), 1);
  EXPECT_EQ(asked, (std::vector<std::string>{"D", "S"}));
  EXPECT_EQ(askedTexts, (std::vector<int>{kDeleteIndividualText, kDeleteGroupText}));
  EXPECT_EQ(FindById(d.groups, 12), nullptr);
  EXPECT_EQ(Shown(Node(11)), std::vector<std::string>{platform::cp866("Анна")});
  EXPECT_EQ(FindById(d.individuals, 4), dd);  // D only left the sub-group
}

TEST_F(Deletion, AGatewayGoesOnlyAfterAllItsExternalAddressees) {
  // X1 yes and X2 no: the gateway is never asked about while X2 remains, and the call returns 0;
  // the second call deletes X2 and then the gateway.
  Answer({kYes, kNo});
  EXPECT_EQ(d.DeleteFromGroup(&d.tree, w), 0);
  EXPECT_EQ(asked, (std::vector<std::string>{"X1", "X2"}));
  EXPECT_EQ(askedTexts, (std::vector<int>{kDeleteExternalText, kDeleteExternalText}));
  EXPECT_EQ(FindById(d.externals, 30), nullptr);
  EXPECT_EQ(FindById(d.gateways, 20), w);
  EXPECT_EQ(Shown(Node(20)), std::vector<std::string>{"X2"});

  Answer({kYes, kYes});
  EXPECT_EQ(d.DeleteFromGroup(&d.tree, w), 1);
  EXPECT_EQ(askedTexts.back(), kDeleteGatewayText);
  EXPECT_EQ(d.gateways.count, 0);
  EXPECT_EQ(d.externals.count, 0);
  EXPECT_EQ(Node(20), nullptr);
  EXPECT_EQ(Shown(&d.tree), (std::vector<std::string>{"G", "H", platform::cp866("Анна"), "B", "C", "D"}));
}

TEST_F(Deletion, AnExternalAddresseeDeletedInItsGatewayLeavesEveryGroup) {
  // X1 is also made a member of G, so deleting it inside its gateway must remove it from G too.
  ASSERT_TRUE(d.LinkMember(10, 30));
  Answer({kYes});
  EXPECT_EQ(d.DeleteFromGroup(Node(20), x1), 1);
  EXPECT_EQ(FindById(d.externals, 30), nullptr);
  EXPECT_EQ(Shown(Node(20)), std::vector<std::string>{"X2"});
  EXPECT_EQ(Shown(Node(10)), (std::vector<std::string>{platform::cp866("Анна"), "B", "C"}));
}

TEST_F(Deletion, AGatewayListedInAGroupLeavesItToo) {
  ASSERT_TRUE(d.LinkMember(10, 20));
  Answer({kAll});
  EXPECT_EQ(d.DeleteFromGroup(&d.tree, w), 1);
  EXPECT_EQ(Shown(Node(10)), (std::vector<std::string>{platform::cp866("Анна"), "B", "C"}));
  ExpectNoEmptyPlaces();
}

TEST_F(Deletion, AGroupListedUnderTwoGroupsLosesBothNodes) {
  ASSERT_TRUE(d.LinkMember(10, 12));  // S also under G, as a second node
  // The new link is the last node under G; B, added only to it, is still offered, so the questions
  // are D, B, S.
  TEList* second = static_cast<TEList*>(Node(10)->tail);
  ASSERT_EQ(second->ref(), s);
  second->Insert(-1, new TXReference(b));  // a member shown only in the second node

  Answer({kYes, kYes, kYes});
  EXPECT_EQ(d.DeleteFromGroup(Node(11), s), 1);
  EXPECT_EQ(asked, (std::vector<std::string>{"D", "B", "S"}));
  EXPECT_EQ(FindById(d.groups, 12), nullptr);
  EXPECT_EQ(Node(12), nullptr);
  EXPECT_EQ(Shown(Node(10)), (std::vector<std::string>{platform::cp866("Анна"), "B", "C"}));
  ExpectNoEmptyPlaces();
}

TEST_F(Deletion, AGroupThatHoldsItselfThroughAnotherNodeIsKept) {
  // * > H(11) > S(12) > H again: deleting S reaches H, whose other node holds the walk over S.
  TEList* sNode = Node(12);
  // A node of H under S closes a loop H > S > H; with all as the answer, neither group is deleted
  // and the call returns 0.
  sNode->Insert(-1, new TKnot(1, sNode, h));
  Answer({kAll});
  EXPECT_EQ(d.DeleteFromGroup(Node(11), s), 0);
  EXPECT_EQ(FindById(d.groups, 11), h);
  EXPECT_EQ(FindById(d.groups, 12), s);
  ExpectNoEmptyPlaces();
}

TEST_F(Deletion, NothingToDoCountsAsDone) {
  // A null element and a gateway shown inside a group both return 1 without any question, and the
  // gateway's record stays.
  EXPECT_EQ(d.DeleteFromGroup(&d.tree, nullptr), 1);
  EXPECT_EQ(d.DeleteFromGroup(Node(10), w), 1);  // a gateway shown in a group: not deleted there
  EXPECT_EQ(FindById(d.gateways, 20), w);
  EXPECT_TRUE(asked.empty());
}

}  // namespace
}  // namespace ulmex
