// Costs of painting an owner-drawn list of 1,000 lines as the notifier draws its lines (three
// columns of text in the variable stock font per line), and of the text calls behind it:
// measuring and drawing 1,000 texts through a window's device context.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "platform/controls.h"
#include "platform/gdi.h"
#include "platform/window.h"

namespace {

using namespace platform;

// Builds one popup owner window with an owner-drawn list box of kLines strings, once, and both
// benchmarks reuse it. A paint of the list goes through owner_proc, which gives each line a fixed
// height and draws each line it is asked for. For that, it reads the line's text back from the
// list with LB_GETTEXT and draws it at three column offsets in the stock variable font. The second
// benchmark bypasses the list box and calls text measuring and drawing directly on the list's
// device context.
constexpr int kLines = 1000;

LRESULT owner_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_MEASUREITEM) {
    // Every line is 10 high, so the 300-high list has room for 30 lines.
    reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = 10;
    return TRUE;
  }
  if (msg == WM_DRAWITEM) {
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    char text[64] = {};
    SendMessage(item->hwndItem, LB_GETTEXT, item->itemID, reinterpret_cast<LPARAM>(text));
    const HGDIOBJ old = SelectObject(item->hDC, GetStockObject(ANSI_VAR_FONT));
    for (int column : {10, 120, 230})
      TextOut(item->hDC, item->rcItem.left + column, item->rcItem.top, text, static_cast<int>(std::strlen(text)));
    // Restores the previous font so the device context goes back as it came.
    SelectObject(item->hDC, old);
    return TRUE;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

struct OwnerList {
  HWND owner = 0, list = 0;
  OwnerList() {
    WNDCLASS wc{};
    wc.lpfnWndProc = owner_proc;
    wc.lpszClassName = "BenchListOwner";
    RegisterClass(&wc);
    owner = CreateWindow("BenchListOwner", "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, 0, 0, 0, nullptr);
    list = CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, 0, 0, 400, 300,
                        owner, static_cast<HMENU>(100), 0, nullptr);
    for (int i = 0; i < kLines; ++i)
      SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(("IVANOV.AAA line " + std::to_string(i)).c_str()));
  }
};

OwnerList& owner_list() {
  // Built on first use and never freed, so later benchmarks find the same windows and strings.
  static OwnerList* l = new OwnerList;
  return *l;
}

void BM_OwnerListPaint(benchmark::State& state) {
  OwnerList& l = owner_list();
  for (auto _ : state) {
    // Invalidating with erase and then updating forces a whole repaint of the list inside each
    // iteration.
    InvalidateRect(l.list, nullptr, TRUE);
    UpdateWindow(l.list);
    clear_drawing_record(l.list);
  }
}
BENCHMARK(BM_OwnerListPaint);

void BM_MeasureAndDrawThousandTexts(benchmark::State& state) {
  OwnerList& l = owner_list();
  HDC dc = GetDC(l.list);
  // The font is selected once outside the loop, so each iteration times only the measuring and
  // drawing.
  const HGDIOBJ old = SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
  const char* text = "12/12/26 09:30  Совещание в пятницу";
  const int length = static_cast<int>(std::strlen(text));
  for (auto _ : state) {
    for (int i = 0; i < kLines; ++i) {
      SIZE size{};
      GetTextExtentPoint(dc, text, length, &size);
      // Cycles the drawing through 30 rows, each one text height below the last.
      TextOut(dc, 0, i % 30 * size.cy, text, length);
    }
    clear_drawing_record(l.list);
  }
  SelectObject(dc, old);
  ReleaseDC(l.list, dc);
}
BENCHMARK(BM_MeasureAndDrawThousandTexts);

}  // namespace
