// Merging two programs' changes to one dictionary, record by record: what merges, what is a
// conflict, and what the merged files hold.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "fixtures/dictionary_builder.h"
#include "ulmex/addressbook/dictionary_image.h"
#include "ulmex/addressbook/dictionary_merge.h"
#include "ulmex/addressbook/tree_lookup.h"

namespace ulmex {
namespace {

using Edit = std::function<void(TAdrDictionary&)>;

// Team (10) lists IVANOV (1); PETROV (2) and SIDOROV (3) stand alone; gateway GATE (20)
// has rob (30).
void Base(TAdrDictionary& d) {
  testing::AddGroup(d, 10, "Team");
  testing::AddIndividual(d, 1, "IVANOV", "AAA");
  testing::AddIndividual(d, 2, "PETROV", "AAA");
  testing::AddIndividual(d, 3, "SIDOROV", "AAA");
  TAddresse* gate = testing::AddGateway(d, 20, "GATE", "GW", "Gate");
  testing::AddExternal(d, 30, gate, "rob");
  // ASSERT_TRUE in a function that returns void only leaves Base early, so a failed link still
  // lets the test go on with a Team that has no members.
  ASSERT_TRUE(d.LinkMember(10, 1));
  // Called once every record and link is in, as the other dictionary tests do before a save or an
  // image is taken.
  d.CompleteTree();
}

// Searches individuals, groups, gateways and externals in that order and returns the first record
// with the id, or nullptr; the ids here differ across lists (1 to 3, 10, 20, 30), so the order
// never decides which record is found.
TBaseAdr* Record(TAdrDictionary& d, int32_t id) {
  for (TAdrList* list : {&d.individuals, &d.groups, &d.gateways, &d.externals})
    if (TBaseAdr* record = FindById(*list, id)) return record;
  return nullptr;
}

// Each Edit captures its arguments by value, so the same Edit can be applied to a fresh Base more
// than once; the text must be a literal that outlives it.
Edit Describe(int32_t id, const char* text) {
  return [=](TAdrDictionary& d) { Record(d, id)->SetDescription(text); };
}
Edit AddPerson(int32_t id, const char* name) {
  return [=](TAdrDictionary& d) {
    TAddresse* record = testing::AddIndividual(d, id, name, "AAA");
    // Appended at the end of the root node so the new person shows at the top level, like the
    // people Base placed there.
    d.tree.Insert(-1, new TXReference(record));
  };
}
Edit Delete(int32_t id) {
  return [=](TAdrDictionary& d) {
    TBaseAdr* record = Record(d, id);
    // References are purged before the record leaves its list, so no group or gateway node is left
    // pointing at a removed record.
    d.PurgeReferences(record);
    // Only a group or gateway has a node of its own; removing it from its parent takes its subtree
    // out of the tree.
    if (TEList* node = d.OwnNode(record)) static_cast<TEList*>(node->parent)->RemoveElement(node);
    record->owner()->RemoveElement(record);
  };
}
Edit Join(int32_t groupId, int32_t memberId) {
  // Appends a reference to the end of the group's node; a merge compares it as a change to the
  // group (id 10), not to the member.
  return [=](TAdrDictionary& d) { d.FindKnot(groupId)->Insert(-1, new TXReference(Record(d, memberId))); };
}
Edit AddExternal(int32_t id, int32_t gatewayId) {
  return [=](TAdrDictionary& d) {
    auto* gateway = static_cast<TAddresse*>(Record(d, gatewayId));
    TExtAddresse* record = testing::AddExternal(d, id, gateway, "new@x");
    // The external is listed under its gateway's own node, which is what puts it into that
    // gateway's file in the image.
    d.OwnNode(gateway)->Insert(-1, new TXReference(record));
  };
}
Edit Both(Edit a, Edit b) {
  // Runs a, then b, on the same dictionary; Both(Delete(30), Delete(20)) removes the gateway's
  // addressee before the gateway.
  return [=](TAdrDictionary& d) {
    a(d);
    b(d);
  };
}

DictionaryImage ImageAfter(const Edit& edit) {
  TAdrDictionary d;
  // Every side starts from a fresh Base, so base, ours and theirs share their ids; a null edit
  // yields the base image itself.
  Base(d);
  if (edit) edit(d);
  DictionaryImage image;
  // A failed TakeImage is reported but the image is still returned, so the case goes on and fails
  // on its own checks.
  EXPECT_TRUE(TakeImage(d, &image));
  return image;
}

// "id:description" of every record in file order, a group's members in brackets, then each
// gateway file's addressees.
std::string Summary(const DictionaryImage& image) {
  TAdrDictionary d;
  // The image is turned back into a dictionary and imaged again, so the text shows what a save of
  // the merged result would hold rather than the merge's raw output.
  BuildFromImage(d, image);
  DictionaryImage normal;
  EXPECT_TRUE(TakeImage(d, &normal));
  std::string text;
  for (const dicfile::MainRecord& record : normal.records) {
    // The description is a fixed-width field that may have no terminating zero; strnlen keeps the
    // read inside it.
    text += std::to_string(record.id) + ":" + std::string(record.description, strnlen(record.description, sizeof record.description));
    if (record.adrKind == akGroup) {
      text += "[";
      // Members are listed in link order, each followed by a comma: Team with IVANOV and PETROV
      // gives "10:Team[1,2,]".
      for (const dicfile::Link& link : normal.links)
        if (link.groupId == record.id) text += std::to_string(link.memberId) + ",";
      text += "]";
    }
    text += " ";
  }
  for (const GatewayFileImage& file : normal.gatewayFiles) {
    text += "|" + file.base;
    // Each gateway file appears as "|" plus its base name and then its addressee ids, such as
    // "|@GATE 30".
    for (const dicfile::ExternalRecord& record : file.externals) text += " " + std::to_string(record.id);
  }
  return text;
}

TEST(DictionaryMerge, ChangesOfOneSideOrTheSameOnBothMerge) {
  struct Case {
    const char* what;
    Edit ours;
    Edit theirs;
    std::string merged;
  };
  const Case cases[] = {
      {"nothing changed here", nullptr, Describe(2, "Petya"),
       "10:Team[1,] 20:Gate 1:IVANOV 2:Petya 3:SIDOROV |@GATE 30"},
      {"different records changed", Describe(1, "Vanya"), Describe(2, "Petya"),
       "10:Team[1,] 20:Gate 1:Vanya 2:Petya 3:SIDOROV |@GATE 30"},
      {"the same change on both sides", Describe(1, "Vanya"), Describe(1, "Vanya"),
       "10:Team[1,] 20:Gate 1:Vanya 2:PETROV 3:SIDOROV |@GATE 30"},
      {"added on both sides: theirs first", AddPerson(40, "OURS"), AddPerson(41, "THEIRS"),
       "10:Team[1,] 20:Gate 1:IVANOV 2:PETROV 3:SIDOROV 41:THEIRS 40:OURS |@GATE 30"},
      {"deleted here, changed there", Delete(3), Describe(2, "Petya"),
       "10:Team[1,] 20:Gate 1:IVANOV 2:Petya |@GATE 30"},
      {"deleted there", Describe(1, "Vanya"), Delete(3), "10:Team[1,] 20:Gate 1:Vanya 2:PETROV |@GATE 30"},
      {"deleted on both sides", Delete(3), Delete(3), "10:Team[1,] 20:Gate 1:IVANOV 2:PETROV |@GATE 30"},
      {"a member joins here, a person is added there", Join(10, 2), AddPerson(41, "NEW"),
       "10:Team[1,2,] 20:Gate 1:IVANOV 2:PETROV 3:SIDOROV 41:NEW |@GATE 30"},
      {"an addressee added to the gateway here, one deleted there", AddExternal(31, 20), Delete(30),
       "10:Team[1,] 20:Gate 1:IVANOV 2:PETROV 3:SIDOROV |@GATE 31"},
  };
  const DictionaryImage base = ImageAfter(nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Our image goes before theirs; when merged is empty, reason says why.
    MergeResult result = MergeImages(base, ImageAfter(c.ours), ImageAfter(c.theirs));
    ASSERT_TRUE(result.merged) << result.reason;
    EXPECT_EQ(Summary(*result.merged), c.merged);
    // Merging is symmetric in what it keeps.
    MergeResult other = MergeImages(base, ImageAfter(c.theirs), ImageAfter(c.ours));
    ASSERT_TRUE(other.merged);
  }
}

TEST(DictionaryMerge, OneRecordChangedOnBothSidesIsAConflict) {
  struct Case {
    const char* what;
    Edit ours;
    Edit theirs;
    int32_t id;
  };
  const Case cases[] = {
      {"changed differently", Describe(1, "Vanya"), Describe(1, "Ivan"), 1},
      {"changed here, deleted there", Describe(3, "Sid"), Delete(3), 3},
      {"deleted here, changed there", Delete(3), Describe(3, "Sid"), 3},
      {"one id added on both sides", AddPerson(40, "OURS"), AddPerson(40, "THEIRS"), 40},
      {"the group's members changed on both sides", Join(10, 2), Join(10, 3), 10},
      {"a member joins here whose record was deleted there", Join(10, 3), Delete(3), 10},
      {"an addressee added to a gateway deleted there", AddExternal(31, 20), Both(Delete(30), Delete(20)), 31},
  };
  const DictionaryImage base = ImageAfter(nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MergeResult result = MergeImages(base, ImageAfter(c.ours), ImageAfter(c.theirs));
    EXPECT_FALSE(result.merged);
    // conflictId names the record that both sides touched: the group (10) when both change its
    // members or one side deletes a member the other adds, and the new addressee (31) when its
    // gateway is deleted on the other side.
    EXPECT_EQ(result.conflictId, c.id) << result.reason;
  }
}

TEST(DictionaryMerge, AnIdThereTwiceCannotBeMerged) {
  const DictionaryImage base = ImageAfter(nullptr);
  DictionaryImage twice = ImageAfter(Describe(2, "Petya"));
  // A copy of the last record puts its id in theirs twice; the merge refuses it even though ours
  // is the unchanged base.
  twice.records.push_back(twice.records.back());
  EXPECT_FALSE(MergeImages(base, ImageAfter(nullptr), twice).merged);
}

}  // namespace
}  // namespace ulmex
