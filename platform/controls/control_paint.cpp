// Painting of the standard controls; see control_paint.h.
#include "controls/control_paint.h"

namespace platform::controls {

void with_window_dc(HWND, const std::function<void(HDC)>& draw) { draw(0); }

namespace {
void done(HWND hwnd) { ValidateRect(hwnd, nullptr); }
}  // namespace

void paint_button(HWND hwnd, HFONT, int, bool, bool) { done(hwnd); }
void paint_static(HWND hwnd, HFONT, HICON) { done(hwnd); }
void paint_edit(HWND hwnd, HFONT, std::string_view, bool) { done(hwnd); }
void paint_combo(HWND hwnd, HFONT, std::string_view) { done(hwnd); }
void paint_list(HWND hwnd, HFONT, const std::function<void(HDC, const RECT&)>& lines) {
  RECT r{};
  GetClientRect(hwnd, &r);
  lines(0, r);
  done(hwnd);
}
void paint_list_line(HDC, const RECT&, std::string_view, bool) {}

}  // namespace platform::controls
