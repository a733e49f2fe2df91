// Sending, posting, the message loop and timers on the replaceable clock.
#include <gtest/gtest.h>

#include <thread>

#include "platform/clock.h"
#include "window_test_support.h"

namespace window_test {
namespace {

using MessageLoop = WindowTest;

TEST_F(MessageLoop, SendMessageIsSynchronousAndReentrant) {
  HWND h = make_top();
  // WM_USER + n answers n + (answer of WM_USER + n - 1), sent from inside the handler.
  recorder().answers[WM_USER] = [](HWND, WPARAM, LPARAM) -> LRESULT { return 0; };
  for (UINT n = 1; n <= 5; ++n)
    recorder().answers[WM_USER + n] = [n](HWND self, WPARAM, LPARAM) -> LRESULT {
      EXPECT_TRUE(InSendMessage());
      return n + SendMessage(self, WM_USER + n - 1, 0, 0);
    };
  EXPECT_EQ(SendMessage(h, WM_USER + 5, 0, 0), 15);
  EXPECT_EQ(SendMessage(0, WM_USER, 0, 0), 0);  // no window: nothing happens
}

TEST_F(MessageLoop, PostedMessagesComeInOrderThenQuitEndsTheLoop) {
  HWND h = make_top();
  for (int i = 0; i < 3; ++i) PostMessage(h, WM_USER + i, i, 0);
  PostQuitMessage(7);
  PostMessage(h, WM_USER + 3, 3, 0);  // posted after the quit, still before WM_QUIT
  MSG m;
  std::vector<UINT> got;
  while (GetMessage(&m, 0, 0, 0)) {
    got.push_back(m.message);
    DispatchMessage(&m);
  }
  EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(m.wParam, 7u);
  EXPECT_EQ(got, (std::vector<UINT>{WM_USER, WM_USER + 1, WM_USER + 2, WM_USER + 3}));
  EXPECT_EQ(recorder().count(h, WM_USER + 1), 1);
  EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));  // the quit was taken
}

TEST_F(MessageLoop, PeekWithoutRemovingLeavesTheMessageAndFiltersApply) {
  HWND a = make_top("a"), b = make_top("b");
  PostMessage(a, WM_USER + 1, 0, 0);
  PostMessage(b, WM_USER + 2, 0, 0);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 1));
  ASSERT_TRUE(PeekMessage(&m, b, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 2));
  EXPECT_FALSE(PeekMessage(&m, 0, WM_USER + 2, WM_USER + 9, PM_REMOVE));
  ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.hwnd, a);
  EXPECT_FALSE(PostMessage(0x1234, WM_USER, 0, 0));
}

TEST_F(MessageLoop, MessagesPostedFromAnotherThreadWakeAWaitingLoop) {
  HWND h = make_top();
  std::thread poster([h] { PostMessage(h, WM_USER + 5, 1, 2); });
  MSG m;
  ASSERT_TRUE(GetMessage(&m, 0, 0, 0));
  poster.join();
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 5));
  EXPECT_EQ(m.lParam, 2);
}

TEST_F(MessageLoop, TimersTickOnTheFakeClockWithoutWaiting) {
  platform::FakeClock fake;
  platform::ScopedClock guard(fake);
  HWND h = make_top();
  ASSERT_EQ(SetTimer(h, 1, 10000, nullptr), 1u);
  ASSERT_EQ(SetTimer(h, 2, 25000, nullptr), 2u);
  MSG m;
  std::vector<std::pair<WPARAM, DWORD>> ticks;
  while (ticks.size() < 5 && GetMessage(&m, 0, 0, 0)) {
    if (m.message == WM_TIMER) ticks.emplace_back(m.wParam, GetTickCount());
    DispatchMessage(&m);
  }
  std::vector<std::pair<WPARAM, DWORD>> expected{{1, 10000}, {1, 20000}, {2, 25000}, {1, 30000}, {1, 40000}};
  EXPECT_EQ(ticks, expected);
  EXPECT_EQ(fake.slept_ms(), 40000u);
  EXPECT_TRUE(KillTimer(h, 1));
  EXPECT_FALSE(KillTimer(h, 1));
  ASSERT_TRUE(GetMessage(&m, 0, 0, 0));
  EXPECT_EQ(m.wParam, 2u);
  EXPECT_EQ(GetTickCount(), 50000u);
  KillTimer(h, 2);
}

TEST_F(MessageLoop, TimerMessagesWaitUntilTheQueueIsOtherwiseEmpty) {
  platform::FakeClock fake;
  platform::ScopedClock guard(fake);
  HWND h = make_top();
  SetTimer(h, 3, 100, nullptr);
  fake.advance_ms(1000);  // due long ago, and several times over
  PostMessage(h, WM_USER, 0, 0);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER));
  ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_TIMER));
  EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));  // one WM_TIMER, not ten
  KillTimer(h, 3);
}

TEST_F(MessageLoop, TimerCallbacksRunThroughDispatchAndWindowlessTimersGetTheirOwnIds) {
  platform::FakeClock fake;
  platform::ScopedClock guard(fake);
  static std::vector<UINT> calls;
  calls.clear();
  TIMERPROC proc = [](HWND, UINT msg, UINT id, DWORD) {
    EXPECT_EQ(msg, static_cast<UINT>(WM_TIMER));
    calls.push_back(id);
  };
  UINT a = SetTimer(0, 0, 50, proc);
  UINT b = SetTimer(0, 0, 50, proc);
  EXPECT_NE(a, 0u);
  EXPECT_NE(a, b);
  HWND h = make_top();
  SetTimer(h, 9, 70, proc);
  MSG m;
  for (int i = 0; i < 3 && GetMessage(&m, 0, 0, 0); ++i) DispatchMessage(&m);
  EXPECT_EQ(calls, (std::vector<UINT>{a, b, 9}));
  EXPECT_EQ(recorder().count(h, WM_TIMER), 0);  // the callback took it
  KillTimer(0, a);
  KillTimer(0, b);
  KillTimer(h, 9);
}

TEST_F(MessageLoop, DestroyingAWindowStopsItsTimers) {
  platform::FakeClock fake;
  platform::ScopedClock guard(fake);
  HWND h = make_top();
  SetTimer(h, 1, 10, nullptr);
  DestroyWindow(h);
  fake.advance_ms(100);
  MSG m;
  EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
}

TEST_F(MessageLoop, CloseDestroysThroughDefWindowProc) {
  HWND h = make_top();
  PostMessage(h, WM_CLOSE, 0, 0);
  pump_pending_messages();
  EXPECT_FALSE(IsWindow(h));
}

TEST_F(MessageLoop, PaintComesAfterPostedMessagesAndIsValidatedByDefaultProcessing) {
  HWND h = make_top();
  ShowWindow(h, SW_SHOW);
  PostMessage(h, WM_USER, 0, 0);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER));
  ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_PAINT));
  DispatchMessage(&m);
  EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
}

TEST_F(MessageLoop, KeyDownTranslatesIntoCharacters) {
  HWND h = make_top();
  MSG down{h, WM_KEYDOWN, 'A', 0, 0, {0, 0}};
  EXPECT_TRUE(TranslateMessage(&down));
  MSG f5{h, WM_KEYDOWN, VK_F5, 0, 0, {0, 0}};
  EXPECT_FALSE(TranslateMessage(&f5));
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_CHAR));
  EXPECT_EQ(m.wParam, static_cast<WPARAM>('a'));
}

}  // namespace
}  // namespace window_test
