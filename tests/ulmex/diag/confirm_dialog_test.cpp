/*
 * Drives AskConfirm's modal dialog, template 7205, through automation handlers. Each button, and
 * the Enter and Escape keys, maps to a kConfirm result. The caption and question come from strings
 * or from string numbers, and the question is formatted printf-style. Once the dialog closes, the
 * keyboard focus returns to the window that had it.
 */
#include <gtest/gtest.h>

#include <string>

#include "diag_fixture.h"
#include "platform/dialog.h"
#include "ulmex/diag/confirm_dialog.h"

namespace {

using namespace platform;  // the platform's macros name its types unqualified

using platform::cp1251;
using platform::HWND;
namespace automation = platform::automation;

using ConfirmDialogTest = DiagLibrary;

TEST_F(ConfirmDialogTest, AnswersByButtonAndKey) {
  struct Case { const char* how; automation::Handler handler; int result; };
  const Case cases[] = {
      {"Да", automation::click(6), kConfirmYes},
      {"Нет", automation::click(7), kConfirmNo},
      {"Все", automation::click(101), kConfirmAll},
      {"Отказ", automation::click(2), kConfirmCancel},
      {"Enter", automation::press_enter(), kConfirmYes},
      {"Escape", automation::press_escape(), kConfirmCancel},
  };
  for (const Case& c : cases) {
    // Each iteration's Registration ends with the iteration, so only the current case's handler
    // answers. uses() then shows the dialog was shown exactly once.
    automation::Registration answer = automation::on(automation::dialog(7205), c.handler);
    EXPECT_EQ(AskConfirm(0, nullptr, "%s?", "x"), c.result) << c.how;
    EXPECT_EQ(answer.uses(), 1) << c.how;
  }
}

TEST_F(ConfirmDialogTest, CaptionAndQuestion) {
  std::string caption, question;
  automation::Registration answer = automation::on(automation::dialog(7205), [&](automation::Dialog& d) {
    caption = platform::window_text(d.hwnd());
    question = d.text(100);
    d.click(6);
  });
  // A null caption keeps the template's caption, and the doubled spaces in the format pass through
  // unchanged.
  AskConfirm(0, nullptr, cp1251("Удалить  группу  <%s>?").c_str(), cp1251("Отдел").c_str());
  EXPECT_EQ(caption, cp1251("Подтверждение"));  // the template's
  EXPECT_EQ(question, cp1251("Удалить  группу  <Отдел>?"));
  AskConfirm(0, cp1251("Вопрос").c_str(), "%d", 5);
  EXPECT_EQ(caption, cp1251("Вопрос"));
  EXPECT_EQ(question, "5");
  // By string numbers: caption 5023, question 5022.
  AskConfirm(0, uint16_t{5023}, uint16_t{5022}, "GATE.X");
  EXPECT_EQ(caption, cp1251("Подтверждение  удаления"));
  EXPECT_EQ(question, cp1251("Удалить  внешнего  адресата  <GATE.X>?"));
}

TEST_F(ConfirmDialogTest, FocusReturnsToTheWindowThatHadIt) {
  platform::WNDCLASS wc{};
  wc.lpfnWndProc = platform::DefWindowProc;
  wc.lpszClassName = "ConfirmOwner";
  platform::RegisterClass(&wc);
  const HWND owner = platform::CreateWindow("ConfirmOwner", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200,
                                            100, 0, 0, 0, nullptr);
  const HWND edit = platform::CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, owner, 0, 0, nullptr);
  platform::SetFocus(edit);
  HWND focus_inside = 0;
  automation::Registration answer = automation::on(automation::dialog(7205), [&](automation::Dialog& d) {
    focus_inside = platform::GetFocus();
    d.escape();
  });
  EXPECT_EQ(AskConfirm(owner, nullptr, "?"), kConfirmCancel);
  // Inside the dialog the focus has left the edit control, and it is back on the edit control
  // after AskConfirm returns.
  EXPECT_NE(focus_inside, edit);
  EXPECT_EQ(platform::GetFocus(), edit);
  platform::DestroyWindow(owner);
}

}  // namespace
