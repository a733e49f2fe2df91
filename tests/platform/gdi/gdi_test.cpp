// Device contexts, the per-window drawing record and memory contexts with real pixels.
#include <gtest/gtest.h>

#include "platform/gdi/text_measure.h"
#include "platform/gdi.h"
#include "platform/resources.h"
#include "platform/window.h"

namespace {

using namespace platform;

// Window procedure for the test windows: on WM_PAINT it draws green "Hello" with no background at
// (4,2) and a 2-wide grey line from (0,20) to (10,20); other messages go to DefWindowProc.
LRESULT painting_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, RGB(0, 128, 0));
    TextOut(hdc, 4, 2, "Hello", 5);
    HPEN pen = CreatePen(PS_SOLID, 2, RGB(128, 128, 128));
    HGDIOBJ old = SelectObject(hdc, pen);
    MoveTo(hdc, 0, 20);
    LineTo(hdc, 10, 20);
    // The old pen is put back before DeleteObject, since an object still selected can't be
    // deleted, as MemoryContextBlitCopiesRealPixelsBothWays checks for a bitmap.
    SelectObject(hdc, old);
    DeleteObject(pen);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

HWND make_painted_window() {
  // The class is registered once, on the first call; later windows reuse it.
  static bool registered = [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = painting_proc;
    // COLOR_BTNFACE + 1 as the brush makes WM_ERASEBKGND fill with GetSysColor(COLOR_BTNFACE), as
    // the first record shows.
    wc.hbrBackground = static_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = "PaintedWindow";
    return RegisterClass(&wc) != 0;
  }();
  (void)registered;
  // A visible 100x50 popup at the origin, painted when UpdateWindow is called.
  return CreateWindow("PaintedWindow", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 50, 0, 0, 0, nullptr);
}

