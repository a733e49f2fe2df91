// Painting of the standard controls. Each control asks its parent for its colours with
// WM_CTLCOLOR and draws itself into the device context of the window; owner-drawn lines are
// drawn by the parent through WM_DRAWITEM with the same context.
#pragma once

#include <functional>
#include <string_view>

#include "platform/window.h"

namespace platform::controls {

// Runs `draw` with a device context of the window outside WM_PAINT.
void with_window_dc(HWND hwnd, const std::function<void(HDC)>& draw);

void paint_button(HWND hwnd, HFONT font, int check, bool pushed, bool focused);
void paint_static(HWND hwnd, HFONT font, HICON icon);
void paint_edit(HWND hwnd, HFONT font, std::string_view shown, bool multiline);
void paint_combo(HWND hwnd, HFONT font, std::string_view shown);
// WM_PAINT of a list box: background, then `lines` draws the visible lines.
void paint_list(HWND hwnd, HFONT font, const std::function<void(HDC, const RECT&)>& lines);
void paint_list_line(HDC dc, const RECT& r, std::string_view text, bool selected);

}  // namespace platform::controls
