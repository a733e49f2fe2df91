// Creation, destruction, the tree, window words and texts.
#include <gtest/gtest.h>

#include "window_test_support.h"

namespace window_test {
namespace {

using Lifecycle = WindowTest;

TEST_F(Lifecycle, CreateSendsCreateWithTheCreateStructThenSizeAndMove) {
  int param = 42;
  recorder().answers[WM_CREATE] = [&](HWND, WPARAM, LPARAM lp) -> LRESULT {
    auto* cs = reinterpret_cast<CREATESTRUCT*>(lp);
    EXPECT_EQ(cs->lpCreateParams, &param);
    EXPECT_STREQ(cs->lpszName, "Title");
    EXPECT_EQ(cs->x, 10);
    EXPECT_EQ(cs->cx, 300);
    return 0;
  };
  HWND h = CreateWindow(recording_class(), "Title", WS_POPUP, 10, 20, 300, 200, 0, 0, 0, &param);
  ASSERT_NE(h, 0u);
  // SetUp cleared the log, so these four are the only messages creation sends to a window made
  // without WS_VISIBLE; no show or activation messages follow.
  EXPECT_EQ(recorder().of(h), (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE}));
  EXPECT_EQ(window_text(h), "Title");
  EXPECT_FALSE(IsWindowVisible(h));
}

TEST_F(Lifecycle, CreateFailsWhenCreateAnswersMinusOneAndForUnknownClasses) {
  // The -1 answer stays in the recorder for the rest of this test, so make_top reports failure by
  // returning 0.
  recorder().answers[WM_CREATE] = [](HWND, WPARAM, LPARAM) -> LRESULT { return -1; };
  EXPECT_EQ(make_top(), 0u);
  EXPECT_EQ(CreateWindow("NoSuchClass", "", WS_POPUP, 0, 0, 1, 1, 0, 0, 0, nullptr), 0u);
  EXPECT_EQ(CreateWindow(recording_class(), "", WS_CHILD, 0, 0, 1, 1, 0, 0, 0, nullptr), 0u);  // child, no parent
}

TEST_F(Lifecycle, DestroyGoesDownWithDestroyAndUpWithNcDestroy) {
  HWND top = make_top();
  HWND child = make_child(top, 7);
  HWND grandchild = make_child(child, 8);
  // Clearing after the tree is built leaves only the messages that destruction sends.
  recorder().clear();
  EXPECT_TRUE(DestroyWindow(top));
  std::vector<std::pair<HWND, UINT>> order;
  for (auto& r : recorder().log)
    if (r.msg == WM_DESTROY || r.msg == WM_NCDESTROY) order.emplace_back(r.hwnd, r.msg);
  // WM_DESTROY goes from the top window down, and WM_NCDESTROY comes back up from the deepest
  // window, so each window's WM_NCDESTROY follows those of all its descendants.
  std::vector<std::pair<HWND, UINT>> expected{{top, WM_DESTROY},         {child, WM_DESTROY},
                                              {grandchild, WM_DESTROY},  {grandchild, WM_NCDESTROY},
                                              {child, WM_NCDESTROY},     {top, WM_NCDESTROY}};
  EXPECT_EQ(order, expected);
  EXPECT_FALSE(IsWindow(top));
  EXPECT_FALSE(IsWindow(child));
  EXPECT_FALSE(IsWindow(grandchild));
  // Destroying a handle that is already gone returns false.
  EXPECT_FALSE(DestroyWindow(top));
}

TEST_F(Lifecycle, OwnedWindowsAreDestroyedWithTheirOwner) {
  HWND owner = make_top("owner");
  HWND owned = make_top("owned", WS_POPUP, owner);
  EXPECT_EQ(GetWindow(owned, GW_OWNER), owner);
  // The owned popup has no parent of its own, and GetParent answers with its owner.
  EXPECT_EQ(GetParent(owned), owner);
  DestroyWindow(owner);
  EXPECT_FALSE(IsWindow(owned));
}

TEST_F(Lifecycle, DestroyFromInsideItsOwnDestroyMessageIsHarmless) {
  HWND h = make_top();
  // The answer calls DestroyWindow again from inside WM_DESTROY; the outer call must still
  // succeed, and WM_NCDESTROY must reach the window once.
  recorder().answers[WM_DESTROY] = [](HWND self, WPARAM, LPARAM) -> LRESULT { return DestroyWindow(self); };
  EXPECT_TRUE(DestroyWindow(h));
  EXPECT_EQ(recorder().count(h, WM_NCDESTROY), 1);
}

TEST_F(Lifecycle, TreeNavigationFollowsCreationOrder) {
  HWND top = make_top();
  HWND a = make_child(top, 1), b = make_child(top, 2), c = make_child(top, 3);
  // Children are kept in creation order: a is first, c is last, and GW_HWNDNEXT after c gives 0.
  EXPECT_EQ(GetWindow(top, GW_CHILD), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
  EXPECT_EQ(GetWindow(c, GW_HWNDNEXT), 0u);
  EXPECT_EQ(GetWindow(b, GW_HWNDPREV), a);
  EXPECT_EQ(GetWindow(b, GW_HWNDLAST), c);
  EXPECT_EQ(GetParent(b), top);
  EXPECT_EQ(GetDlgCtrlID(b), 2);
  // A top-level window has no control id, so 0 comes back.
  EXPECT_EQ(GetDlgCtrlID(top), 0);
  EXPECT_TRUE(IsChild(top, c));
  HWND deep = make_child(b, 9);
  std::vector<HWND> seen;
  // The captureless lambda converts to a function pointer, and the vector reaches it through the
  // LPARAM. The walk is depth first, so deep, the child of b, comes between b and c.
  EnumChildWindows(top, [](HWND h, LPARAM lp) { reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h); return TRUE; },
                   reinterpret_cast<LPARAM>(&seen));
  EXPECT_EQ(seen, (std::vector<HWND>{a, b, deep, c}));
}

TEST_F(Lifecycle, WindowWordsAndExtraBytes) {
  HWND top = make_top();
  HWND child = make_child(top, 5);
  // make_child passes the id as the menu handle, and it is read back as GWL_ID.
  EXPECT_EQ(GetWindowLong(child, GWL_ID), 5);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLong(child, GWL_STYLE)) & WS_CHILD, static_cast<DWORD>(WS_CHILD));
  SetWindowLong(top, GWL_STYLE, GetWindowLong(top, GWL_STYLE) | WS_THICKFRAME);
  EXPECT_TRUE(GetWindowLong(top, GWL_STYLE) & WS_THICKFRAME);
  // Dialog words: a pointer-sized value at DWL_USER, a result at DWL_MSGRESULT.
  int marker = 0;
  // DWL_USER and DWL_MSGRESULT live in the 24 extra bytes that recording_class asks for through
  // cbWndExtra.
  SetWindowLongPtr(top, DWL_USER, reinterpret_cast<LONG_PTR>(&marker));
  EXPECT_EQ(GetWindowLongPtr(top, DWL_USER), reinterpret_cast<LONG_PTR>(&marker));
  // SetWindowLong returns the previous value, which is 0 because nothing was stored there yet.
  EXPECT_EQ(SetWindowLong(top, DWL_MSGRESULT, 77), 0);
  EXPECT_EQ(GetWindowLong(top, DWL_MSGRESULT), 77);
  // A four-byte read at offset 22 would end at byte 26, past the 24 reserved, so it yields 0.
  EXPECT_EQ(GetWindowLong(top, 22), 0);  // beyond the 24 extra bytes
  EXPECT_EQ(GetWindowLongPtr(top, GWL_WNDPROC), reinterpret_cast<LONG_PTR>(&recording_proc));
}

