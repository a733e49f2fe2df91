/*
 * Tests how the dialog controls behave: sorted and owner-drawn lists, edits, auto radio groups, a
 * check box and a drop-down combo. Each is driven by messages from the program and by the
 * simulated user in user::. SetUp builds one dialog over logging_proc, which records each
 * WM_COMMAND as "id:code" along with owner-draw measure and draw requests. These go into the Log
 * that g_log points to, so the tests compare what was notified and in what order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/automation.h"
#include "platform/codepage.h"
#include "platform/controls.h"
#include "platform/dialog.h"

namespace {

using namespace platform;

// Every notification and owner-draw request the dialog receives.
struct Log {
  std::vector<std::string> lines;
  std::vector<UINT> drawn;  // itemID of each WM_DRAWITEM
  std::vector<UINT> actions;
  int measured = 0;
};
// logging_proc is a plain function and reaches the fixture's Log through this pointer; SetUp sets
// it before creating the dialog, because creation already sends WM_MEASUREITEM.
Log* g_log = nullptr;

BOOL logging_proc(HWND, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: return FALSE;
    // The control id is in the low word of wp and the notification code in the high word, so a
    // list selection change logs as "10:" followed by LBN_SELCHANGE.
    case WM_COMMAND: g_log->lines.push_back(std::to_string(LOWORD(wp)) + ":" + std::to_string(HIWORD(wp))); return TRUE;
    case WM_MEASUREITEM:
      ++g_log->measured;
      reinterpret_cast<MEASUREITEMSTRUCT*>(lp)->itemHeight = 20;
      return TRUE;
    case WM_DRAWITEM: {
      auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
      g_log->drawn.push_back(dis->itemID);
      g_log->actions.push_back(dis->itemAction);
      return TRUE;
    }
    default: return FALSE;
  }
}

class Controls : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log = &log;
    DialogSpec d;
    d.caption = "controls";
    d.cx = 200;
    d.cy = 200;
    d.font_size = 8;
    d.style |= WS_VISIBLE;
    // List 11 is owner-drawn with a fixed height but keeps its strings, so it can still sort; edit
    // 21 is 22 dialog units wide.
    d.controls = {
        {"LISTBOX", "", 10, WS_VISIBLE | WS_TABSTOP | LBS_NOTIFY | LBS_SORT, 0, 0, 0, 80, 40},
        {"LISTBOX", "", 11, WS_VISIBLE | WS_TABSTOP | LBS_NOTIFY | LBS_SORT | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, 0,
         100, 0, 80, 40},
        {"EDIT", "", 20, WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 0, 0, 50, 80, 12},
        {"EDIT", "", 21, WS_VISIBLE | WS_TABSTOP, 0, 100, 50, 22, 12},  // room for 5 characters
        {"EDIT", "", 22, WS_VISIBLE | WS_TABSTOP | ES_MULTILINE | ES_WANTRETURN, 0, 0, 70, 80, 30},
        {"BUTTON", "a", 30, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0, 0, 110, 40, 10},
        {"BUTTON", "b", 31, WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 0, 120, 40, 10},
        {"BUTTON", "c", 32, WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 0, 130, 40, 10},
        {"BUTTON", "box", 33, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, 0, 50, 110, 40, 10},
        {"COMBOBOX", "", 40, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWN | CBS_AUTOHSCROLL, 0, 0, 150, 100, 50},
        {"BUTTON", "OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 120, 180, 40, 14},
    };
    dlg = create_dialog(0, d, 0, logging_proc);
    ASSERT_NE(dlg, 0u);
  }
  void TearDown() override { DestroyWindow(dlg); }
  LRESULT send(int id, UINT msg, WPARAM wp = 0, LPARAM lp = 0) { return SendDlgItemMessage(dlg, id, msg, wp, lp); }
  LRESULT add(int id, const std::string& text) {
    return send(id, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  std::string item_text(int id, int index) {
    char buf[128] = {};
    send(id, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buf));
    return buf;
  }
  Log log;
  HWND dlg = 0;
};

TEST_F(Controls, SortedListInsertsAtTheCollatedPlaceAndKeepsItemData) {
  const std::vector<std::string> words{cp1251("Петров"), cp1251("иванов"), "Zeta", cp1251("Ёлкин"), "alpha",
                                       cp1251("Иванов")};
  std::vector<LRESULT> at;
  for (const auto& w : words) at.push_back(add(10, w));
  // Latin before Cyrillic, case ignored, Ё after Е, an equal text after its twin.
  EXPECT_EQ(at, (std::vector<LRESULT>{0, 0, 0, 1, 0, 4}));
  std::vector<std::string> order;
  for (int i = 0; i < 6; ++i) order.push_back(item_text(10, i));
  EXPECT_EQ(order, (std::vector<std::string>{"alpha", "Zeta", cp1251("Ёлкин"), cp1251("иванов"), cp1251("Иванов"),
                                             cp1251("Петров")}));
  EXPECT_EQ(send(10, LB_SETITEMDATA, 2, 77), LB_OKAY);
  EXPECT_EQ(send(10, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("first")), 0);  // insert ignores the order
  EXPECT_EQ(send(10, LB_GETITEMDATA, 3), 77);
  // The platform's error results.
  EXPECT_EQ(send(10, LB_GETCURSEL), LB_ERR);
  EXPECT_EQ(send(10, LB_GETITEMDATA, static_cast<WPARAM>(LB_ERR)), LB_ERR);
  EXPECT_EQ(send(10, LB_GETTEXTLEN, 99), LB_ERR);
  EXPECT_EQ(send(10, LB_DELETESTRING, 7), LB_ERR);
  EXPECT_EQ(send(10, LB_SETCURSEL, 99), LB_ERR);
  EXPECT_EQ(send(10, LB_INSERTSTRING, 99, reinterpret_cast<LPARAM>("x")), LB_ERR);
  // The list is now first, alpha, Zeta, Ёлкин, иванов, Иванов, Петров. LB_FINDSTRING matches a
  // prefix without case and searches after the start index: from -1 it finds 4, from 4 it finds 5,
  // and from 5 it wraps round to 4.
  EXPECT_EQ(send(10, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(cp1251("ИВ").c_str())), 4);
  EXPECT_EQ(send(10, LB_FINDSTRING, 4, reinterpret_cast<LPARAM>(cp1251("ИВ").c_str())), 5);
  EXPECT_EQ(send(10, LB_FINDSTRING, 5, reinterpret_cast<LPARAM>(cp1251("ИВ").c_str())), 4);  // wraps
  // The exact search ignores case as well; LB_SELECTSTRING finds the prefix "al" at 1 and selects
  // that line.
  EXPECT_EQ(send(10, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("ZETA")), 2);
  EXPECT_EQ(send(10, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("al")), 1);
  EXPECT_EQ(send(10, LB_GETCURSEL), 1);
  EXPECT_EQ(send(10, LB_DELETESTRING, 0), 6);
  EXPECT_EQ(send(10, LB_GETCURSEL), 0);  // the selection follows its line
  EXPECT_TRUE(log.lines.empty());        // programmatic changes notify nobody
}

TEST_F(Controls, UserClicksNotifyWithFocusFirstThenSelection) {
  add(10, "a");
  add(10, "b");
  log.lines.clear();
  ASSERT_TRUE(user::click_item(GetDlgItem(dlg, 10), 1));
  ASSERT_TRUE(user::double_click_item(GetDlgItem(dlg, 10), 0));
  ASSERT_TRUE(user::focus(GetDlgItem(dlg, 20)));
  const std::string setfocus = "10:" + std::to_string(LBN_SETFOCUS), sel = "10:" + std::to_string(LBN_SELCHANGE),
                    dbl = "10:" + std::to_string(LBN_DBLCLK), kill = "10:" + std::to_string(LBN_KILLFOCUS),
                    edit_focus = "20:" + std::to_string(EN_SETFOCUS);
  EXPECT_EQ(log.lines, (std::vector<std::string>{setfocus, sel, sel, dbl, kill, edit_focus}));
  EXPECT_EQ(send(10, LB_GETCURSEL), 0);
  // Arrow keys walk the list and notify.
  user::focus(GetDlgItem(dlg, 10));
  log.lines.clear();
  user::press_key(VK_DOWN);
  EXPECT_EQ(send(10, LB_GETCURSEL), 1);
  EXPECT_EQ(log.lines, (std::vector<std::string>{sel}));
}

TEST_F(Controls, OwnerDrawnListMeasuresOnceAndDrawsSelectionAndFocus) {
  // A fixed-height owner-drawn list asks for its height once, at creation, and the 20 that
  // logging_proc gives becomes its item height.
  EXPECT_EQ(log.measured, 1);
  EXPECT_EQ(send(11, LB_GETITEMHEIGHT), 20);
  add(11, "b");
  add(11, "a");
  send(11, LB_SETITEMDATA, 0, 2);
  log.drawn.clear();
  log.actions.clear();
  user::click_item(GetDlgItem(dlg, 11), 1);  // focus on the caret line 0, then select line 1
  EXPECT_EQ(log.actions, (std::vector<UINT>{ODA_FOCUS, ODA_SELECT}));
  EXPECT_EQ(log.drawn, (std::vector<UINT>{0u, 1u}));
  RECT r{};
  send(11, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(r.top, 20);
  EXPECT_EQ(r.bottom, 40);
}

TEST_F(Controls, EditTypingHonoursLimitWidthAndSelection) {
  HWND edit = GetDlgItem(dlg, 20);
  send(20, EM_LIMITTEXT, 5);
  log.lines.clear();
  // replace_text returns false when the text was cut: the limit of 5 keeps "abcde" and sends
  // EN_MAXTEXT.
  EXPECT_FALSE(user::replace_text(edit, "abcdefg"));  // the limit stops the user at 5
  EXPECT_EQ(window_text(edit), "abcde");
  EXPECT_EQ(log.lines.back(), "20:" + std::to_string(EN_MAXTEXT));
  SetDlgItemText(dlg, 20, "longer than the limit");  // the program is not limited
  EXPECT_EQ(send(20, WM_GETTEXTLENGTH), 21);
  // Selecting 0 to 6 covers "longer"; replacing it with "so" keeps the rest of the text.
  send(20, EM_SETSEL, 0, 6);
  DWORD start = 0, end = 0;
  send(20, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 6u);
  send(20, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("so"));
  EXPECT_EQ(window_text(edit), "so than the limit");
  // Without auto horizontal scroll the user's text stops at the edit's width (33 px less
  // the margins: 5 characters of the headless dialog font).
  EXPECT_FALSE(user::replace_text(GetDlgItem(dlg, 21), "123456789"));
  EXPECT_EQ(window_text(GetDlgItem(dlg, 21)), "12345");
  // Multi-line with ES_WANTRETURN: Enter makes a new line; lines count by CR LF.
  ASSERT_TRUE(user::replace_text(GetDlgItem(dlg, 22), "one\r\ntwo"));
  EXPECT_EQ(send(22, EM_GETLINECOUNT), 2);
  EXPECT_EQ(send(22, EM_LINEINDEX, 1), 5);
  char line[16] = {};
  *reinterpret_cast<WORD*>(line) = sizeof line;
  EXPECT_EQ(send(22, EM_GETLINE, 1, reinterpret_cast<LPARAM>(line)), 3);
  EXPECT_EQ(std::string(line, 3), "two");
  // Home brings the caret to the start of "two", so Backspace meets the line break.
  user::press_key(VK_HOME);
  user::press_key(VK_BACK);
  EXPECT_EQ(window_text(GetDlgItem(dlg, 22)), "onetwo");  // CR LF goes as one
}

TEST_F(Controls, ArrowsWalkAndCheckAnAutoRadioGroup) {
  HWND a = GetDlgItem(dlg, 30);
  ASSERT_TRUE(user::click(a));
  EXPECT_EQ(IsDlgButtonChecked(dlg, 30), BST_CHECKED);
  user::press_key(VK_DOWN);
  EXPECT_EQ(IsDlgButtonChecked(dlg, 30), BST_UNCHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dlg, 31), BST_CHECKED);
  EnableWindow(GetDlgItem(dlg, 32), FALSE);
  user::press_key(VK_DOWN);  // skips the disabled button and wraps inside the group
  EXPECT_EQ(IsDlgButtonChecked(dlg, 30), BST_CHECKED);
  EXPECT_EQ(GetFocus(), a);
  user::press_key(VK_TAB);  // the next group's tab stop
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 33));
  user::press_key(VK_SPACE);
  EXPECT_EQ(IsDlgButtonChecked(dlg, 33), BST_CHECKED);
  // With true, Tab moves back to the first group, and focus lands on a, its checked button.
  user::press_key(VK_TAB, true);
  EXPECT_EQ(GetFocus(), a);
  // The buttons from 30 to 32 are cleared and 32 is checked, although 32 is disabled.
  CheckRadioButton(dlg, 30, 32, 32);
  EXPECT_EQ(IsDlgButtonChecked(dlg, 30), BST_UNCHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dlg, 32), BST_CHECKED);
}

TEST_F(Controls, ComboBoxSelectionFillsTheEditAndTypingNotifies) {
  HWND combo = GetDlgItem(dlg, 40);
  for (const char* s : {"first@host", "RELCOM.MLG\\TO: emailAddress", "INET.MLG\\emailAddress"})
    send(40, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  EXPECT_EQ(send(40, CB_SETCURSEL, 0), 0);
  char buf[40];
  GetDlgItemText(dlg, 40, buf, sizeof buf);
  EXPECT_STREQ(buf, "first@host");
  EXPECT_EQ(send(40, CB_SETCURSEL, 9), CB_ERR);
  log.lines.clear();
  ASSERT_TRUE(user::click_item(combo, 2));
  GetDlgItemText(dlg, 40, buf, sizeof buf);
  EXPECT_STREQ(buf, "INET.MLG\\emailAddress");
  auto code = [](int c) { return "40:" + std::to_string(c); };
  EXPECT_EQ(log.lines, (std::vector<std::string>{code(CBN_SETFOCUS), code(CBN_DROPDOWN), code(CBN_SELCHANGE),
                                                 code(CBN_SELENDOK), code(CBN_CLOSEUP)}));
  log.lines.clear();
  ASSERT_TRUE(user::replace_text(combo, "me"));
  EXPECT_EQ(log.lines.back(), code(CBN_EDITCHANGE));
  EXPECT_EQ(window_text(combo), "me");
  char lb[64];
  // CB_GETLBTEXT returns the length copied: "RELCOM.MLG\TO: emailAddress" is 27 characters; index
  // 3 lies past the three items.
  EXPECT_EQ(send(40, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(lb)), 27);
  EXPECT_EQ(send(40, CB_GETLBTEXT, 3, reinterpret_cast<LPARAM>(lb)), CB_ERR);
}

// -42 passes through UINT and reads back signed; "12x" is not wholly a number, so it gives 0 with
// ok FALSE; "999" reads unsigned.
TEST_F(Controls, DialogItemIntegers) {
  SetDlgItemInt(dlg, 20, static_cast<UINT>(-42), TRUE);
  BOOL ok = FALSE;
  EXPECT_EQ(static_cast<int>(GetDlgItemInt(dlg, 20, &ok, TRUE)), -42);
  EXPECT_TRUE(ok);
  SetDlgItemText(dlg, 20, "12x");
  EXPECT_EQ(GetDlgItemInt(dlg, 20, &ok, FALSE), 0u);
  EXPECT_FALSE(ok);
  SetDlgItemText(dlg, 20, "999");
  EXPECT_EQ(GetDlgItemInt(dlg, 20, &ok, FALSE), 999u);
  EXPECT_TRUE(ok);
}

}  // namespace
