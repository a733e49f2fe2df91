// Costs of the window layer's hot paths: a synchronous send (the library reports every listed
// envelope this way), a post and its retrieval, a timer tick under the fake clock, and the
// banner blit of the notifier (339 x 32 pixels from a memory context into a window).
#include <benchmark/benchmark.h>

#include "platform/clock.h"
#include "platform/gdi.h"
#include "platform/window.h"

namespace {

using namespace platform;

LRESULT answer_one(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_USER + 113) return 1;
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

HWND bench_window() {
  static HWND h = [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = answer_one;
    wc.lpszClassName = "BenchWindow";
    RegisterClass(&wc);
    return CreateWindow("BenchWindow", "", WS_POPUP, 0, 0, 400, 100, 0, 0, 0, nullptr);
  }();
  return h;
}

void BM_SendMessage(benchmark::State& state) {
  HWND h = bench_window();
  for (auto _ : state) benchmark::DoNotOptimize(SendMessage(h, WM_USER + 113, 0, 0));
}
BENCHMARK(BM_SendMessage);

void BM_PostAndGetMessage(benchmark::State& state) {
  HWND h = bench_window();
  MSG m;
  for (auto _ : state) {
    PostMessage(h, WM_USER + 1, 0, 0);
    GetMessage(&m, 0, 0, 0);
    DispatchMessage(&m);
  }
}
BENCHMARK(BM_PostAndGetMessage);

void BM_TimerTickOnFakeClock(benchmark::State& state) {
  FakeClock fake;
  ScopedClock guard(fake);
  HWND h = bench_window();
  SetTimer(h, 1, 10000, nullptr);
  MSG m;
  for (auto _ : state) {
    GetMessage(&m, 0, 0, 0);
    DispatchMessage(&m);
  }
  KillTimer(h, 1);
}
BENCHMARK(BM_TimerTickOnFakeClock);

void BM_BannerBlit(benchmark::State& state) {
  HWND h = bench_window();
  HDC wdc = GetDC(h);
  HDC mem = CreateCompatibleDC(wdc);
  HBITMAP bmp = CreateCompatibleBitmap(wdc, 339, 32);
  HGDIOBJ old = SelectObject(mem, bmp);
  for (auto _ : state) {
    BitBlt(wdc, 15, 50, 339, 32, mem, 0, 0, SRCCOPY);
    clear_drawing_record(h);
  }
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(h, wdc);
}
BENCHMARK(BM_BannerBlit);

}  // namespace
