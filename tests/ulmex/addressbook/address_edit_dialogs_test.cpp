// The editing dialogs 7201, 7202, 7203, the type dialog 7204 and the sort-order dialog,
// answered through the automation hook as a user would fill them in.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fixtures/dictionary_builder.h"
#include "platform/automation.h"
#include "platform/codepage.h"
#include "platform/window.h"
#include "ulmex/addressbook/address_edit_dialogs.h"
#include "ulmex/addressbook/tree_lookup.h"
#include "ulmex/diag/diag_fixture.h"

namespace ulmex {
namespace {

namespace automation = platform::automation;
using platform::cp1251;
using testing::AddGateway;
using testing::AddGroup;
using testing::AddIndividual;

// What a user typed and what the dialog answered: the message shown (string-table text,
// "" when none) and the control that had the focus after it.
struct Typed {
  // Pairs are typed in list order before OK is pressed; the ids are control ids of the template
  // being answered.
  std::vector<std::pair<int, std::string>> fields;  // control id, text (UTF-8)
  std::string message;                              // UTF-8 text of the refusal, "" when accepted
  // Id of the typed control that held the focus after the refusal was dismissed. It stays 0 when
  // the dialog accepted or when the focus was on none of the typed controls.
  int focus = 0;
};

// Each test gets a fresh dictionary d, whose modified counter shows whether any accepted dialog
// changed it.
class EditDialogs : public DiagLibrary {
 protected:
  // Types the fields, presses OK and, when a refusal shows, notes it and cancels.
  int Fill(int templateId, const std::vector<std::pair<int, std::string>>& fields, const std::function<int()>& open) {
    // Cleared so that a refusal from an earlier call cannot make an accepted dialog look refused.
    shownMessage.clear();
    focusAfter = 0;
    automation::Registration box = automation::on(automation::dialog(7500), [&](automation::Dialog& d) {
      // Control 12 holds the refusal text. It and the caption arrive in CP1251 and are turned into
      // UTF-8 to compare with the literals.
      shownMessage = platform::to_utf8(platform::CodePage::Cp1251, d.text(12));
      shownCaption = platform::to_utf8(platform::CodePage::Cp1251, platform::window_text(d.hwnd()));
      d.click(1);
    });
    automation::Registration edit = automation::on(automation::dialog(templateId), [&](automation::Dialog& d) {
      for (const auto& [id, text] : fields) d.set_text(id, cp1251(text));
      d.click(1);
      if (shownMessage.empty()) return;  // accepted: the dialog has ended
      // Only typed controls are compared, so a focus on any other control leaves focusAfter at 0.
      for (const auto& [id, text] : fields)
        if (platform::GetFocus() == d.item(id)) focusAfter = id;
      // Control 2 cancels; after a refusal this is what ends the dialog and gives open its 0.
      d.click(2);
    });
    return open();
  }
  // Fill never clears shownCaption, so after an accepted call it still holds the caption of an
  // earlier box.
  std::string shownMessage, shownCaption;
  int focusAfter = 0;
  TAdrDictionary d;
};

// 49 characters is the longest description, comment and group name the dialogs accept; k50 is one
// character over that.
const std::string k49(49, 'D'), k50(50, 'D');

// Fields are checked in the order description 135, name 136, host 137, and each failing check
// replaces the message and focus of an earlier one. With name ABCDEFGH and an empty host, only the
// empty-field refusal shows, with the focus on 137.
TEST_F(EditDialogs, AddresseeChecksInOrderAndTheLastFailureWins) {
  // The refusal for an empty field, shared by every case that leaves a field blank.
  const std::string empty = "Строки  должны  иметь  ненулевую  длину !";
  const std::vector<Typed> cases = {
      {{{135, ""}, {136, "IVANOV"}, {137, "AAA"}}, empty, 135},
      {{{135, k50}, {136, "IVANOV"}, {137, "AAA"}}, "Длина  строки  описания  адресата  не  должна  превышать  49  символов !", 135},
      {{{135, "Иванов"}, {136, "ABCDEFGH"}, {137, "XY"}}, "Длина  имени  адресата  не  должна  превышать  7  символов !", 136},
      {{{135, "Иванов"}, {136, ""}, {137, "XY"}}, empty, 136},
      {{{135, "Иванов"}, {136, "IVANOV"}, {137, "ABCD"}}, "Длина  имени  узла  адресата  не  должно  превышать  3  символа !", 137},
      // An eight-letter name and an empty host: the host is checked last.
      {{{135, "Иванов"}, {136, "ABCDEFGH"}, {137, ""}}, empty, 137},
      {{{135, k50}, {136, ""}, {137, ""}}, empty, 137},
  };
  for (const Typed& c : cases) {
    TAddresse record;
    // Every case expects 0 because each one ends in a refusal followed by Cancel.
    EXPECT_EQ(Fill(7201, c.fields, [&] { return OpenAddresseeDialog(0, d, &record); }), 0) << c.message;
    EXPECT_EQ(shownMessage, c.message);
    // Every refusal box carries the same caption.
    EXPECT_EQ(shownCaption, "QZ:Электронная почта");
    EXPECT_EQ(focusAfter, c.focus) << c.message;
    EXPECT_STREQ(record.description(), "") << "a refused or cancelled dialog changes nothing";
  }
  // Seven refusals in a row leave the dictionary unmarked.
  EXPECT_EQ(d.modified, 0);
}

TEST_F(EditDialogs, AddresseeAcceptedIsUpperCasedBlankFilledAndConverted) {
  TAddresse record;
  record.adrKind = akIndividual;
  // The description is "Петр " plus 44 D's, 49 characters in all, exactly the limit. In CP1251
  // that is also 49 bytes, though the UTF-8 literal is longer.
  EXPECT_EQ(Fill(7201, {{135, "Петр " + k49.substr(5)}, {136, "ivan"}, {137, "ab"}}, [&] {
              return OpenAddresseeDialog(0, d, &record);
            }),
            1);
  EXPECT_EQ(shownMessage, "");
  // The dialog shows CP1251, while the record stores the description in CP866.
  EXPECT_EQ(std::string(record.description()), platform::cp866("Петр " + k49.substr(5)));
  // "ivan" is upper-cased and padded with three blanks to the 7-character name width; the host
  // "ab" becomes "AB " at width 3.
  EXPECT_STREQ(record.name(), "IVAN   ");
  EXPECT_STREQ(record.host(), "AB ");
  // Only an accepted dialog marks the dictionary modified.
  EXPECT_EQ(d.modified, 1);

  // Opened again, the fields show the record as stored, blanks included.
  std::vector<std::string> shown;
  automation::Registration look = automation::on(automation::dialog(7201), [&](automation::Dialog& dialog) {
    for (int id : {135, 136, 137}) shown.push_back(platform::to_utf8(platform::CodePage::Cp1251, dialog.text(id)));
    // The focus starts on the description field.
    EXPECT_EQ(platform::GetFocus(), dialog.item(135));
    dialog.escape();
  });
  // Escape closes the dialog without accepting, so 0 is returned and the record stays as it was.
  EXPECT_EQ(OpenAddresseeDialog(0, d, &record), 0);
  // The padding blanks are shown as part of the fields.
  EXPECT_EQ(shown, (std::vector<std::string>{"Петр " + k49.substr(5), "IVAN   ", "AB "}));
}

TEST_F(EditDialogs, GatewayFormRelabelsValidatesAlikeAndRefusesATakenName) {
  AddGateway(d, 20, "GATE", "GW", "Mail gateway");
  TAddresse record;
  record.adrKind = akGateway;
  std::vector<std::string> labels;
  automation::Registration look = automation::on(automation::dialog(7201), [&](automation::Dialog& dialog) {
    labels.push_back(platform::to_utf8(platform::CodePage::Cp1251, platform::window_text(dialog.hwnd())));
    for (int id : {200, 201, 202}) labels.push_back(platform::to_utf8(platform::CodePage::Cp1251, dialog.text(id)));
    dialog.escape();
  }, 1);
  EXPECT_EQ(OpenAddresseeDialog(0, d, &record), 0);
  // With adrKind set to akGateway, the same template 7201 shows another caption and other labels
  // in controls 200 to 202.
  EXPECT_EQ(labels, (std::vector<std::string>{"Ввод/Редактирование имени Шлюза", "Название Шлюза", "Почтовый ящик", "Узел"}));

  // A gateway's mailbox has the same 7-character limit as an individual's name.
  EXPECT_EQ(Fill(7201, {{135, "X"}, {136, "ABCDEFGH"}, {137, "GW"}}, [&] { return OpenAddresseeDialog(0, d, &record); }), 0);
  EXPECT_EQ(shownMessage, "Длина  имени  адресата  не  должна  превышать  7  символов !");
  // Another gateway's mailbox in other letter case: its file would be shared.
  EXPECT_EQ(Fill(7201, {{135, "Second"}, {136, "gate"}, {137, "XX"}}, [&] { return OpenAddresseeDialog(0, d, &record); }), 0);
  EXPECT_EQ(shownMessage, "Шлюз  с  таким  почтовым  ящиком  уже  есть !");
  // The focus goes to the mailbox field 136.
  EXPECT_EQ(focusAfter, 136);
  // The gateway itself keeps its own name when it is edited.
  auto* existing = static_cast<TAddresse*>(d.gateways.head);
  // GATE matches only the record being edited, so it is not refused and the new description is
  // stored.
  EXPECT_EQ(Fill(7201, {{135, "Renamed"}, {136, "GATE"}, {137, "GW"}}, [&] { return OpenAddresseeDialog(0, d, existing); }), 1);
  EXPECT_STREQ(existing->description(), "Renamed");
}

TEST_F(EditDialogs, ExternalAndGroupNameLimits) {
  const std::string a230(230, 'a'), a231(231, 'a');
  struct Case {
    std::string comment, address, message;
    int focus;
  };
  // Comment 138 is checked before address 135. A too-long comment with an empty address therefore
  // ends on the empty-field refusal, with the focus on 135.
  const std::vector<Case> cases = {
      {"Rob", a231, "Длина  внешнего  адреса  не  должна  превышать  230  символов !", 135},
      {k50, "rob@example.org", "Длина  комментария  не  должна  превышать  49  символов!", 138},
      {"", "rob@example.org", "Строки  должны  иметь  ненулевую  длину !", 138},
      {k50, "", "Строки  должны  иметь  ненулевую  длину !", 135},
      {k49, a230, "", 0},
  };
  for (const Case& c : cases) {
    TExtAddresse record;
    // Fill types the comment first and then the address.
    const int result = Fill(7202, {{138, c.comment}, {135, c.address}}, [&] { return OpenExternalDialog(0, d, &record); });
    EXPECT_EQ(result, c.message.empty() ? 1 : 0) << c.message;
    EXPECT_EQ(shownMessage, c.message);
    EXPECT_EQ(focusAfter, c.focus) << c.message;
    if (c.message.empty()) {
      // Both fields are stored at their limits, 230 and 49 characters.
      EXPECT_EQ(std::string(record.address()), a230);
      EXPECT_EQ(std::string(record.description()), k49);
    }
  }
  // The group-name dialog 7203 has the single field 139, limited to 49 characters.
  TAddresse group;
  EXPECT_EQ(Fill(7203, {{139, k50}}, [&] { return OpenGroupNameDialog(0, d, &group); }), 0);
  EXPECT_EQ(shownMessage, "Длина  имени  группы  не  должна  превышать  49  символов !");
  EXPECT_EQ(Fill(7203, {{139, ""}}, [&] { return OpenGroupNameDialog(0, d, &group); }), 0);
  EXPECT_EQ(shownMessage, "Строки  должны  иметь  ненулевую  длину !");
  EXPECT_EQ(Fill(7203, {{139, "Отдел кадров"}}, [&] { return OpenGroupNameDialog(0, d, &group); }), 1);
  // As with addressee descriptions, the group name is stored in CP866.
  EXPECT_EQ(std::string(group.description()), platform::cp866("Отдел кадров"));
}

TEST_F(EditDialogs, TypeDialogOffersTheKindsOfItsPlace) {
  AddGroup(d, 10, "G");
  TAddresse* gateway = AddGateway(d, 20, "GATE", "GW", "Gate");
  d.CompleteTree();
  TEList* groupNode = d.FindKnot(10);
  TEList* gatewayNode = d.FindKnot(20);
  struct Case {
    TEList* node;
    int context;
    std::vector<int> enabled;  // of 130, 131, 134, 132
  };
  // Buttons 130, 131, 134 and 132 make an individual, a group, a gateway and an external in the
  // next test. With context 1, the root offers the first three, a group node drops the gateway,
  // and a gateway node offers only the external. With context 0, only group and gateway are
  // offered, both at the root and at a gateway node.
  const std::vector<Case> cases = {
      {&d.tree, 1, {1, 1, 1, 0}},
      {groupNode, 1, {1, 1, 0, 0}},
      {gatewayNode, 1, {0, 0, 0, 1}},
      {&d.tree, 0, {0, 1, 1, 0}},
      {gatewayNode, 0, {0, 1, 1, 0}},
  };
  for (const Case& c : cases) {
    std::vector<int> enabled;
    automation::Registration look = automation::on(automation::dialog(7204), [&](automation::Dialog& dialog) {
      for (int id : {130, 131, 134, 132}) {
        enabled.push_back(platform::IsWindowEnabled(dialog.item(id)) ? 1 : 0);
        // No kind is preselected.
        EXPECT_FALSE(dialog.checked(id));
      }
      dialog.click(1);  // nothing checked: nothing made
    });
    // Pressing OK with nothing checked creates nothing and returns 0.
    EXPECT_EQ(OpenNewAddress(0, d, c.node, c.context), 0);
    EXPECT_EQ(enabled, c.enabled);
  }
  (void)gateway;
}

TEST_F(EditDialogs, TypeDialogCreatesAndLinksTheChosenKind) {
  AddIndividual(d, 1, "A", "H");
  AddGroup(d, 10, "G");
  AddGroup(d, 11, "Sub");
  AddGateway(d, 20, "GATE", "GW", "Gate");
  ASSERT_TRUE(d.LinkMember(10, 11));
  d.CompleteTree();
  TEList* groupNode = d.FindKnot(10);
  // The user checks the button in 7204 and fills in (or cancels) the editing dialog.
  auto choose = [&](int button, std::vector<std::pair<int, std::string>> fields, int editor, bool accept) {
    // The hooks are kept in the caller's answers until the next choose replaces them, so each pair
    // serves one OpenNewAddress call.
    std::vector<automation::Registration> answers;
    // button is copied because the hook runs after choose has returned.
    answers.push_back( automation::on(automation::dialog(7204), [&, button](automation::Dialog& dialog) {
      dialog.check(button);
      dialog.click(1);
    }, 1));
    // fields and accept are copied into the hook because they are parameters of choose and would
    // be gone by the time OpenNewAddress opens the editor.
    answers.push_back(automation::on(automation::dialog(editor), [&, fields, accept](automation::Dialog& dialog) {
      for (const auto& [id, text] : fields) dialog.set_text(id, cp1251(text));
      dialog.click(accept ? 1 : 2);
    }, 1));
    return answers;
  };
  // An individual addressee made in a group: a leaf at the root and one in the group.
  auto answers = choose(130, {{135, "Новый"}, {136, "new"}, {137, "aaa"}}, 7201, true);
  EXPECT_EQ(OpenNewAddress(0, d, groupNode, 1), 1);
  // The new individual is appended at the tail of the individuals list.
  auto* made = static_cast<TAddresse*>(d.individuals.tail);
  EXPECT_STREQ(made->name(), "NEW    ");
  // Its id comes after 20, the highest id loaded.
  EXPECT_GT(made->id(), 20);
  // The same record shows as the last entry both at the root and in the group.
  EXPECT_EQ(testing::Shown(&d.tree).back(), made->description());
  EXPECT_EQ(testing::Shown(groupNode).back(), made->description());
  // A group goes first into its node.
  answers = choose(131, {{139, "Первая"}}, 7203, true);
  EXPECT_EQ(OpenNewAddress(0, d, groupNode, 1), 1);
  // Unlike the individual, the new group is placed at the front of the node.
  EXPECT_EQ(testing::Shown(groupNode).front(), platform::cp866("Первая"));
  // The three groups are G, Sub and the new one.
  EXPECT_EQ(d.groups.count, 3);
  // An external addressee under its gateway takes the gateway.
  answers = choose(132, {{138, "Rob"}, {135, "rob@example.org"}}, 7202, true);
  EXPECT_EQ(OpenNewAddress(0, d, d.FindKnot(20), 1), 1);
  auto* external = static_cast<TExtAddresse*>(d.externals.tail);
  // The external record keeps the id of the gateway whose node it was made in.
  EXPECT_EQ(external->gatewayId, 20);
  EXPECT_EQ(testing::Shown(d.FindKnot(20)), std::vector<std::string>{"Rob"});
  // A gateway goes to the root with a node of its own.
  answers = choose(134, {{135, "Other"}, {136, "OTHER"}, {137, "OT"}}, 7201, true);
  // Context 0 at the root, where the type dialog offers a gateway.
  EXPECT_EQ(OpenNewAddress(0, d, &d.tree, 0), 1);
  EXPECT_EQ(d.gateways.count, 2);
  // The new gateway, at the tail of the gateways list, has a node of its own in the tree.
  EXPECT_NE(d.FindKnot(static_cast<TBaseAdr*>(d.gateways.tail)->id()), nullptr);
  // Cancelled in the editing dialog: nothing joins.
  const int individuals = d.individuals.count, rootCount = d.tree.count;
  answers = choose(130, {{135, "Gone"}, {136, "GONE"}, {137, "AAA"}}, 7201, false);
  // Cancel in the editor makes OpenNewAddress return 0.
  EXPECT_EQ(OpenNewAddress(0, d, &d.tree, 1), 0);
  EXPECT_EQ(d.individuals.count, individuals);
  EXPECT_EQ(d.tree.count, rootCount);
}

TEST_F(EditDialogs, SortOrderDialogChecksTheChoiceAndReturnsTheNewOne) {
  std::vector<bool> checked;
  automation::Registration pick = automation::on(automation::dialog_named("SORT_ADR"), [&](automation::Dialog& dialog) {
    // The radio button for the current order is checked when the dialog opens.
    for (int id : {140, 132, 141}) checked.push_back(dialog.checked(id));
    dialog.check(141);
    dialog.click(1);
  }, 1);
  // 7 is out of range and treated as 0, so button 140 starts checked; picking 141 returns 2.
  EXPECT_EQ(ChooseSortOrder(0, 7), 2);  // 7 counts as 0
  EXPECT_EQ(checked, (std::vector<bool>{true, false, false}));
  // The choice is also kept as the process-wide current order.
  EXPECT_EQ(CurrentAddressOrder(), kOrderByNode);
  automation::Registration cancel = automation::on(automation::dialog_named("SORT_ADR"), automation::press_escape(), 1);
  // Escape keeps the order passed in, 1.
  EXPECT_EQ(ChooseSortOrder(0, 1), 1);
  // Puts the process-wide order back so that later tests do not start from kOrderByNode.
  SetAddressOrder(kOrderAsStored);
}

}  // namespace
}  // namespace ulmex
