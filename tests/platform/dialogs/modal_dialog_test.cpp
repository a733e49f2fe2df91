/*
 * Tests modal dialogs and message boxes that are answered by automation handlers. Each test
 * registers a handler, keyed by template id or by message-box text, then calls dialog_box or
 * MessageBox and checks three things: the returned code, the events name_proc recorded, and
 * whether the owner window is enabled. The fixture resets automation state around every test and
 * points g_seen at its own Seen record, so name_proc may run only inside a test. A dialog nobody
 * answers returns -1 and a message box 0, and both report on stderr, which the tests capture and
 * search.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/automation.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/msgbox.h"

namespace {

using namespace platform;
namespace automation = platform::automation;

// Window procedure for the owner class; every message goes to DefWindowProc.
LRESULT plain_proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

HWND make_owner() {
  // The class is registered once per process, so later calls (the second window in the refocus
  // test too) reuse it; RegisterClass's result is not checked.
  static bool registered = false;
  if (!registered) {
    WNDCLASS wc{};
    wc.lpfnWndProc = plain_proc;
    wc.lpszClassName = "DialogTestOwner";
    RegisterClass(&wc);
    registered = true;
  }
  // Each call makes a new visible 300x200 top-level window at the origin, which the caller must
  // destroy.
  HWND w = CreateWindow("DialogTestOwner", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, 0, 0, 0, nullptr);
  return w;
}

// A dialog with an edit, a default button "OK" (1), Cancel (2) and a button 10 that opens
// a nested dialog.
DialogSpec name_dialog(int id = 500) {
  // The id defaults to 500; the nested dialog uses 501, so handlers registered with
  // automation::dialog can tell the two apart.
  DialogSpec d;
  d.template_id = id;
  d.caption = "Name";
  d.cx = 150;
  d.cy = 60;
  d.font_size = 8;
  // The edit is listed first, so it is the first tab stop and receives the focus when
  // WM_INITDIALOG returns TRUE; ids 100, IDOK, IDCANCEL and 10 are the ones name_proc and the
  // handlers address.
  d.controls = {
      {"EDIT", "", 100, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 5, 5, 100, 12},
      {"BUTTON", "OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 5, 30, 40, 14},
      {"BUTTON", "Cancel", IDCANCEL, WS_VISIBLE | WS_TABSTOP, 0, 50, 30, 40, 14},
      {"BUTTON", "More", 10, WS_VISIBLE | WS_TABSTOP, 0, 95, 30, 40, 14},
  };
  return d;
}

// Shared between name_proc and the running test through g_seen: events in the order they happen,
// the edit text taken at OK, and whether the dialog was enabled when button 10 was pressed.
struct Seen {
  std::vector<std::string> events;
  std::string text;
  HWND owner = 0;
  bool owner_enabled_inside = true;
};
// Set in SetUp; name_proc dereferences it without a check.
Seen* g_seen = nullptr;

// Notifications from the edit (id 100) are swallowed, and only EN_SETFOCUS is logged, so events
// hold focus and button commands only. OK ends the dialog with 7, Cancel with 0, and button 10
// runs the nested dialog 501 with this dialog as its owner.
BOOL name_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG: g_seen->events.push_back("init"); return TRUE;
    case WM_COMMAND:
      if (LOWORD(wp) == 100) {
        if (HIWORD(wp) == EN_SETFOCUS) g_seen->events.push_back("edit focus");
        return TRUE;
      }
      g_seen->events.push_back("command " + std::to_string(LOWORD(wp)));
      if (LOWORD(wp) == IDOK) {
        char buf[64];
        // The 64-byte buffer truncates longer text.
        GetDlgItemText(dlg, 100, buf, sizeof buf);
        g_seen->text = buf;
        EndDialog(dlg, 7);
      } else if (LOWORD(wp) == IDCANCEL) {
        EndDialog(dlg, 0);
      } else if (LOWORD(wp) == 10) {
        // Taken before the nested dialog opens, while this dialog is still the active modal one.
        g_seen->owner_enabled_inside = IsWindowEnabled(dlg) != FALSE;
        // The inner dialog uses the same procedure and the same g_seen, so its events interleave
        // with the outer ones in one list.
        int inner = dialog_box(0, name_dialog(501), dlg, name_proc);
        g_seen->events.push_back("inner " + std::to_string(inner));
        // Once the nested dialog returns, its owner (this dialog) must be enabled again.
        g_seen->events.push_back(IsWindowEnabled(dlg) ? "outer enabled" : "outer disabled");
      }
      return TRUE;
    default: return FALSE;
  }
}

class ModalDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clears handlers and records left by earlier tests, so history() and beeps() start from the
    // first entry of this test.
    automation::reset();
    g_seen = &seen;
    owner = make_owner();
  }
  void TearDown() override {
    DestroyWindow(owner);
    automation::reset();
  }
  Seen seen;
  HWND owner = 0;
};

TEST_F(ModalDialogs, HookTypesAndPressesEnterThroughTheDefaultButton) {
  bool owner_disabled = false;
  // The handler runs while the dialog is open, after WM_INITDIALOG, so the owner is checked at the
  // moment it should be disabled.
  auto reg = automation::on(automation::dialog(500), [&](automation::Dialog& d) {
    owner_disabled = !IsWindowEnabled(owner);
    EXPECT_TRUE(d.set_text(100, "Ivanov"));
    // Enter acts through the BS_DEFPUSHBUTTON button, OK, so name_proc reads "Ivanov" and ends
    // with 7.
    EXPECT_TRUE(d.enter());
  });
  EXPECT_EQ(dialog_box(0, name_dialog(), owner, name_proc), 7);
  EXPECT_TRUE(owner_disabled);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(seen.text, "Ivanov");
  EXPECT_EQ(seen.events.front(), "init");
  EXPECT_EQ(seen.events[1], "edit focus");  // TRUE from WM_INITDIALOG: the first tab stop
  EXPECT_EQ(reg.uses(), 1);
  auto h = automation::history();
  // One dialog was shown, so there is one history entry, answered because the handler closed it.
  ASSERT_EQ(h.size(), 1u);
  EXPECT_EQ(h[0].result, 7);
  EXPECT_TRUE(h[0].answered);
}

// Another window activated meanwhile (by the user, or a window manager) takes the focus; the
// dialog, active again, gives it back to the control that had it.
TEST_F(ModalDialogs, ReactivatedDialogGivesTheFocusBackToItsControl) {
  // A second top-level window that takes the activation away from the dialog.
  HWND other = make_owner();
  HWND focus_after = 0, cancel = 0;
  auto reg = automation::on(automation::dialog(500), [&](automation::Dialog& d) {
    cancel = d.item(IDCANCEL);
    user::focus(cancel);
    SetActiveWindow(other);
    SetActiveWindow(d.hwnd());
    focus_after = GetFocus();
    // Escape closes the dialog with IDCANCEL, so the call below returns.
    d.escape();
  });
  dialog_box(0, name_dialog(), owner, name_proc);
  EXPECT_EQ(focus_after, cancel);
  DestroyWindow(other);
}

TEST_F(ModalDialogs, EscapeSendsCancelAndNestedDialogsKeepTheirOwnersDisabled) {
  // click(10) returns only after the nested dialog closes, because dialog_box for 501 runs inside
  // name_proc. The trace: outer init and edit focus, command 10, inner init and edit focus,
  // command 1 from the inner OK, inner 7, outer enabled, then command 2 from this escape, which
  // returns 0.
  auto outer = automation::on(automation::dialog(500), [](automation::Dialog& d) {
    d.click(10);
    d.escape();
  });
  auto inner = automation::on(automation::dialog(501), [](automation::Dialog& d) { d.click(IDOK); });
  EXPECT_EQ(dialog_box(0, name_dialog(), owner, name_proc), 0);
  std::vector<std::string> expected{"init", "edit focus", "command 10", "init", "edit focus", "command 1",
                                    "inner 7",  "outer enabled", "command 2"};
  EXPECT_EQ(seen.events, expected);
  EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(ModalDialogs, UnansweredDialogNamesItselfAndFails) {
  testing::internal::CaptureStderr();
  // No handler is registered, so the dialog is unanswered; stderr names its id and its caption.
  EXPECT_EQ(dialog_box(0, name_dialog(), owner, name_proc), -1);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("dialog 500"), std::string::npos) << err;
  EXPECT_NE(err.find("Name"), std::string::npos) << err;
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_FALSE(automation::history().at(0).answered);
  // A handler that leaves the dialog open without a timer is no answer either.
  auto reg = automation::on(automation::dialog(500), [](automation::Dialog& d) { d.set_text(100, "x"); });
  testing::internal::CaptureStderr();
  EXPECT_EQ(dialog_box(0, name_dialog(), owner, name_proc), -1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("by its handler"), std::string::npos);
}

TEST_F(ModalDialogs, MissingTemplateFailsWithMinusOne) {
  testing::internal::CaptureStderr();
  // A resource id no template has; the message must quote the id.
  EXPECT_EQ(DialogBox(0, MAKEINTRESOURCE(4242), owner, name_proc), -1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("4242"), std::string::npos);
}

TEST_F(ModalDialogs, DisabledDefaultButtonBeepsInsteadOfCommand) {
  auto reg = automation::on(automation::dialog(500), [](automation::Dialog& d) {
    // With the default button disabled, Enter beeps instead of sending IDOK, and a click on it
    // returns false.
    EnableWindow(d.item(IDOK), FALSE);
    d.enter();           // beep, nothing else
    EXPECT_TRUE(d.is_open());
    EXPECT_FALSE(d.click(IDOK));
    d.escape();
  });
  EXPECT_EQ(dialog_box(0, name_dialog(), owner, name_proc), 0);
  EXPECT_EQ(automation::beeps().size(), 1u);
}

// A dialog that closes itself by its timer, as the library's message box does.
BOOL timed_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  if (msg == WM_INITDIALOG) {
    // Timer 1 fires after 20000 ms; name_proc sets no timer, which is why the second call below
    // fails at once.
    SetTimer(dlg, 1, 20000, nullptr);
    return TRUE;
  }
  if (msg == WM_TIMER && wp == 1) {
    KillTimer(dlg, 1);
    // 2 is the code the test expects, so it is known to have come from the timer.
    EndDialog(dlg, 2);
    return TRUE;
  }
  return FALSE;
}

TEST_F(ModalDialogs, HandlerMayLeaveTheDialogToItsTimerUnderTheFakeClock) {
  // The scoped fake clock lets the wait for the timer pass as one sleep, with no real delay.
  FakeClock fake;
  ScopedClock scoped(fake);
  // leave_open says the handler leaves the dialog open on purpose, to be closed by its own timer.
  auto reg = automation::on(automation::dialog(500), automation::leave_open());
  const DWORD start = GetTickCount();
  EXPECT_EQ(dialog_box(0, name_dialog(), owner, timed_proc), 2);
  // One sleep straight to the timer: the clock moved by exactly its 20 seconds.
  EXPECT_EQ(GetTickCount() - start, 20000u);
  EXPECT_EQ(fake.slept_ms(), 20000u);
  EXPECT_TRUE(automation::history().at(0).answered);

  // Left open with no timer to end it, the dialog fails at once instead of waiting forever.
  testing::internal::CaptureStderr();
  EXPECT_EQ(dialog_box(0, name_dialog(), owner, name_proc), -1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("by its handler"), std::string::npos);
  // Still 20000: the failing dialog slept for no time at all.
  EXPECT_EQ(fake.slept_ms(), 20000u);
}

TEST_F(ModalDialogs, MessageBoxAnswers) {
  struct Case {
    UINT type;
    UINT key;  // VK_RETURN or VK_ESCAPE, or 0 to click `button`
    int button;
    int expected;
  };
  // Escape on MB_OK gives IDOK, the only button. MB_DEFBUTTON2 and MB_DEFBUTTON3 move Enter to the
  // second or third button (IDNO, IDCANCEL), and key 0 clicks the listed button.
  const Case cases[] = {
      {MB_OK, VK_RETURN, 0, IDOK},
      {MB_OK, VK_ESCAPE, 0, IDOK},
      {MB_OKCANCEL, VK_ESCAPE, 0, IDCANCEL},
      {MB_YESNO | MB_ICONQUESTION, VK_RETURN, 0, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, VK_RETURN, 0, IDNO},
      {MB_YESNOCANCEL, 0, IDNO, IDNO},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, VK_RETURN, 0, IDCANCEL},
      {MB_ABORTRETRYIGNORE, 0, IDIGNORE, IDIGNORE},
      {MB_RETRYCANCEL | MB_ICONHAND, VK_ESCAPE, 0, IDCANCEL},
  };
  for (const Case& c : cases) {
    // Matches this box by its text "Disk full"; a new handler is registered on each pass.
    auto reg = automation::on(automation::message_box("Disk"), [&](automation::Dialog& d) {
      // The handler sees the exact MB_ flags passed to MessageBox.
      EXPECT_EQ(d.info().style, c.type);
      if (c.key) d.key(c.key);
      else d.click(c.button);
    });
    EXPECT_EQ(MessageBox(owner, "Disk full", "Error", c.type), c.expected) << c.type;
    EXPECT_TRUE(IsWindowEnabled(owner));
  }
}

// MB_YESNO has no cancel button, so Escape leaves the box open; the handler returns without an
// answer, and the call gives 0 and reports the text.
TEST_F(ModalDialogs, EscapeOnYesNoDoesNothingAndUnansweredBoxGivesZero) {
  auto reg = automation::on(automation::message_box("Save"), [](automation::Dialog& d) {
    d.escape();
    EXPECT_TRUE(d.is_open());
  });
  testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBox(0, "Save changes?", "Editor", MB_YESNO), 0);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Save changes?"), std::string::npos) << err;
  // With this fallback, a box nobody answers is closed by Escape, so OK/Cancel gives IDCANCEL; it
  // is still reported on stderr.
  automation::set_fallback(automation::Fallback::press_escape);
  testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBox(0, "Remove?", "Editor", MB_OKCANCEL), IDCANCEL);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Remove?"), std::string::npos);
}

TEST_F(ModalDialogs, MessageBoxHandlerFindsItByTextAndCaption) {
  std::string text = cp1251("Неверный адрес");
  // Both handlers match the text, but only the one whose caption also matches may run.
  auto wrong = automation::on(automation::message_box(text, "Other"), automation::press_escape());
  auto right = automation::on(automation::message_box(text, cp1251("Ошибка!")), automation::press_enter());
  EXPECT_EQ(MessageBox(owner, text.c_str(), cp1251("Ошибка!").c_str(), MB_OK | MB_ICONHAND), IDOK);
  EXPECT_EQ(wrong.uses(), 0);
  EXPECT_EQ(right.uses(), 1);
  EXPECT_EQ(automation::history().at(0).info.text, text);
}

}  // namespace
