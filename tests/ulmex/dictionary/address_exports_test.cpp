// A client on a configured workstation: the first EMLGlobalStart builds the dictionary from
// the local mail directory, and the address exports, bound by name and by ordinal, expand
// groups and complete typed addresses from it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/envelope_records.h"
#include "fixtures/dictionary_file_bytes.h"
#include "fixtures/ivanov_workstation.h"
#include "fixtures/post_office.h"
#include "platform/module.h"
#include "ulmex/addressbook/the_dictionary.h"
#include "ulmex/core/library_entry.h"
#include "ulmex/core/library_state.h"
#include "ulmex/ulmex.h"

namespace ulmex {
namespace {

using testing::FileBytes;

// Node AAA. Groups Team (10: IVANOV, Sub, the gateway, an external) and Sub (11: PETROV,
// IVANOV); gateway GATE.GW (20) with rob@example.org (30); IVANOV.AAA (1), PETROV.BBB (2),
// LOCAL with a blank host (3).
std::string MainFile() {
  return FileBytes::Header(30, 6, 6) + FileBytes::MainRecord("Team", 1, 10, 0, "", "", "") +
         FileBytes::MainRecord("Sub", 1, 11, 0, "", "", "") +
         FileBytes::MainRecord("Mail gateway", 2, 20, 0, "", "GATE", "GW") +
         FileBytes::MainRecord("Ivanov", 0, 1, 0, "", "IVANOV", "AAA") +
         FileBytes::MainRecord("Petrov", 0, 2, 0, "", "PETROV", "BBB") +
         FileBytes::MainRecord("Local", 0, 3, 0, "", "LOCAL", "") + FileBytes::Link(10, 1) + FileBytes::Link(10, 11) +
         FileBytes::Link(10, 20) + FileBytes::Link(10, 30) + FileBytes::Link(11, 2) + FileBytes::Link(11, 1);
}
std::string GatewayFile() { return FileBytes::Header(30, 0, 1) + FileBytes::External(20, 30, "rob@example.org", "Rob"); }

// One item as compared in the tests: address text, name, dictionary id and kind.
struct Item {
  std::string address;
  std::string name;
  int32_t id;
  int kind;
  bool operator==(const Item&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Item& item) {
  return out << "{" << item.address << ", " << item.name << ", " << item.id << ", " << item.kind << "}";
}

// Copies a returned array into values; a null array gives an empty vector.
std::vector<Item> Items(const EMADDRESSITEMARRAY* array) {
  std::vector<Item> items;
  for (int i = 0; array && i < array->count; ++i)
    items.push_back({array->items[i]->address, array->items[i]->name, array->items[i]->addressBookId,
                     array->items[i]->kind});
  return items;
}

class AddressExports : public ::testing::Test {
 protected:
  void SetUp() override {
    ws = std::make_unique<fixtures::Workstation>(fixtures::IvanovOnlyUser());
    LibraryEntry(LibraryInstance(), "");
    // The library is linked into this test program (its objects, not the shared library): its
    // module is the one named ULMEX, bound by name and ordinal as a loaded one is.
    module = platform::GetModuleHandle("ULMEX");
    ASSERT_GE(module, 32u);
    // EmlGetGroup is bound by name; the other two exports are bound by ordinal, a small integer
    // passed in place of the name: 10 for filling user info and 8 for freeing arrays.
    getGroup = platform::proc_cast<LPFNEMLGETGROUP>(platform::GetProcAddress(module, "EmlGetGroup"));
    fillUserInfo = platform::proc_cast<LPFNEMLFILLUSERINFO>(
        platform::GetProcAddress(module, reinterpret_cast<platform::LPCSTR>(uintptr_t{10})));
    freeArray = platform::proc_cast<LPFNEMLFREEADDRESSITEMARRAY>(
        platform::GetProcAddress(module, reinterpret_cast<platform::LPCSTR>(uintptr_t{8})));
    ASSERT_TRUE(getGroup && fillUserInfo && freeArray);
  }
  void TearDown() override {
    EndDictionary();
    LibraryEntry(LibraryInstance(), "");
    ws.reset();
  }

  std::filesystem::path Local(const std::string& name) { return ws->c_path("LOCALMAIL\\" + name); }
  void WriteDictionary() {
    fixtures::WriteFile(Local("qzmail.dic"), MainFile());
    fixtures::WriteFile(Local("@GATE.dic"), GatewayFile());
  }
  // ASSERT inside this helper ends only the helper, so a failed start does not stop the calling
  // test.
  void Start() { ASSERT_NE(EMLGlobalStart(0, ws->qzwmail_ini_dos().c_str(), 1, nullptr), 0); }

  // Calls the export and copies the items; when a nonzero status is expected, the export must
  // leave the result null, and freeArray is then called on null.
  std::vector<Item> Group(const char* name, int16_t expand, uint16_t expected = 0) {
    EMADDRESSITEMARRAY* result = nullptr;
    EXPECT_EQ(getGroup(name, &result, expand), expected);
    std::vector<Item> items = Items(result);
    if (expected != 0) {
      EXPECT_EQ(result, nullptr);
    }
    freeArray(result);
    return items;
  }
  // Builds an input array holding only typed address texts, completes it, copies the result and
  // frees both arrays through the export; freeing a non-null array returns 1.
  std::vector<Item> Fill(const std::vector<const char*>& typed) {
    EMADDRESSITEMARRAY* input = envelope_records::NewAddressItemArray();
    for (const char* text : typed) {
      EMADDRESSITEM* item = envelope_records::NewAddressItem();
      item->address = envelope_records::CopyText(text);
      envelope_records::AppendAddressItem(input, item);
    }
    EMADDRESSITEMARRAY* result = nullptr;
    EXPECT_EQ(fillUserInfo(input, &result), 0);
    EXPECT_NE(result, nullptr);
    std::vector<Item> items = Items(result);
    EXPECT_EQ(freeArray(result), 1);
    freeArray(input);
    return items;
  }