TEST(Gdi, PaintingIsRecordedPerWindowWithColoursAndPixels) {
  HWND h = make_painted_window();
  ASSERT_TRUE(UpdateWindow(h));
  auto record = drawing_record(h);
  ASSERT_EQ(record.size(), 3u);
  EXPECT_EQ(record[0].op, DrawCall::Op::FillRect);  // the class background, by WM_ERASEBKGND
  EXPECT_EQ(record[0].color, GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(record[1].op, DrawCall::Op::Text);
  EXPECT_EQ(record[1].text, "Hello");
  EXPECT_EQ(record[1].color, RGB(0, 128, 0));
  EXPECT_FALSE(record[1].opaque);
  // Text box from the fixed 6-by-8 cell: right is 4 + 5 characters × 6 = 34, bottom is 2 + 8 = 10.
  EXPECT_EQ(record[1].rect.right, 4 + 5 * 6);
  EXPECT_EQ(record[1].rect.bottom, 2 + 8);
  EXPECT_EQ(record[2].op, DrawCall::Op::Line);
  HDC dc = GetDC(h);
  // (5,20) lies on the line, (50,40) on background only, and (500,40) outside the 100-wide window,
  // hence CLR_INVALID.
  EXPECT_EQ(GetPixel(dc, 5, 20), RGB(128, 128, 128));
  EXPECT_EQ(GetPixel(dc, 50, 40), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(GetPixel(dc, 500, 40), CLR_INVALID);
  ReleaseDC(h, dc);
  MSG m;
  // EndPaint validated the window, so no WM_PAINT is left waiting.
  EXPECT_FALSE(PeekMessage(&m, h, WM_PAINT, WM_PAINT, PM_NOREMOVE));  // validated
  DestroyWindow(h);
  // Destroying the window drops its record.
  EXPECT_TRUE(drawing_record(h).empty());
}

TEST(Gdi, MemoryContextBlitCopiesRealPixelsBothWays) {
  HWND h = make_painted_window();
  UpdateWindow(h);
  HDC wdc = GetDC(h);
  HDC mem = CreateCompatibleDC(wdc);
  HBITMAP bmp = CreateCompatibleBitmap(wdc, 20, 10);
  HGDIOBJ old = SelectObject(mem, bmp);
  // The window's pixels under an area into the image, then a red pixel, then back.
  ASSERT_TRUE(BitBlt(mem, 0, 0, 20, 10, wdc, 0, 15, SRCCOPY));
  EXPECT_EQ(GetPixel(mem, 5, 5), RGB(128, 128, 128));  // the line at y 20
  EXPECT_EQ(GetPixel(mem, 5, 0), GetSysColor(COLOR_BTNFACE));
  SetPixel(mem, 1, 1, RGB(255, 0, 0));
  // Copied back at (60,30): bitmap (1,1) lands on (61,31) and bitmap row 5, the grey line, on
  // window row 35.
  ASSERT_TRUE(BitBlt(wdc, 60, 30, 20, 10, mem, 0, 0, SRCCOPY));
  EXPECT_EQ(GetPixel(wdc, 61, 31), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(wdc, 65, 35), RGB(128, 128, 128));
  EXPECT_EQ(drawing_record(h).back().op, DrawCall::Op::BitBlt);
  // A bitmap selected into a context can't be deleted; after old is selected back it can.
  EXPECT_FALSE(DeleteObject(bmp));  // still selected
  SelectObject(mem, old);
  EXPECT_TRUE(DeleteObject(bmp));
  DeleteDC(mem);
  ReleaseDC(h, wdc);
  DestroyWindow(h);
}

TEST(Gdi, DrawTextLaysOutWithTheFixedMetrics) {
  HWND h = make_painted_window();
  HDC dc = GetDC(h);
  clear_drawing_record(h);
  struct Case {
    const char* text;
    UINT format;
    std::vector<std::string> lines;
    LONG first_x, first_y;
  };
  // In 6x8 cells the box holds 10 characters by 5 lines.
  RECT box{0, 0, 60, 40};  // 10 characters wide
  // Expected starts: "Ok" is 12 by 8, so centred it sits at x (60−12)/2 = 24, y (40−8)/2 = 16, and
  // right-bottom at 48, 32; "&" is dropped as a prefix unless DT_NOPREFIX; word break puts "one
  // two" (7) and "three four" (10) on lines of 10.
  std::vector<Case> cases = {
      {"&Save", DT_SINGLELINE, {"Save"}, 0, 0},
      {"A&&B", DT_SINGLELINE | DT_NOPREFIX, {"A&&B"}, 0, 0},
      {"Ok", DT_SINGLELINE | DT_CENTER | DT_VCENTER, {"Ok"}, 24, 16},
      {"Ok", DT_SINGLELINE | DT_RIGHT | DT_BOTTOM, {"Ok"}, 48, 32},
      {"one two three four", DT_WORDBREAK, {"one two", "three four"}, 0, 0},
      {"line1\r\nline2", 0, {"line1", "line2"}, 0, 0},
  };
  for (const Case& c : cases) {
    clear_drawing_record(h);
    RECT r = box;
    int height = DrawText(dc, c.text, -1, &r, c.format);
    EXPECT_EQ(drawn_texts(h), c.lines) << c.text;
    // DrawText returns the height drawn, 8 per line.
    EXPECT_EQ(height, static_cast<int>(c.lines.size()) * 8) << c.text;
    auto rec = drawing_record(h);
    ASSERT_FALSE(rec.empty());
    EXPECT_EQ(rec[0].rect.left, c.first_x) << c.text;
    EXPECT_EQ(rec[0].rect.top, c.first_y) << c.text;
  }
  RECT calc{10, 10, 10, 10};
  // DT_CALCRECT keeps left and top at 10, sets right to 10 + 6 × 6 for "longer" and bottom to 10 +
  // 2 × 8 = 26, and returns 16; a bare "\n" also breaks the line.
  EXPECT_EQ(DrawText(dc, "abc\nlonger", -1, &calc, DT_CALCRECT), 16);
  EXPECT_EQ(calc.right, 10 + 36);
  EXPECT_EQ(calc.bottom, 26);
  SIZE size;
  GetTextExtentPoint(dc, "abcd", 4, &size);
  EXPECT_EQ(size.cx, 24);
  // MAKELONG packs the width 12 in the low word and the height 8 in the high word.
  EXPECT_EQ(GetTextExtent(dc, "ab", 2), static_cast<DWORD>(MAKELONG(12, 8)));
  TEXTMETRIC tm;
  SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
  ASSERT_TRUE(GetTextMetrics(dc, &tm));
  // Even the stock ANSI_VAR_FONT reports the 8-high line of the fixed cell.
  EXPECT_EQ(tm.tmHeight + tm.tmExternalLeading, 8);
  ReleaseDC(h, dc);
  DestroyWindow(h);
}

// A backend's measure of real fonts: "W" is wide, the rest narrow, lines 13 high in the
// created font and 10 in the others. Layouts follow it; without it, the fixed cell again.
class ProportionalMeasure final : public gdi::TextMeasure {
 public:
  // "W" counts 10 and every other character 4: "WaW" is 24, "WW ab" is 10+10+4+4+4 = 32, "WWW" is
  // 30.
  int width(const LOGFONT&, std::string_view text) const override {
    int w = 0;
    for (char c : text) w += c == 'W' ? 10 : 4;
    return w;
  }
  gdi::LineMetrics line(const LOGFONT& font) const override {
    // The font created below with lfHeight -11 gets the 13-high line and the average width 5 the
    // test reads back; other fonts get a 10-high line.
    return font.lfHeight == -11 ? gdi::LineMetrics{13, 10, 5, 10} : gdi::LineMetrics{10, 8, 4, 10};
  }
};

TEST(Gdi, TextFollowsAnInstalledMeasure) {
  HWND h = make_painted_window();
  HDC dc = GetDC(h);
  ProportionalMeasure measure;
  // Installed for all drawing and removed by set_text_measure(nullptr) before the test ends, so
  // other tests measure with the fixed cell.
  gdi::set_text_measure(&measure);
  SIZE size{};
  GetTextExtentPoint(dc, "WaW", 3, &size);
  EXPECT_EQ(size.cx, 24);
  EXPECT_EQ(size.cy, 10);
  HFONT font = CreateFont(-11, 0, 0, 0, 400, 0, 0, 0, 204, 0, 0, 0, 0, "MS Sans Serif");
  const HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRIC tm{};
  ASSERT_TRUE(GetTextMetrics(dc, &tm));
  EXPECT_EQ(tm.tmHeight, 13);
  EXPECT_EQ(tm.tmAveCharWidth, 5);
  // Words wrap by their measured width: "WW ab" is 32 wide and fits a line of 32.
  clear_drawing_record(h);
  RECT r{0, 0, 32, 100};
  // Two lines of 13 give 26; "WWW" doesn't fit after "WW ab" and starts the second line at top 13,
  // ending at right 30.
  EXPECT_EQ(DrawText(dc, "WW ab WWW", -1, &r, DT_WORDBREAK), 26);
  EXPECT_EQ(drawn_texts(h), (std::vector<std::string>{"WW ab", "WWW"}));
  const auto record = drawing_record(h);
  ASSERT_EQ(record.size(), 2u);
  EXPECT_EQ(record[1].rect.top, 13);
  EXPECT_EQ(record[1].rect.right, 30);
  SelectObject(dc, old);
  DeleteObject(font);
  gdi::set_text_measure(nullptr);
  GetTextExtentPoint(dc, "WaW", 3, &size);
  // Without a measure, 3 characters × 6 = 18.
  EXPECT_EQ(size.cx, 18);
  ReleaseDC(h, dc);
  DestroyWindow(h);
}

// Restoring brings back the text colour and the objects selected at the save, so the brush becomes
// deletable; the save is used up and a later RestoreDC(-1) fails.
TEST(Gdi, SaveAndRestoreBringBackColoursAndObjects) {
  HDC mem = CreateCompatibleDC(0);
  SetTextColor(mem, RGB(1, 2, 3));
  int saved = SaveDC(mem);
  SetTextColor(mem, RGB(9, 9, 9));
  HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
  SelectObject(mem, brush);
  EXPECT_FALSE(DeleteObject(brush));
  ASSERT_TRUE(RestoreDC(mem, saved));
  EXPECT_EQ(GetTextColor(mem), RGB(1, 2, 3));
  EXPECT_TRUE(DeleteObject(brush));  // no longer selected
  EXPECT_FALSE(RestoreDC(mem, -1));  // nothing saved any more
  // DeleteObject reports success on a stock object, yet GetStockObject still returns it.
  EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH)));  // stock objects stay
  EXPECT_NE(GetStockObject(WHITE_BRUSH), 0u);
  DeleteDC(mem);
}

