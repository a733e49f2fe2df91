/*
 * Deletes a group holding two individuals from the root of a TAdrDictionary that has no asker of
 * its own. The library dialog 7205 is answered by pressing 101. The test expects a single question
 * naming the first member by its description, the dialog's caption, a result of 1 and the group
 * gone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/dictionary_builder.h"
#include "platform/automation.h"
#include "platform/codepage.h"
#include "platform/window.h"
#include "ulmex/addressbook/address_dictionary.h"
#include "ulmex/addressbook/delete_confirmation.h"
#include "ulmex/diag/diag_fixture.h"

namespace ulmex {
namespace {

namespace automation = platform::automation;
using platform::cp1251;
using testing::AddGroup;
using testing::AddIndividual;

using DeleteThroughDialog = DiagLibrary;

// Without an asker of its own the dictionary asks through the library's dialog 7205.
TEST_F(DeleteThroughDialog, TheLibraryDialogAsksAndItsAnswerCounts) {
  TAdrDictionary d;
  AddIndividual(d, 1, "A", "H", platform::cp866("Анна"));
  AddIndividual(d, 2, "B", "H");
  AddGroup(d, 10, "G");
  ASSERT_TRUE(d.LinkMember(10, 1));
  ASSERT_TRUE(d.LinkMember(10, 2));
  d.CompleteTree();

  std::vector<std::string> questions;
  std::string caption;
  // The question text and caption are kept as the raw CP1251 bytes the dialog holds, so
  // expectations go through cp1251.
  automation::Registration answer = automation::on(automation::dialog(7205), [&](automation::Dialog& dialog) {
    caption = platform::window_text(dialog.hwnd());
    questions.push_back(dialog.text(100));
    dialog.click(101);  // "Все"
  });
  EXPECT_EQ(d.DeleteFromGroup(&d.tree, static_cast<TBaseAdr*>(d.groups.head)), 1);
  // Only one question is expected: after the answer at 101, no further question is asked.
  EXPECT_EQ(questions, std::vector<std::string>{cp1251("Удалить  адресата  <Анна>?")});
  EXPECT_EQ(caption, cp1251("Подтверждение  удаления"));
  EXPECT_EQ(d.groups.count, 0);
}

}  // namespace
}  // namespace ulmex
