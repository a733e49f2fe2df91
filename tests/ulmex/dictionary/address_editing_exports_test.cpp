// The library's own editing exports: records made, edited, grouped and deleted without a
// dialog, with the dialogs' checks, saved at once; several programs adding at the same time.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fixtures/child_process.h"
#include "fixtures/dictionary_file_bytes.h"
#include "fixtures/ivanov_workstation.h"
#include "fixtures/post_office.h"
#include "platform/automation.h"
#include "platform/codepage.h"
#include "ulmex/addressbook/the_dictionary.h"
#include "ulmex/core/library_entry.h"
#include "ulmex/core/library_state.h"
#include "ulmex/ulmex.h"

namespace ulmex {
namespace {

using platform::cp866;
using testing::FileBytes;

// Name of the environment variable that marks a run as a child program and carries its role
// letter, which prefixes the names it adds.
constexpr const char* kRole = "ADDRESS_EDIT_CHILD";

// Address, id and kind of one listed item, comparable as a whole so a dictionary listing is
// checked in one expectation.
struct Entry {
  std::string address;
  int32_t id;
  int kind;
  bool operator==(const Entry&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Entry& e) { return out << e.address << "/" << e.id << "/" << e.kind; }

// A null array yields an empty vector; the strings are copied into std::string so the array can be
// freed right after.
std::vector<Entry> Entries(const EMADDRESSITEMARRAY* array) {
  std::vector<Entry> entries;
  for (int i = 0; array && i < array->count; ++i)
    entries.push_back({array->items[i]->address, array->items[i]->addressBookId, array->items[i]->kind});
  return entries;
}

// Lists the whole dictionary, copies the entries and frees the export's array; a nonzero status
// fails the expectation, and whatever could be copied is returned.
std::vector<Entry> Listed() {
  EMADDRESSITEMARRAY* all = nullptr;
  EXPECT_EQ(EMLADDRESSLIST(&all), 0);
  std::vector<Entry> entries = Entries(all);
  EMLFREEADDRESSITEMARRAY(all);
  return entries;
}

// Lists a group's direct members by address text (flag 0, no expansion); a failed lookup returns
// the one-item sentinel "(no group)", so a missing group differs from an empty one.
std::vector<std::string> Members(const std::string& group) {
  EMADDRESSITEMARRAY* members = nullptr;
  std::vector<std::string> texts;
  if (EMLGETGROUP(group.c_str(), &members, 0) != 0) return {"(no group)"};
  for (const Entry& e : Entries(members)) texts.push_back(e.address);
  EMLFREEADDRESSITEMARRAY(members);
  return texts;
}

class EditingExports : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ULMEX_UI", "headless", 1);
    platform::automation::reset();
    ws = std::make_unique<fixtures::Workstation>(fixtures::IvanovOnlyUser());
    LibraryEntry(LibraryInstance(), "");
    // Gateway GATE.GW (20); group "Отдел" (10) with IVANOV.AAA (1).
    fixtures::WriteFile(Local("qzmail.dic"), FileBytes::Header(20, 1, 3) +
                                                 FileBytes::MainRecord(cp866("Отдел"), 1, 10, 0, "", "", "") +
                                                 FileBytes::MainRecord("Gate", 2, 20, 0, "", "GATE", "GW") +
                                                 FileBytes::MainRecord("Ivanov", 0, 1, 0, "", "IVANOV", "AAA") +
                                                 FileBytes::Link(10, 1));
    // The start loads the qzmail.dic just written; without it the exports have no dictionary to
    // edit.
    ASSERT_NE(EMLGlobalStart(0, ws->qzwmail_ini_dos().c_str(), 1, nullptr), 0);
  }
  void TearDown() override {
    // EndDictionary writes the dictionary back if it was changed and drops it before the library
    // state and workstation are reset.
    EndDictionary();
    LibraryEntry(LibraryInstance(), "");
    platform::automation::reset();
    ws.reset();
  }
  std::filesystem::path Local(const std::string& name) { return ws->c_path("LOCALMAIL\\" + name); }

  // Clears refusal and newId before each call, so a field left by an earlier call is never read as
  // this call's; returns 0 when the record is made and 1 when refused, as the tests expect.
  uint16_t New(uint8_t kind, EMADDRESSFIELDS fields, int32_t parent = 0) {
    refusal = {};
    newId = 0;
    return EMLADDRESSNEW(kind, &fields, parent, &newId, &refusal);
  }