TEST(Gdi, RectangleFocusRectAndIconDrawIntoABitmap) {
  HDC mem = CreateCompatibleDC(0);
  // The bitmap gives the memory context 40x40 real pixels; the fresh bitmap reads black, as the
  // focus-rect checks show.
  HBITMAP bmp = CreateCompatibleBitmap(mem, 40, 40);
  HGDIOBJ old = SelectObject(mem, bmp);
  SelectObject(mem, GetStockObject(WHITE_BRUSH));
  // The border takes the black default pen, the inside the selected white brush.
  Rectangle(mem, 0, 0, 10, 10);
  EXPECT_EQ(GetPixel(mem, 0, 5), RGB(0, 0, 0));  // black pen
  EXPECT_EQ(GetPixel(mem, 5, 5), RGB(255, 255, 255));
  RECT fr{20, 20, 30, 30};
  // DrawFocusRect inverts pixels, so drawing the same rectangle twice restores them.
  DrawFocusRect(mem, &fr);
  EXPECT_EQ(GetPixel(mem, 20, 20), RGB(255, 255, 255));  // inverted black
  DrawFocusRect(mem, &fr);
  EXPECT_EQ(GetPixel(mem, 20, 20), RGB(0, 0, 0));  // drawn twice: gone
  ASSERT_TRUE(DrawIcon(mem, 4, 4, LoadIcon(0, IDI_HAND)));
  // The point 16 right and 3 down of the icon's corner falls inside its red disc.
  EXPECT_EQ(GetPixel(mem, 4 + 16, 4 + 3), RGB(255, 0, 0));  // inside the red disc
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
}

}  // namespace