TEST_F(Lifecycle, SubclassingThroughTheWindowProcedure) {
  HWND h = make_top();
  // The variable is static so that the captureless lambda, made a plain function pointer by unary
  // +, can reach it.
  static WNDPROC previous;
  previous = reinterpret_cast<WNDPROC>(SetWindowLongPtr(h, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(
      +[](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_USER + 1) return 99;
        return CallWindowProc(previous, w, m, wp, lp);
      })));
  EXPECT_EQ(previous, &recording_proc);
  EXPECT_EQ(SendMessage(h, WM_USER + 1, 0, 0), 99);
  // Any message other than WM_USER + 1 goes on to recording_proc and then to DefWindowProc, which
  // reports 3 for the title "Top".
  EXPECT_EQ(SendMessage(h, WM_GETTEXTLENGTH, 0, 0), 3);
}

TEST_F(Lifecycle, TextIsCutToTheBufferAndCountsWhatWasCopied) {
  HWND h = make_top("Hello, world");
  char buf[6];
  // A 6-byte buffer holds 5 characters and the terminator; the result counts the copied
  // characters, not the full length of 12.
  EXPECT_EQ(GetWindowText(h, buf, sizeof buf), 5);
  EXPECT_STREQ(buf, "Hello");
  EXPECT_EQ(GetWindowTextLength(h), 12);
  EXPECT_TRUE(SetWindowText(h, "\xCF\xF0\xE8\xE2\xE5\xF2"));  // 1251 bytes pass unchanged
  EXPECT_EQ(window_text(h), "\xCF\xF0\xE8\xE2\xE5\xF2");
  // A 1-byte buffer has room only for the terminator: nothing is copied, and the result is 0.
  EXPECT_EQ(GetWindowText(h, buf, 1), 0);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(GetWindowText(0, buf, sizeof buf), 0);
}

TEST_F(Lifecycle, ClassesAreFoundWithoutRegardToCaseAndRegisteredOncePerInstance) {
  recording_class();
  WNDCLASS wc{};
  // The lowercase name finds the class registered as "RecordingWindow" with instance 0.
  ASSERT_TRUE(GetClassInfo(0, "recordingwindow", &wc));
  EXPECT_EQ(wc.lpfnWndProc, &recording_proc);
  EXPECT_EQ(RegisterClass(&wc), 0);  // same name, same instance
  HWND h = CreateWindow("RECORDINGWINDOW", "", WS_POPUP, 0, 0, 1, 1, 0, 0, 0, nullptr);
  char name[32];
  // The class keeps the spelling it was registered with, whatever case was used to create the
  // window; 15 is the length of "RecordingWindow".
  EXPECT_EQ(GetClassName(h, name, sizeof name), 15);
  EXPECT_STREQ(name, "RecordingWindow");
  EXPECT_FALSE(UnregisterClass("RecordingWindow", 0));  // still in use
}

TEST_F(Lifecycle, FindWindowByClassAndTitle) {
  HWND a = make_top("Alpha");
  HWND b = make_top("Beta");
  EXPECT_EQ(FindWindow("recordingwindow", "Beta"), b);
  // A null class matches a window of any class; with a null title, only the class counts, and an
  // unknown class gives 0.
  EXPECT_EQ(FindWindow(nullptr, "Alpha"), a);
  EXPECT_EQ(FindWindow("NoSuchClass", nullptr), 0u);
}

}  // namespace
}  // namespace window_test