  std::unique_ptr<fixtures::Workstation> ws;
  platform::HINSTANCE module = 0;
  LPFNEMLGETGROUP getGroup = nullptr;
  LPFNEMLFILLUSERINFO fillUserInfo = nullptr;
  LPFNEMLFREEADDRESSITEMARRAY freeArray = nullptr;
};

// Items expected for the three leaf records; Rob's address carries his gateway's address before a
// backslash.
const Item kIvanov{"IVANOV.AAA", "Ivanov", 1, EML_ADDR_INDIVIDUAL};
const Item kPetrov{"PETROV.BBB", "Petrov", 2, EML_ADDR_INDIVIDUAL};
const Item kRob{"GATE.GW\\rob@example.org", "Rob", 30, EML_ADDR_EXTERNAL};

TEST_F(AddressExports, NothingIsFoundBeforeAStartBuildsTheDictionary) {
  WriteDictionary();
  // Before any start there is no dictionary: the group lookup fails with 1, and filling succeeds
  // but returns no items.
  Group("Team", 1, 1);
  EXPECT_EQ(Fill({"IVANOV.AAA", "Team"}), std::vector<Item>{});
  // Freeing null returns 0.
  EXPECT_EQ(freeArray(nullptr), 0);
}

TEST_F(AddressExports, GroupsExpandAndListFromTheDictionaryFile) {
  WriteDictionary();
  Start();
  // Expanding Team: Sub contributes only PETROV, since IVANOV is already in, and the gateway
  // itself is left out.
  EXPECT_EQ(Group("Team", 1), (std::vector<Item>{kIvanov, kPetrov, kRob}));
  // Without expansion, direct members appear as they are, the sub-group and the gateway each as
  // one item, in link order.
  EXPECT_EQ(Group("Team", 0), (std::vector<Item>{kIvanov, {"Sub", "Sub", 11, EML_ADDR_GROUP},
                                                 {"GATE.GW", "Mail gateway", 20, EML_ADDR_GATEWAY}, kRob}));
  // A gateway's description works as a group name and lists its external addressees.
  EXPECT_EQ(Group("Mail gateway", 0), std::vector<Item>{kRob});
  // The name must match exactly: lowercase team is not found.
  Group("team", 1, 1);
  // Without a name nothing is stored.
  EMADDRESSITEMARRAY untouched{};
  EMADDRESSITEMARRAY* result = &untouched;
  EXPECT_EQ(getGroup(nullptr, &result, 1), 1);
  EXPECT_EQ(result, &untouched);
}

TEST_F(AddressExports, TypedAddressesAreCompleted) {
  WriteDictionary();
  Start();
  // Traced: a lowercase known address becomes kIvanov; a group name becomes a group item;
  // LOCAL.AAA matches the blank-host LOCAL on node AAA; unknown NOBODY.AAA keeps its text with id
  // 0; and lowercase team names no group, giving EML_ADDR_NO_MAIL_NAME.
  EXPECT_EQ(Fill({"ivanov.aaa", "Team", "LOCAL.AAA", "gate.gw\\rob@example.org", "NOBODY.AAA", "team"}),
            (std::vector<Item>{kIvanov,
                               {"Team", "Team", 10, EML_ADDR_GROUP},
                               {"LOCAL.", "Local", 3, EML_ADDR_INDIVIDUAL},
                               kRob,
                               {"NOBODY.AAA", "NOBODY.AAA", 0, EML_ADDR_INDIVIDUAL},
                               {"team", "team", 0, EML_ADDR_NO_MAIL_NAME}}));
}

TEST_F(AddressExports, DictionaryIsBuiltOnceAndSavedWhenItGoesModified) {
  WriteDictionary();
  Start();
  TAdrDictionary* dictionary = theDictionary();
  ASSERT_NE(dictionary, nullptr);
  // A second start keeps the dictionary it has.
  fixtures::WriteFile(Local("qzmail.dic"), FileBytes::Header(0, 0, 0));
  Start();
  EXPECT_EQ(theDictionary(), dictionary);

  // Unmodified, it goes without a save.
  EndDictionary();
  // No .bak file means nothing was written.
  EXPECT_FALSE(std::filesystem::exists(Local("qzmail.bak")));

  WriteDictionary();
  LoadDictionary(nullptr);
  // Sub is removed in memory and modified is set by hand, so EndDictionary must save.
  theDictionary()->groups.RemoveElement(theDictionary()->FindGroupRecord("Sub"));
  theDictionary()->modified = 1;
  EndDictionary();
  EXPECT_EQ(theDictionary(), nullptr);
  // The previous contents of both the main file and the gateway file survive, byte for byte, as
  // .bak copies.
  EXPECT_EQ(fixtures::ReadFile(Local("qzmail.bak")), MainFile());
  EXPECT_EQ(fixtures::ReadFile(Local("@GATE.bak")), GatewayFile());
  LoadDictionary(nullptr);
  // Reloaded from the saved file, only Team is left as a group, and PETROV, reachable only through
  // Sub, drops out of Team's expansion.
  EXPECT_EQ(theDictionary()->groups.count, 1);
  EXPECT_EQ(Group("Team", 1), (std::vector<Item>{kIvanov, kRob}));
}

}  // namespace
}  // namespace ulmex
