// The address selection dialog 7200 on a workstation's dictionary, driven through the
// automation hook: the group path, the members, choosing in single and multiple mode, the
// result list, creating, and the save when the dialog closes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "common/envelope_records.h"
#include "fixtures/child_process.h"
#include "fixtures/dictionary_file_bytes.h"
#include "fixtures/ivanov_workstation.h"
#include "fixtures/post_office.h"
#include "platform/automation.h"
#include "platform/codepage.h"
#include "platform/controls.h"
#include "platform/module.h"
#include "platform/window.h"
#include "ulmex/addressbook/address_edit_dialogs.h"
#include "ulmex/addressbook/delete_confirmation.h"
#include "ulmex/addressbook/the_dictionary.h"
#include "ulmex/core/library_entry.h"
#include "ulmex/core/library_state.h"
#include "ulmex/ulmex.h"

namespace ulmex {
namespace {

namespace automation = platform::automation;
using platform::cp866;
using testing::FileBytes;

// List boxes hold Windows-1251 text; converting it to UTF-8 lets it be compared with the literals
// here, whereas the file holds cp866 descriptions.
std::string Utf8(const std::string& cp1251) { return platform::to_utf8(platform::CodePage::Cp1251, cp1251); }

// Node AAA. "Отдел" (10): Иванов, the sub-group "Бухгалтерия" (11), Rob; "Бухгалтерия":
// Петров, Иванов. Gateway "Шлюз" GATE.GW (20) with Rob (30). Иванов IVANOV.AAA (1), Петров
// PETROV.BBB (2), Сидоров SIDOROV.AAA (3).
std::string MainFile() {
  // The header's counts must match what follows: 5 links and 6 records, the highest id being 30
  // (Rob's). Kind 1 is a group, 2 a gateway and 0 an addressee, as in the file tests.
  return FileBytes::Header(30, 5, 6) + FileBytes::MainRecord(cp866("Отдел"), 1, 10, 0, "", "", "") +
         FileBytes::MainRecord(cp866("Бухгалтерия"), 1, 11, 0, "", "", "") +
         FileBytes::MainRecord(cp866("Шлюз"), 2, 20, 0, "", "GATE", "GW") +
         FileBytes::MainRecord(cp866("Иванов"), 0, 1, 0, "", "IVANOV", "AAA") +
         FileBytes::MainRecord(cp866("Петров"), 0, 2, 0, "", "PETROV", "BBB") +
         FileBytes::MainRecord(cp866("Сидоров"), 0, 3, 0, "", "SIDOROV", "AAA") + FileBytes::Link(10, 1) +
         FileBytes::Link(10, 11) + FileBytes::Link(10, 30) + FileBytes::Link(11, 2) + FileBytes::Link(11, 1);
}

std::vector<std::string> Lines(platform::HWND list) {
  std::vector<std::string> lines;
  const auto count = platform::SendMessage(list, LB_GETCOUNT, 0, 0);
  for (platform::LRESULT i = 0; i < count; ++i) {
    // LB_GETTEXTLEN gives the length without the terminating zero that LB_GETTEXT writes, hence
    // the extra byte, which is popped off afterwards.
    std::string text(static_cast<size_t>(platform::SendMessage(list, LB_GETTEXTLEN, i, 0)) + 1, '\0');
    platform::SendMessage(list, LB_GETTEXT, i, reinterpret_cast<platform::LPARAM>(text.data()));
    text.pop_back();
    lines.push_back(Utf8(text));
  }
  return lines;
}

std::vector<std::string> Addresses(const EMADDRESSITEMARRAY* array) {
  std::vector<std::string> texts;
  // A null array yields an empty list, so a call that returned nothing still compares with Lst{}.
  for (int i = 0; array && i < array->count; ++i) texts.push_back(array->items[i]->address);
  return texts;
}

using Lst = std::vector<std::string>;

class SelectionDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before the library starts, so the dialogs open headless for the automation hook to
    // drive.
    setenv("ULMEX_UI", "headless", 1);
    ws = std::make_unique<fixtures::Workstation>(fixtures::IvanovOnlyUser());
    automation::reset();
    LibraryEntry(LibraryInstance(), "");
    // The files are written before Start, so the session reads this dictionary and this gateway
    // file.
    fixtures::WriteFile(Local("qzmail.dic"), MainFile());
    fixtures::WriteFile(Local("@GATE.dic"), FileBytes::Header(30, 0, 1) + FileBytes::External(20, 30, "rob@example.org", "Rob"));
  }
  void TearDown() override {
    // The order is reset first because ListsFollowTheChosenOrder changes it; the workstation is
    // reset last, once the library has let go of its files.
    SetAddressOrder(kOrderAsStored);
    EndDictionary();
    WEP(WEP_FREE_DLL);
    LibraryEntry(LibraryInstance(), "");
    automation::reset();
    ws.reset();
  }
  std::filesystem::path Local(const std::string& name) { return ws->c_path("LOCALMAIL\\" + name); }
  void Start() { ASSERT_NE(EMLGlobalStart(0, ws->qzwmail_ini_dos().c_str(), 1, nullptr), 0); }
  std::string MainFileNow() {
    std::ifstream in(Local("qzmail.dic"), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // Runs the selection with the script acting in the dialog.
  int16_t Select(int16_t flags, const std::function<void(automation::Dialog&)>& script,
                 const EMADDRESSITEMARRAY* initial = nullptr) {
    // The script runs once, when dialog 7200 opens; the registration stays active only while this
    // call lasts.
    automation::Registration run = automation::on(automation::dialog(7200), script, 1);
    // Starts as a pointer that is not null, so resultIsNull shows that the call itself stored a
    // null.
    EMADDRESSITEMARRAY* chosen = reinterpret_cast<EMADDRESSITEMARRAY*>(1);
    const int16_t r = EMLSELECTADDRESS(0, initial, &chosen, nullptr, flags);
    result = Addresses(chosen);
    resultIsNull = chosen == nullptr;
    // result already holds copies of the address strings, so the array is freed before the test
    // reads them.
    EMLFREEADDRESSITEMARRAY(chosen);
    return r;
  }

  std::unique_ptr<fixtures::Workstation> ws;
  Lst result;
  bool resultIsNull = false;
};

TEST_F(SelectionDialog, PathListIndentsAndNavigatesTheGroupTree) {
  Start();
  Lst atOpen, members, afterDown, subMembers, afterDeeper, afterUp, address;
  Select(0, [&](automation::Dialog& d) {
    // 201 is the path list, 200 the members of the group the path points at, 208 the chosen
    // member's address and 202 the list of what has been chosen.
    atOpen = Lines(d.item(201));
    members = Lines(d.item(200));
    d.select(200, 1);
    address.push_back(d.text(208));
    d.double_click_item(201, 1);  // down into "Отдел"
    afterDown = Lines(d.item(201));
    subMembers = Lines(d.item(200));
    d.select(200, 1);
    address.push_back(d.text(208));
    d.double_click_item(201, 2);  // down into "Бухгалтерия"
    afterDeeper = Lines(d.item(201));
    d.select(201, 1);  // a path line shows its members without moving the path
    subMembers.push_back("--");
    for (const std::string& s : Lines(d.item(200))) subMembers.push_back(s);
    d.double_click_item(201, 0);  // back to the root
    afterUp = Lines(d.item(201));
    d.escape();
  });
  EXPECT_EQ(atOpen, (Lst{"*", "   Отдел", "   Шлюз"}));
  EXPECT_EQ(members, (Lst{"Иванов", "Петров", "Сидоров"}));
  EXPECT_EQ(afterDown, (Lst{"*", "   Отдел", "      Бухгалтерия"}));
  EXPECT_EQ(subMembers, (Lst{"Иванов", "Rob", "--", "Иванов", "Rob"}));
  EXPECT_EQ(afterDeeper, (Lst{"*", "   Отдел", "      Бухгалтерия"}));
  EXPECT_EQ(afterUp, atOpen);
  EXPECT_EQ(address, (Lst{"PETROV.BBB", "rob@example.org"}));
}

TEST_F(SelectionDialog, SingleModeReplacesTheChoiceAndNamesTheButton) {
  Start();
  Lst buttons, selected;
  bool chooseEnabledOnGroups = true, expandEnabled = true;
  const int16_t r = Select(0, [&](automation::Dialog& d) {
    expandEnabled = platform::IsWindowEnabled(d.item(209));
    buttons.push_back(Utf8(d.text(206)));
    // A double click on member 0 chooses Иванов; once something is chosen, the single-mode button
    // reads "Заменить", and clicking it with Петров selected leaves only Петров.
    d.double_click_item(200, 0);
    buttons.push_back(Utf8(d.text(206)));
    d.select(200, 1);
    d.click(206);
    selected = Lines(d.item(202));
    // With a path line selected instead of a member, button 206 is disabled and its label goes
    // back to "Выбрать".
    d.select(201, 1);
    chooseEnabledOnGroups = platform::IsWindowEnabled(d.item(206));
    buttons.push_back(Utf8(d.text(206)));
    d.click(1);
  });
  EXPECT_EQ(r, 1);
  EXPECT_FALSE(expandEnabled);
  EXPECT_EQ(buttons, (Lst{"Выбрать", "Заменить", "Выбрать"}));
  EXPECT_FALSE(chooseEnabledOnGroups);
  EXPECT_EQ(selected, (Lst{"Петров"}));
  EXPECT_EQ(result, (Lst{"PETROV.BBB"}));
}

TEST_F(SelectionDialog, MultipleModeExpandsGroupsOnceEachAndKeepsWhatWasChosen) {
  Start();
  EMADDRESSITEMARRAY* initial = envelope_records::NewAddressItemArray();
  EMADDRESSITEM* item = envelope_records::NewAddressItem();
  item->address = envelope_records::CopyText("PETROV.BBB");
  item->name = envelope_records::CopyText(cp866("Петров").c_str());
  envelope_records::AppendAddressItem(initial, item);
  bool expandChecked = false, expandEnabled = true;
  Lst selected;
  // Flags 3 open with group expansion checked and disabled. "Отдел" expands to Иванов,
  // Бухгалтерия's Петров and Иванов, and Rob; the entries already chosen are skipped, which adds
  // only Иванов and Rob after the Петров passed in.
  const int16_t r = Select(3, [&](automation::Dialog& d) {
    expandChecked = d.checked(209);
    expandEnabled = platform::IsWindowEnabled(d.item(209));
    d.select(201, 1);  // "Отдел"
    d.click(206);
    d.click(206);      // the group's members are all there: nothing more
    selected = Lines(d.item(202));
    d.click(1);
  }, initial);
  EXPECT_EQ(r, 1);
  EXPECT_TRUE(expandChecked);
  EXPECT_FALSE(expandEnabled);
  EXPECT_EQ(selected, (Lst{"Петров", "Иванов", "Rob"}));
  EXPECT_EQ(result, (Lst{"PETROV.BBB", "IVANOV.AAA", "GATE.GW\\rob@example.org"}));
  // The dialog works on a copy: the array passed in still holds only Петров.
  EXPECT_EQ(Addresses(initial), (Lst{"PETROV.BBB"}));

  // Choosing what is already chosen changes nothing: OK answers 2.
  EXPECT_EQ(Select(1, [&](automation::Dialog& d) {
              // Member 1 is Петров, who is already chosen, so nothing changes and OK returns 2
              // instead of 1.
              d.double_click_item(200, 1);
              d.click(1);
            }, initial),
            2);
  EXPECT_EQ(result, (Lst{"PETROV.BBB"}));
  EMLFREEADDRESSITEMARRAY(initial);
}

TEST_F(SelectionDialog, DeletingResultLinesKeepsASelectionUntilNoneIsLeft) {
  Start();
  int afterLast = -2, afterOnly = -2;
  Lst left;
  Select(1, [&](automation::Dialog& d) {
    // Chooses the three root members, Иванов, Петров and Сидоров, in that order.
    for (int i = 0; i < 3; ++i) d.double_click_item(200, i);
    d.select(202, 2);
    d.click(141);
    // With the last line (2) deleted, the selection moves to the new last line, 1; the starting
    // value -2 differs from both this and the -1 that LB_GETCURSEL returns when nothing is
    // selected.
    afterLast = static_cast<int>(platform::SendMessage(d.item(202), LB_GETCURSEL, 0, 0));
    d.select(202, 0);
    d.click(141);
    d.select(202, 0);
    d.click(141);
    afterOnly = static_cast<int>(platform::SendMessage(d.item(202), LB_GETCURSEL, 0, 0));
    left = Lines(d.item(202));
    d.click(1);
  });
  EXPECT_EQ(afterLast, 1);
  EXPECT_EQ(afterOnly, -1);
  EXPECT_EQ(left, Lst{});
  EXPECT_EQ(result, Lst{});
}

TEST_F(SelectionDialog, CancelAfterCreatingSavesTheDictionaryAndReturnsNothing) {
  Start();
  // Dialog 7201 is registered with no count, so it fills in any edit dialog that opens during the
  // test; the name typed in lower case is found upper-cased in the file.
  automation::Registration fill = automation::on(automation::dialog(7201), [](automation::Dialog& d) {
    d.set_text(135, platform::cp1251("Новиков"));
    d.set_text(136, "novikov");
    d.set_text(137, "aaa");
    d.click(1);
  });
  Lst members;
  const int16_t r = Select(1, [&](automation::Dialog& d) {
    d.double_click_item(201, 1);  // in "Отдел"
    d.select(200, 0);
    // 203 creates an addressee in the group the path points at; it joins "Отдел" as its last
    // member.
    d.click(203);
    members = Lines(d.item(200));
    d.double_click_item(200, 0);
    d.click(2);
  });
  EXPECT_EQ(r, 0);
  EXPECT_TRUE(resultIsNull);
  EXPECT_EQ(members, (Lst{"Иванов", "Rob", "Новиков"}));
  // Cancel returns 0 and a null list, but the new addressee has already been saved to the main
  // file.
  EXPECT_NE(MainFileNow().find("NOVIKOV"), std::string::npos);
  // The new addressee is in the group and at the root.
  EMADDRESSITEMARRAY* group = nullptr;
  ASSERT_EQ(EMLGETGROUP(cp866("Отдел").c_str(), &group, 0), 0);
  // A group's members come out as addresses: the sub-group as its cp866 name and Rob as gateway
  // name and host, a backslash, then his address.
  EXPECT_EQ(Addresses(group), (Lst{"IVANOV.AAA", cp866("Бухгалтерия"), "GATE.GW\\rob@example.org", "NOVIKOV.AAA"}));
  EMLFREEADDRESSITEMARRAY(group);
}

// Another program of the workstation adds addressees while the dialog is open: the dialog's
// save on OK merges with its save, and neither program's addressees are lost.
TEST_F(SelectionDialog, AnotherProgramsSaveWhileTheDialogIsOpenIsKept) {
  Start();
  automation::Registration fill = automation::on(automation::dialog(7201), [](automation::Dialog& d) {
    d.set_text(135, platform::cp1251("Новиков"));
    d.set_text(136, "NOVIKOV");
    d.set_text(137, "AAA");
    d.click(1);
  });
  bool otherDone = false;
  Select(1, [&](automation::Dialog& d) {
    d.select(200, 0);
    // Here the path is at the root, so Новиков is created at the root and not in "Отдел".
    d.click(203);
    fixtures::ChildProcess other({"--gtest_filter=AddressEditChild.Program"},
                                 {{"ULMEX_ROOT", ws->machine_root().string()},
                                  {"ADDRESS_EDIT_CHILD", "OTHER"},
                                  {"ULMEX_UI", "headless"}});
    // The child takes the workstation's ini path, says "ready", saves its addressees after "go"
    // and reports "failed 0"; all of this happens while this dialog is still open.
    other.WriteLine(ws->qzwmail_ini_dos());
    if (other.WaitForLine("ready")) {
      other.WriteLine("go");
      otherDone = other.WaitForLine("failed 0");
    }
    other.Wait();
    d.click(1);
  });
  EXPECT_TRUE(otherDone);
  const std::string saved = MainFileNow();
  EXPECT_NE(saved.find("NOVIKOV"), std::string::npos);
  EXPECT_NE(saved.find("OTHER14"), std::string::npos);
  EMADDRESSITEMARRAY* group = nullptr;
  ASSERT_EQ(EMLGETGROUP(cp866("Отдел").c_str(), &group, 0), 0);
  // "Отдел" keeps its 3 members; since Новиков was made at the root, the 15 members beyond them
  // come from the other program's save, which this dialog's save kept.
  EXPECT_EQ(group->count, 3 + 15);
  EMLFREEADDRESSITEMARRAY(group);
}

TEST_F(SelectionDialog, DeletingAGroupOfThePathAsksAndRedrawsFromItsParent) {
  Start();
  // Answering "all" lets the group be deleted together with what it holds, which includes
  // "Бухгалтерия".
  SetDeleteAsker([](const DeleteQuestion&) { return kAnswerAll; });
  Lst path, members;
  Select(1, [&](automation::Dialog& d) {
    d.double_click_item(201, 1);
    d.double_click_item(201, 2);  // the path ends at "Бухгалтерия"
    d.select(201, 1);             // "Отдел", above it
    // The selected path line, "Отдел", is deleted although the path ends below it; the path is
    // redrawn from the root, leaving only "Шлюз" under it, and the members shown are the root's.
    d.click(141);
    path = Lines(d.item(201));
    members = Lines(d.item(200));
    d.click(1);
  });
  SetDeleteAsker(nullptr);
  EXPECT_EQ(path, (Lst{"*", "   Шлюз"}));
  EXPECT_EQ(members, (Lst{"Иванов", "Петров", "Сидоров"}));
  EXPECT_EQ(MainFileNow().find(cp866("Бухгалтерия")), std::string::npos);
}

TEST_F(SelectionDialog, ListsFollowTheChosenOrder) {
  Start();
  SetAddressOrder(kOrderByNode);
  Lst members;
  Select(1, [&](automation::Dialog& d) {
    members = Lines(d.item(200));
    d.double_click_item(200, 2);
    d.click(1);
  });
  // Ordered by node: Иванов and Сидоров are at AAA and Петров at BBB, so index 2 is Петров.
  EXPECT_EQ(members, (Lst{"Иванов", "Сидоров", "Петров"}));
  EXPECT_EQ(result, (Lst{"PETROV.BBB"}));
}

TEST_F(SelectionDialog, KeptSelectionOfTheBoxExport) {
  Start();
  Lst shown;
  automation::Registration first = automation::on(automation::dialog(7200), [&](automation::Dialog& d) {
    d.double_click_item(200, 2);
    d.click(1);
  }, 1);
  // The box export keeps what was chosen: the second opening shows Сидоров in the result list
  // already, and OK with nothing changed returns 2.
  EXPECT_EQ(DLGBOXSELECTADDRESSE(0, 1), 1);
  automation::Registration second = automation::on(automation::dialog(7200), [&](automation::Dialog& d) {
    shown = Lines(d.item(202));
    d.click(1);
  }, 1);
  EXPECT_EQ(DLGBOXSELECTADDRESSE(0, 1), 2);
  EXPECT_EQ(shown, (Lst{"Сидоров"}));
}

TEST_F(SelectionDialog, WithoutASessionOrLocalDirectoryTheUserIsTold) {
  std::string told;
  automation::Registration box = automation::on(automation::dialog(7500), [&](automation::Dialog& d) {
    told = Utf8(d.text(12));
    d.click(1);
  });
  EMADDRESSITEMARRAY* chosen = reinterpret_cast<EMADDRESSITEMARRAY*>(1);
  // Start was not called, so there is no session: message box 7500 opens, the call returns 0 and
  // the list is set to null.
  EXPECT_EQ(EMLSELECTADDRESS(0, nullptr, &chosen, nullptr, 1), 0);
  EXPECT_EQ(chosen, nullptr);
  EXPECT_NE(told.find("Адресный  справочник  недоступен"), std::string::npos) << told;
}

}  // namespace
}  // namespace ulmex
