// Focus, activation, enabling, show state and geometry.
#include <gtest/gtest.h>

#include "window_test_support.h"

namespace window_test {
namespace {

using WindowState = WindowTest;

TEST_F(WindowState, FocusMovesWithKillFocusBeforeSetFocus) {
  HWND top = make_top();
  ShowWindow(top, SW_SHOW);
  HWND a = make_child(top, 1), b = make_child(top, 2);
  SetFocus(a);
  recorder().clear();
  // SetFocus returns the window that had the focus before.
  EXPECT_EQ(SetFocus(b), a);
  // Exactly two messages are sent: WM_KILLFOCUS to a, naming b in wParam, then WM_SETFOCUS to b,
  // naming a.
  ASSERT_EQ(recorder().log.size(), 2u);
  EXPECT_EQ(recorder().log[0].hwnd, a);
  EXPECT_EQ(recorder().log[0].msg, static_cast<UINT>(WM_KILLFOCUS));
  EXPECT_EQ(recorder().log[0].wParam, b);
  EXPECT_EQ(recorder().log[1].hwnd, b);
  EXPECT_EQ(recorder().log[1].msg, static_cast<UINT>(WM_SETFOCUS));
  EXPECT_EQ(recorder().log[1].wParam, a);
  EXPECT_EQ(GetFocus(), b);
  DestroyWindow(b);  // focus leaves a destroyed window
  EXPECT_EQ(GetFocus(), 0u);
}

TEST_F(WindowState, ActivationSendsActivateToBothWindowsAndFocusesTheNewOne) {
  HWND one = make_top("one"), two = make_top("two");
  // Showing the first top-level window activates it and gives it the focus.
  ShowWindow(one, SW_SHOW);
  EXPECT_EQ(GetActiveWindow(), one);
  EXPECT_EQ(GetFocus(), one);
  recorder().clear();
  SetActiveWindow(two);
  EXPECT_EQ(GetActiveWindow(), two);
  EXPECT_EQ(GetFocus(), two);
  EXPECT_EQ(recorder().count(one, WM_ACTIVATE), 1);
  EXPECT_EQ(recorder().count(two, WM_ACTIVATE), 1);
  // Activation also brings the window to the top of the z-order, although it was never shown.
  EXPECT_EQ(GetTopWindow(0), two);
}

TEST_F(WindowState, EnableSendsEnableOnlyOnChangeAndTakesFocusAway) {
  HWND top = make_top();
  ShowWindow(top, SW_SHOW);
  HWND c = make_child(top, 1);
  SetFocus(c);
  recorder().clear();
  // EnableWindow returns whether the window was disabled before the call. Disabling the focused
  // child takes the focus away.
  EXPECT_FALSE(EnableWindow(c, FALSE));  // was enabled
  EXPECT_FALSE(IsWindowEnabled(c));
  EXPECT_EQ(GetFocus(), 0u);
  EXPECT_TRUE(EnableWindow(c, FALSE));  // already disabled: no message
  // Two disabling calls send only one WM_ENABLE, because the second changes nothing.
  EXPECT_EQ(recorder().count(c, WM_ENABLE), 1);
  EXPECT_TRUE(EnableWindow(c, TRUE));
  EXPECT_TRUE(IsWindowEnabled(c));
  EXPECT_EQ(recorder().count(c, WM_ENABLE), 2);
}

TEST_F(WindowState, MinimiseAndRestoreKeepTheNormalRectangle) {
  HWND h = make_top();
  // ShowWindow returns whether the window was visible before, which it was not.
  EXPECT_FALSE(ShowWindow(h, SW_SHOWNORMAL));
  EXPECT_TRUE(IsWindowVisible(h));
  RECT before;
  GetWindowRect(h, &before);
  recorder().clear();
  ShowWindow(h, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(h));
  EXPECT_TRUE(GetWindowLong(h, GWL_STYLE) & WS_MINIMIZE);
  bool saw_minimized_size = false;
  for (auto& r : recorder().log)
    saw_minimized_size |= r.hwnd == h && r.msg == WM_SIZE && r.wParam == SIZE_MINIMIZED;
  EXPECT_TRUE(saw_minimized_size);
  // OpenIcon sends WM_QUERYOPEN; the default answer allows the window to open.
  EXPECT_TRUE(OpenIcon(h));
  EXPECT_FALSE(IsIconic(h));
  EXPECT_EQ(recorder().count(h, WM_QUERYOPEN), 1);
  RECT after;
  GetWindowRect(h, &after);
  // make_top placed the window at 10,20 with size 300x200, so left 10 and bottom 220 come back
  // after the restore.
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.bottom, before.bottom);
}

TEST_F(WindowState, AMinimisedWindowThatRefusesToOpenStaysMinimised) {
  HWND h = make_top();
  ShowWindow(h, SW_SHOWMINIMIZED);
  // The refusal is installed after minimising, so only the restore meets it.
  recorder().answers[WM_QUERYOPEN] = [](HWND, WPARAM, LPARAM) -> LRESULT { return FALSE; };
  ShowWindow(h, SW_RESTORE);
  EXPECT_TRUE(IsIconic(h));
}

TEST_F(WindowState, OwnedWindowsHideWithTheMinimisedOwnerAndReturnWithIt) {
  HWND owner = make_top("owner");
  // WS_VISIBLE makes panel visible from the start, while hidden has no such style.
  HWND panel = make_top("panel", WS_POPUP | WS_VISIBLE, owner);
  HWND hidden = make_top("hidden", WS_POPUP, owner);
  ShowWindow(owner, SW_SHOW);
  ShowWindow(owner, SW_MINIMIZE);
  EXPECT_FALSE(IsWindowVisible(panel));
  ShowWindow(owner, SW_RESTORE);
  EXPECT_TRUE(IsWindowVisible(panel));
  EXPECT_FALSE(IsWindowVisible(hidden));  // was hidden before: stays hidden
}

TEST_F(WindowState, SystemCommandsMinimiseRestoreAndClose) {
  HWND h = make_top();
  ShowWindow(h, SW_SHOW);
  // These system commands reach DefWindowProc through recording_proc. SC_CLOSE sends WM_CLOSE,
  // whose default handling destroys the window.
  SendMessage(h, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(IsIconic(h));
  SendMessage(h, WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_FALSE(IsIconic(h));
  SendMessage(h, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  EXPECT_TRUE(IsZoomed(h));
  SendMessage(h, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(recorder().count(h, WM_CLOSE), 1);
  EXPECT_FALSE(IsWindow(h));
}

TEST_F(WindowState, ChildVisibilityDependsOnItsParent) {
  HWND top = make_top();
  HWND c = make_child(top, 1);
  // The child has WS_VISIBLE, yet it reports invisible while its parent is hidden.
  EXPECT_FALSE(IsWindowVisible(c));
  ShowWindow(top, SW_SHOW);
  EXPECT_TRUE(IsWindowVisible(c));
  ShowWindow(c, SW_HIDE);
  EXPECT_FALSE(IsWindowVisible(c));
}

TEST_F(WindowState, RectanglesMoveAndSizeWithNotifications) {
  // A caption and a sizing frame: 4 px frame, 18 px caption.
  HWND h = make_top("", WS_OVERLAPPEDWINDOW);
  RECT r;
  // The client width is 300 minus a 4 px frame on each side, giving 292. The height is 200 minus 8
  // for the frame and 18 for the caption, giving 174.
  GetClientRect(h, &r);
  EXPECT_EQ(r.right, 300 - 8);
  EXPECT_EQ(r.bottom, 200 - 8 - 18);
  recorder().clear();
  // The window rectangle becomes 50,60 to 450,360.
  MoveWindow(h, 50, 60, 400, 300, TRUE);
  GetWindowRect(h, &r);
  EXPECT_EQ(r.left, 50);
  EXPECT_EQ(r.bottom, 360);
  ASSERT_EQ(recorder().count(h, WM_MOVE), 1);
  ASSERT_EQ(recorder().count(h, WM_SIZE), 1);
  for (auto& m : recorder().log) {
    if (m.msg == WM_MOVE) {
      // The client origin is 50+4 = 54 and 60+4+18 = 82.
      EXPECT_EQ(m.lParam, MAKELPARAM(54, 82));  // client origin
    }
    if (m.msg == WM_SIZE) {
      // The client size is 400-8 = 392 by 300-8-18 = 274.
      EXPECT_EQ(m.lParam, MAKELPARAM(392, 274));
    }
  }
  recorder().clear();
  // With no move, no size and no z-order change, no WM_MOVE is sent.
  SetWindowPos(h, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_EQ(recorder().count(h, WM_MOVE), 0);

  HWND child = make_child(h, 3);  // at 5,6 in the client area
  GetWindowRect(child, &r);
  // The child's screen position is the parent's client origin 54,82 plus its own 5,6.
  EXPECT_EQ(r.left, 54 + 5);
  EXPECT_EQ(r.top, 82 + 6);
  POINT p{1, 1};
  // Point 1 in the child is 59+1 = 60 on the screen; in h's client area it becomes 60-54 = 6.
  ClientToScreen(child, &p);
  EXPECT_EQ(p.x, 60);
  ScreenToClient(h, &p);
  EXPECT_EQ(p.x, 6);
}

TEST_F(WindowState, UserSizingKeepsToTheTrackingSizes) {
  HWND h = make_top();
  recorder().answers[WM_GETMINMAXINFO] = [](HWND, WPARAM, LPARAM lp) -> LRESULT {
    reinterpret_cast<MINMAXINFO*>(lp)->ptMinTrackSize = POINT{620, 200};
    return 0;
  };
  // The user's 100x100 request is raised to the minimum tracking size of 620x200 that
  // WM_GETMINMAXINFO reported.
  user_moves_window(h, 0, 0, 100, 100);
  RECT r;
  GetWindowRect(h, &r);
  EXPECT_EQ(r.right - r.left, 620);
  EXPECT_EQ(r.bottom - r.top, 200);
}

TEST_F(WindowState, ZOrderFollowsSetWindowPos) {
  HWND a = make_top("a"), b = make_top("b"), c = make_top("c");
  // The window created last is on top, so the order is c, b, a.
  EXPECT_EQ(GetTopWindow(0), c);
  // Inserting a after c puts it directly below c, which gives the order c, a, b.
  SetWindowPos(a, c, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(GetWindow(c, GW_HWNDNEXT), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
  BringWindowToTop(b);
  EXPECT_EQ(GetTopWindow(0), b);
}

TEST_F(WindowState, CursorIsRecorded) {
  SetCursor(LoadCursor(0, IDC_WAIT));
  // current_cursor_id reports the resource number of the standard cursor loaded: 32514 for
  // IDC_WAIT and 32512 for IDC_ARROW, as in the Windows API.
  EXPECT_EQ(current_cursor_id(), 32514);
  SetCursor(LoadCursor(0, IDC_ARROW));
  EXPECT_EQ(current_cursor_id(), 32512);
}

}  // namespace
}  // namespace window_test