  std::unique_ptr<fixtures::Workstation> ws;
  EMADDRESSREFUSAL refusal{};
  int32_t newId = 0;
};

TEST_F(EditingExports, RecordsAreCheckedAsTheDialogsCheckThem) {
  // A 231-character address and a 50-character description, lengths the checks below refuse.
  const std::string a231(231, 'x'), d50(50, 'd');
  struct Case {
    uint8_t kind;
    EMADDRESSFIELDS fields;
    int32_t parent;
    uint16_t text;
    uint8_t field;
  };
  // Each row expects status 1, a text number and the field it points at: an empty host, a
  // nine-letter name, an overlong description, a gateway name already used by GATE, an overlong
  // external address, and a group with no description.
  const std::vector<Case> refused = {
      {EML_ADDR_INDIVIDUAL, {"Petrov", "PETROVICH", "", nullptr}, 0, 5018, EML_FIELD_HOST},
      {EML_ADDR_INDIVIDUAL, {"Petrov", "PETROVICH", "AA", nullptr}, 0, 5012, EML_FIELD_NAME},
      {EML_ADDR_INDIVIDUAL, {d50.c_str(), "P", "AA", nullptr}, 0, 5011, EML_FIELD_DESCRIPTION},
      {EML_ADDR_GATEWAY, {"Second", "gate", "XX", nullptr}, 0, 5024, EML_FIELD_NAME},
      {EML_ADDR_EXTERNAL, {"Rob", nullptr, nullptr, a231.c_str()}, 20, 5015, EML_FIELD_ADDRESS},
      {EML_ADDR_GROUP, {"", nullptr, nullptr, nullptr}, 0, 5018, EML_FIELD_DESCRIPTION},
  };
  for (const Case& c : refused) {
    EXPECT_EQ(New(c.kind, c.fields, c.parent), 1) << c.text;
    EXPECT_EQ(refusal.text, c.text);
    EXPECT_EQ(refusal.field, c.field) << c.text;
    EXPECT_NE(std::string(refusal.message), "") << c.text;
  }
  // Refused records add nothing: only the three records from SetUp remain.
  EXPECT_EQ(Listed().size(), 3u);
  // Wrong places: an external addressee needs a gateway, an addressee no gateway.
  EXPECT_EQ(New(EML_ADDR_EXTERNAL, {"Rob", nullptr, nullptr, "rob@x"}, 10), 1);
  EXPECT_EQ(New(EML_ADDR_INDIVIDUAL, {"P", "P", "AA", nullptr}, 20), 1);
  // A parent that does not exist is refused too, and that placement refusal carries text number 0.
  EXPECT_EQ(New(EML_ADDR_INDIVIDUAL, {"P", "P", "AA", nullptr}, 999), 1);
  EXPECT_EQ(refusal.text, 0);
}

TEST_F(EditingExports, MadeEditedGroupedAndDeletedAndSavedEachTime) {
  ASSERT_EQ(New(EML_ADDR_INDIVIDUAL, {cp866("Петров").c_str(), "petrov", "bb", nullptr}, 10), 0);
  // The new id must be above 20, the largest id already in the file, so it cannot clash.
  const int32_t petrov = newId;
  EXPECT_GT(petrov, 20);
  ASSERT_EQ(New(EML_ADDR_GROUP, {"Sub", nullptr, nullptr, nullptr}, 10), 0);
  const int32_t sub = newId;
  ASSERT_EQ(New(EML_ADDR_EXTERNAL, {"Rob", nullptr, nullptr, "rob@example.org"}, 20), 0);
  const int32_t rob = newId;
  // Name and host are upper-cased to PETROV.BB; the external joined gateway 20, not the group, so
  // it is not listed here.
  EXPECT_EQ(Members(cp866("Отдел")), (std::vector<std::string>{"IVANOV.AAA", "PETROV.BB", "Sub"}));

  // Left-out texts stay; name and host are upper-cased.
  EMADDRESSFIELDS host{nullptr, nullptr, "ccc", nullptr};
  // Only the host changes: PETROV.BB becomes PETROV.CCC.
  EXPECT_EQ(EMLADDRESSEDIT(petrov, &host, nullptr), 0);
  EMADDRESSFIELDS tooLong{nullptr, "TOOLONGNAME", nullptr, nullptr};
  // An eleven-letter name is refused with the same text 5012 as on creation, and the record keeps
  // its old name.
  EXPECT_EQ(EMLADDRESSEDIT(petrov, &tooLong, &refusal), 1);
  EXPECT_EQ(refusal.text, 5012);

  // Membership: an addressee and a group join Sub; a sub-group leaving goes to the top.
  EXPECT_EQ(EMLADDRESSMEMBER(sub, rob, 1), 0);
  // Joining twice is refused, so the member is never listed twice.
  EXPECT_EQ(EMLADDRESSMEMBER(sub, rob, 1), 1);
  EXPECT_EQ(EMLADDRESSMEMBER(sub, 10, 1), 1) << "a group cannot hold the group it lies in";
  // Flag 0 removes Sub from group 10.
  EXPECT_EQ(EMLADDRESSMEMBER(10, sub, 0), 0);
  EXPECT_EQ(Members(cp866("Отдел")), (std::vector<std::string>{"IVANOV.AAA", "PETROV.CCC"}));
  EXPECT_EQ(Members("Sub"), (std::vector<std::string>{"GATE.GW\\rob@example.org"}));

  // Deleting from a group keeps the addressee; from the dictionary removes it everywhere.
  EXPECT_EQ(EMLADDRESSDELETE(petrov, 10), 0);
  EXPECT_EQ(Members(cp866("Отдел")), (std::vector<std::string>{"IVANOV.AAA"}));
  // Group 0 deletes Rob from the dictionary, which also empties Sub; a second delete finds nothing
  // and returns 1.
  EXPECT_EQ(EMLADDRESSDELETE(rob, 0), 0);
  EXPECT_EQ(Members("Sub"), (std::vector<std::string>{}));
  EXPECT_EQ(EMLADDRESSDELETE(rob, 0), 1);

  // What another program loads now.
  EndDictionary();
  // Ending and reloading reads back only what was saved by the edits, as another program would see
  // it.
  LoadDictionary(nullptr);
  const std::vector<Entry> all = Listed();
  // The listing order is groups, then gateways, then addressees; Sub now sits at the top level and
  // Rob is gone.
  EXPECT_EQ(all, (std::vector<Entry>{{cp866("Отдел"), 10, 1}, {"Sub", sub, 1}, {"GATE.GW", 20, 2},
                                     {"IVANOV.AAA", 1, 0}, {"PETROV.CCC", petrov, 0}}));
}

// Another program of the workstation, run in a child process: adds addressees when told.
TEST(AddressEditChild, Program) {
  // Unset in a normal run, so this test is skipped unless a parent started the binary with a role.
  const auto role = fixtures::ChildRole(kRole);
  if (!role) GTEST_SKIP() << "runs as another program of SeveralPrograms";
  LibraryEntry(LibraryInstance(), "");
  // The first line from the parent is the DOS path of qzwmail.ini.
  const std::string ini = fixtures::WaitForParent();
  // Reporting "failed" instead of "ready" makes the parent's assertion on "ready" fail.
  if (EMLGlobalStart(0, ini.c_str(), 1, nullptr) == 0) return fixtures::TellParent("failed");
  fixtures::TellParent("ready");
  fixtures::WaitForParent();  // go
  int failed = 0;
  // Fifteen addressees named role plus index, A0 to A14 for role A, each added to group 10 by the
  // export.
  for (int i = 0; i < 15; ++i) {
    const std::string name = *role + std::to_string(i);
    EMADDRESSFIELDS fields{name.c_str(), name.c_str(), "AAA", nullptr};
    int32_t id = 0;
    if (EMLADDRESSNEW(EML_ADDR_INDIVIDUAL, &fields, 10, &id, nullptr) != 0) ++failed;
  }
  // The number of failed adds goes back to the parent, which expects "failed 0".
  fixtures::TellParent("failed " + std::to_string(failed));
  EndDictionary();
}

TEST_F(EditingExports, SeveralProgramsAddingAtOnceKeepEveryRecordWithItsOwnId) {
  std::vector<std::unique_ptr<fixtures::ChildProcess>> programs;
  for (const char* role : {"A", "B", "C"}) {
    // Each child reruns this binary filtered to AddressEditChild.Program, with ULMEX_ROOT at the
    // same workstation, its role letter and the headless UI.
    programs.push_back(std::make_unique<fixtures::ChildProcess>(
        std::vector<std::string>{"--gtest_filter=AddressEditChild.Program"},
        std::vector<std::pair<std::string, std::string>>{
            {"ULMEX_ROOT", ws->machine_root().string()}, {kRole, role}, {"ULMEX_UI", "headless"}}));
    programs.back()->WriteLine(ws->qzwmail_ini_dos());
  }
  // All three must be ready before any is told to go, so their adds overlap.
  for (auto& p : programs) ASSERT_TRUE(p->WaitForLine("ready"));
  for (auto& p : programs) p->WriteLine("go");
  for (auto& p : programs) EXPECT_TRUE(p->WaitForLine("failed 0"));
  for (auto& p : programs) EXPECT_EQ(p->Wait(), 0);

  const std::vector<Entry> all = Listed();  // this program takes in their saves
  std::set<int32_t> ids;
  for (const Entry& e : all) ids.insert(e.id);
  // Three SetUp records plus 3 programs times 15 additions makes 48, and each must have a distinct
  // id.
  EXPECT_EQ(all.size(), 3u + 45u);
  EXPECT_EQ(ids.size(), all.size());
  // Group 10 holds IVANOV.AAA and all 45 new addressees, 46 members.
  EXPECT_EQ(Members(cp866("Отдел")).size(), 46u);
}

}  // namespace
}  // namespace ulmex
