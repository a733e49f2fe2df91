// Painting of the standard controls. Each control asks its parent for its colours with
// WM_CTLCOLOR and draws itself through the GDI into its own device context, with its font
// selected; owner-drawn lines and buttons are drawn by the parent through WM_DRAWITEM with
// such a context.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "controls/edit_text.h"
#include "controls/list_items.h"
#include "platform/window.h"

namespace platform::controls {

// The brush the parent chooses for the control (WM_CTLCOLOR with the control in the low word
// and `type` in the high word of lParam), having set the context's text and background
// colours; the system colours of DefWindowProc when the parent leaves the message alone.
HBRUSH control_colours(HWND control, HDC dc, UINT type);

// Runs `draw` with a device context of the window, its font selected, outside WM_PAINT.
void with_window_dc(HWND hwnd, const std::function<void(HDC)>& draw);

struct ButtonView {
  HFONT font = 0;
  int check = 0;  // BST_*
  bool pushed = false;
  bool focused = false;
};
void paint_button(HWND hwnd, const ButtonView& view);

void paint_static(HWND hwnd, HFONT font, HICON icon);

struct EditView {
  HFONT font = 0;
  const EditText* text = nullptr;
  size_t first_visible = 0;  // single-line: first character shown
  int char_width = 1;        // the edit's own metrics, so what shows is what it scrolls by
  int line_height = 1;
  bool focused = false;
};
void paint_edit(HWND hwnd, const EditView& view);

struct ComboView {
  HFONT font = 0;
  std::string_view shown;  // drop-down lists: the chosen line
  const ListItems* items = nullptr;
  bool has_edit = true;
  bool dropped = false;
  bool focused = false;
  int field_height = 1;
  int line_height = 1;
};
void paint_combo(HWND hwnd, const ComboView& view);

// WM_PAINT of a list box: its background, then `lines` draws the visible lines.
void paint_list(HWND hwnd, HFONT font, const std::function<void(HDC, const RECT&)>& lines);
// One line of a list: the selection in the system's highlight colours, the focus rectangle
// on the caret line.
void paint_list_line(HDC dc, const RECT& r, std::string_view text, bool selected, bool focus, bool expand_tabs);

}  // namespace platform::controls
