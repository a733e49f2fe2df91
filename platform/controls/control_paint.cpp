// Painting of the standard controls; see control_paint.h. Every control fills its client
// area with the brush its parent gave for WM_CTLCOLOR (push buttons keep the system's button
// face inside their frame), draws its text in the colours the parent set, grey when the
// control is disabled, and frames itself when it has WS_BORDER (the headless frame has no
// non-client area, so borders are drawn inside the client area).
#include "controls/control_paint.h"

#include <algorithm>
#include <string>

#include "controls/control_common.h"
#include "platform/gdi.h"

namespace platform::controls {
namespace {

// BeginPaint .. EndPaint with the control's font selected.
class PaintScope {
 public:
  // The client rectangle is read even when BeginPaint gives no context. The font is selected only
  // when both the context and the font are non-zero.
  PaintScope(HWND hwnd, HFONT font) : hwnd_(hwnd) {
    dc_ = BeginPaint(hwnd, &ps_);
    GetClientRect(hwnd, &client_);
    if (dc_ && font) SelectObject(dc_, font);
  }
  ~PaintScope() {
    // When BeginPaint failed, ValidateRect with a null rectangle clears the whole update region,
    // so the window does not keep getting WM_PAINT for it.
    if (dc_) EndPaint(hwnd_, &ps_);
    else ValidateRect(hwnd_, nullptr);
  }
  // Copies are forbidden so that each BeginPaint is matched by exactly one EndPaint.
  PaintScope(const PaintScope&) = delete;
  PaintScope& operator=(const PaintScope&) = delete;
  HDC dc() const { return dc_; }
  const RECT& client() const { return client_; }

 private:
  HWND hwnd_;
  HDC dc_ = 0;
  PAINTSTRUCT ps_{};
  RECT client_{};
};

// Text and background colours saved and put back around a highlighted piece.
class ColourScope {
 public:
  // SetTextColor and SetBkColor return the previous colours. The destructor puts them back, so the
  // highlight colours do not carry over to text drawn after the highlighted piece.
  ColourScope(HDC dc, COLORREF text, COLORREF back) : dc_(dc) {
    text_ = SetTextColor(dc, text);
    back_ = SetBkColor(dc, back);
  }
  ~ColourScope() {
    SetTextColor(dc_, text_);
    SetBkColor(dc_, back_);
  }
  ColourScope(const ColourScope&) = delete;
  ColourScope& operator=(const ColourScope&) = delete;

 private:
  HDC dc_;
  COLORREF text_, back_;
};

bool enabled(HWND hwnd) { return IsWindowEnabled(hwnd) != FALSE; }

// Must run after control_colours. That call sends WM_CTLCOLOR, whose handler sets the text colour
// and would otherwise overwrite the grey.
void grey_if_disabled(HWND hwnd, HDC dc) {
  if (!enabled(hwnd)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
}

// Takes the rectangle by value so callers can pass temporaries built in place.
void fill(HDC dc, RECT r, int sys_colour) { FillRect(dc, &r, GetSysColorBrush(sys_colour)); }

void frame(HDC dc, RECT r) { FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME)); }

// The area inside the control's border, when it has one.
RECT inside_border(HWND hwnd, HDC dc, RECT client) {
  // Without WS_BORDER the client rectangle is returned untouched. With it, a one-pixel frame is
  // drawn on the client edge and the rectangle comes back one pixel smaller on every side, for
  // example (0,0,100,20) becomes (1,1,99,19).
  if (!(style_of(hwnd) & WS_BORDER)) return client;
  frame(dc, client);
  InflateRect(&client, -1, -1);
  return client;
}

int line_height(HDC dc) {
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  // Never less than 1, even when GetTextMetrics fails and leaves the zeroed metrics as they were.
  return std::max(1, tm.tmHeight);
}

void draw_text(HDC dc, std::string_view text, RECT r, UINT format) {
  // The length is passed explicitly, so the string_view need not end in a zero.
  DrawText(dc, text.data(), static_cast<int>(text.size()), &r, format);
}

RECT text_extent(HDC dc, std::string_view text, UINT format) {
  RECT r{0, 0, 0, 0};
  // With DT_CALCRECT nothing is drawn; DrawText only widens and heightens r from the origin. The
  // result's right is the text width and its bottom is the text height.
  DrawText(dc, text.data(), static_cast<int>(text.size()), &r, format | DT_CALCRECT);
  return r;
}

// ---- Buttons ----

// Raised (or, pushed, sunken) edges of a button face.
void bevel(HDC dc, const RECT& face, bool pushed) {
  // Raised: highlight along the top and left, stopping a pixel short so the shadow owns the far
  // corners, and shadow along the bottom and right. Pushed: only a shadow along the top and left.
  const LONG l = face.left, t = face.top, r = face.right, b = face.bottom;
  if (pushed) {
    fill(dc, RECT{l, t, r, t + 1}, COLOR_BTNSHADOW);
    fill(dc, RECT{l, t, l + 1, b}, COLOR_BTNSHADOW);
    return;
  }
  fill(dc, RECT{l, t, r - 1, t + 1}, COLOR_BTNHIGHLIGHT);
  fill(dc, RECT{l, t, l + 1, b - 1}, COLOR_BTNHIGHLIGHT);
  fill(dc, RECT{l, b - 1, r, b}, COLOR_BTNSHADOW);
  fill(dc, RECT{r - 1, t, r, b}, COLOR_BTNSHADOW);
}

void paint_push_button(HWND hwnd, HDC dc, RECT r, const ButtonView& v, bool is_default) {
  const std::string text = window_text(hwnd);
  FillRect(dc, &r, control_colours(hwnd, dc, CTLCOLOR_BTN));  // what the frame leaves
  RECT f = r;
  frame(dc, f);
  // A second frame one pixel inside the first. The face then starts two pixels in from r instead
  // of one.
  if (is_default) {  // the default button's frame is one pixel thicker
    InflateRect(&f, -1, -1);
    frame(dc, f);
  }
  RECT face = f;
  InflateRect(&face, -1, -1);
  fill(dc, face, COLOR_BTNFACE);
  bevel(dc, face, v.pushed);
  // TRANSPARENT keeps the text from painting its own background over the button face.
  SetBkMode(dc, TRANSPARENT);
  // The parent's colours are overridden here: the text is always the system button text colour, or
  // grey when the control is disabled.
  SetTextColor(dc, GetSysColor(enabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  RECT t = face;
  // Pushed text moves one pixel right and down, matching the sunken bevel.
  if (v.pushed) OffsetRect(&t, 1, 1);
  draw_text(dc, text, t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  if (v.focused) {
    RECT focus = face;
    // Two pixels inside the face, so the focus rectangle stays clear of the bevel lines.
    InflateRect(&focus, -2, -2);
    DrawFocusRect(dc, &focus);
  }
}

// The square of a check box or the round mark of a radio button, at `b`.
void paint_mark(HDC dc, RECT b, bool radio, int check) {
  SelectObject(dc, GetStockObject(BLACK_PEN));
  const int w = b.right - b.left, h = b.bottom - b.top;
  if (radio) {
    // An octagon stands for the circle: the GDI subset has no ellipses.
    const int c = std::max(1, w / 3);
    const POINT p[9] = {{b.left + c, b.top},           {b.right - 1 - c, b.top},   {b.right - 1, b.top + c},
                        {b.right - 1, b.bottom - 1 - c}, {b.right - 1 - c, b.bottom - 1}, {b.left + c, b.bottom - 1},
                        {b.left, b.bottom - 1 - c},     {b.left, b.top + c},        {b.left + c, b.top}};
    MoveToEx(dc, p[0].x, p[0].y, nullptr);
    for (int i = 1; i < 9; ++i) LineTo(dc, p[i].x, p[i].y);
    if (check == BST_CHECKED) {
      // A 4x4 dot centred in the box; for a 12-pixel box at the origin it is (4,4,8,8).
      RECT dot{b.left + w / 2 - 2, b.top + h / 2 - 2, b.left + w / 2 + 2, b.top + h / 2 + 2};
      fill(dc, dot, COLOR_WINDOWTEXT);
    }
    return;
  }
  // Rectangle fills with the selected white brush and outlines with the black pen selected above.
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  Rectangle(dc, b.left, b.top, b.right, b.bottom);
  if (check == BST_CHECKED) {  // a cross, as the platform marks a check box
    // For a 12-pixel box at the origin, the strokes run from (2,2) to (10,10) and from (9,2) to
    // (1,10). LineTo leaves out its end pixel.
    MoveToEx(dc, b.left + 2, b.top + 2, nullptr);
    LineTo(dc, b.right - 2, b.bottom - 2);
    MoveToEx(dc, b.right - 3, b.top + 2, nullptr);
    LineTo(dc, b.left + 1, b.bottom - 2);
  } else if (check == BST_INDETERMINATE) {
    RECT inner = b;
    // The third state is a shadow-coloured square two pixels inside the box.
    InflateRect(&inner, -2, -2);
    fill(dc, inner, COLOR_BTNSHADOW);
  }
}

void paint_check_or_radio(HWND hwnd, HDC dc, RECT r, const ButtonView& v, bool radio) {
  const std::string text = window_text(hwnd);
  FillRect(dc, &r, control_colours(hwnd, dc, CTLCOLOR_BTN));
  grey_if_disabled(hwnd, dc);
  // The mark is 12 pixels square, or the control's height when that is smaller.
  const int size = std::min<int>(12, r.bottom - r.top);
  const bool text_left = (style_of(hwnd) & BS_LEFTTEXT) != 0;
  RECT box{};
  // Centred vertically: a 20-pixel-high control puts a 12-pixel box at top 4, bottom 16.
  box.top = r.top + (r.bottom - r.top - size) / 2;
  box.bottom = box.top + size;
  box.left = text_left ? r.right - size : r.left;
  box.right = box.left + size;
  paint_mark(dc, box, radio, v.check);
  RECT t = r;
  // With BS_LEFTTEXT the box sits at the right edge and the text ends 4 pixels before it.
  // Otherwise the text starts 4 pixels after the box.
  if (text_left) t.right = box.left - 4;
  else t.left = box.right + 4;
  draw_text(dc, text, t, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  // The focus rectangle surrounds only the measured text, one pixel outside it, centred the way
  // DT_VCENTER centres the line. It is skipped for empty text.
  if (v.focused && !text.empty()) {
    RECT e = text_extent(dc, text, DT_LEFT | DT_SINGLELINE);
    const int th = e.bottom - e.top;
    // Example: t.left 16, t.top 0, t 20 high, text 40 wide and 13 high gives a focus rectangle of
    // (15,2,57,17).
    RECT focus{t.left - 1, t.top + (t.bottom - t.top - th) / 2 - 1, t.left + (e.right - e.left) + 1, 0};
    focus.bottom = focus.top + th + 2;
    DrawFocusRect(dc, &focus);
  }
}

void paint_group_box(HWND hwnd, HDC dc, RECT r) {
  const std::string text = window_text(hwnd);
  // A group box gets no background fill; only the caption area is painted with the parent's brush.
  HBRUSH brush = control_colours(hwnd, dc, CTLCOLOR_BTN);
  grey_if_disabled(hwnd, dc);
  RECT f = r;
  // The frame's top is moved down half a line, so the caption is centred on the top edge.
  f.top += line_height(dc) / 2;
  frame(dc, f);
  if (text.empty()) return;
  RECT e = text_extent(dc, text, DT_LEFT | DT_SINGLELINE);
  // The caption starts 8 pixels in and is cut at the control's right edge.
  RECT t{r.left + 8, r.top, std::min<LONG>(r.right, r.left + 8 + (e.right - e.left)), r.top + (e.bottom - e.top)};
  FillRect(dc, &t, brush);  // the caption interrupts the frame
  draw_text(dc, text, t, DT_LEFT | DT_SINGLELINE);
}

void paint_owner_button(HWND hwnd, HDC dc, const RECT& r, const ButtonView& v) {
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_BUTTON;
  dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
  dis.itemAction = ODA_DRAWENTIRE;
  // The button's pushed, focused and disabled states map to ODS_SELECTED, ODS_FOCUS and
  // ODS_DISABLED.
  dis.itemState = (v.pushed ? ODS_SELECTED : 0) | (v.focused ? ODS_FOCUS : 0) | (enabled(hwnd) ? 0 : ODS_DISABLED);
  dis.hwndItem = hwnd;
  dis.hDC = dc;
  dis.rcItem = r;
  // The structure lives on this stack frame, so the parent may use it only while handling
  // WM_DRAWITEM. Nothing is drawn here.
  SendMessage(GetParent(hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

// ---- Edits ----

// Draws `text` at x, the characters [sel_from, sel_to) of it highlighted; answers the x
// after it.
int draw_with_selection(HDC dc, int x, int y, std::string_view text, size_t sel_from, size_t sel_to) {
  // Out-of-range bounds are pulled in and sel_to is kept at or after sel_from. With 5 characters,
  // (3,9) becomes (3,5) and (7,2) becomes (5,5).
  sel_from = std::min(sel_from, text.size());
  sel_to = std::clamp(sel_to, sel_from, text.size());
  // Each piece is drawn at x, and x then advances by its measured width, so the three pieces
  // follow each other without gaps.
  auto piece = [&](std::string_view s) {
    if (s.empty()) return;
    TextOut(dc, x, y, s.data(), static_cast<int>(s.size()));
    SIZE size{};
    GetTextExtentPoint(dc, s.data(), static_cast<int>(s.size()), &size);
    x += size.cx;
  };
  piece(text.substr(0, sel_from));
  if (sel_to > sel_from) {
    ColourScope highlight(dc, GetSysColor(COLOR_HIGHLIGHTTEXT), GetSysColor(COLOR_HIGHLIGHT));
    // OPAQUE makes the highlight background show behind the selected characters. The previous mode
    // is put back before ColourScope restores the colours at the end of the block.
    const int mode = SetBkMode(dc, OPAQUE);
    piece(text.substr(sel_from, sel_to - sel_from));
    SetBkMode(dc, mode);
  }
  piece(text.substr(sel_to));
  return x;
}

// The part of [sel_start, sel_end) that falls into [from, from + length), relative to from.
std::pair<size_t, size_t> selection_within(size_t sel_start, size_t sel_end, size_t from, size_t length) {
  // Example: selection [3,10) against from 5, length 4 gives (0,4). A selection wholly outside the
  // piece gives equal bounds, so nothing is highlighted.
  const size_t a = std::clamp(sel_start, from, from + length) - from;
  const size_t b = std::clamp(sel_end, from, from + length) - from;
  return {a, b};
}

// ---- Lists ----

void paint_dropped_list(HWND hwnd, HDC dc, const ComboView& v, RECT area) {
  FillRect(dc, &area, control_colours(hwnd, dc, CTLCOLOR_LISTBOX));
  grey_if_disabled(hwnd, dc);
  frame(dc, area);
  InflateRect(&area, -1, -1);
  // The number of whole lines that fit, at least 1. line_height is the divisor and must not be
  // zero.
  const int lines = std::max(1, static_cast<int>(area.bottom - area.top) / v.line_height);
  const int selection = v.items->selection();
  const int first = std::max(0, std::min(selection - lines + 1, v.items->count() - lines));
  const int last = std::min(v.items->count(), first + lines);
  for (int i = first; i < last; ++i) {
    RECT line{area.left, area.top + (i - first) * v.line_height, area.right, 0};
    line.bottom = line.top + v.line_height;
    // Only the selected line is highlighted, and it gets the focus rectangle only while the combo
    // is focused. Tabs are not expanded.
    paint_list_line(dc, line, v.items->text(i), i == selection, i == selection && v.focused, false);
  }
}

}  // namespace

HBRUSH control_colours(HWND control, HDC dc, UINT type) {
  const LPARAM lp = MAKELPARAM(control, type);
  HWND parent = GetParent(control);
  // A zero result counts as "not handled", and so does having no parent. In either case the
  // control's DefWindowProc supplies the brush.
  LRESULT brush = parent ? SendMessage(parent, WM_CTLCOLOR, static_cast<WPARAM>(dc), lp) : 0;
  if (!brush) brush = DefWindowProc(control, WM_CTLCOLOR, static_cast<WPARAM>(dc), lp);
  return static_cast<HBRUSH>(brush);
}

void with_window_dc(HWND hwnd, const std::function<void(HDC)>& draw) {
  HDC dc = GetDC(hwnd);
  if (!dc) return;
  // The destructor releases the context on every way out of this function, an exception from draw
  // included.
  struct Release {
    HWND hwnd;
    HDC dc;
    ~Release() { ReleaseDC(hwnd, dc); }
  } release{hwnd, dc};
  // The font is whatever the window answers to WM_GETFONT. A zero answer leaves the context's
  // default font.
  if (auto font = static_cast<HFONT>(SendMessage(hwnd, WM_GETFONT, 0, 0))) SelectObject(dc, font);
  draw(dc);
}

void paint_button(HWND hwnd, const ButtonView& v) {
  PaintScope p(hwnd, v.font);
  if (!p.dc()) return;
  // Any button type not listed, check boxes among them, falls to the default branch and is drawn
  // as a square mark.
  switch (style_of(hwnd) & BS_TYPEMASK) {
    case BS_PUSHBUTTON: paint_push_button(hwnd, p.dc(), p.client(), v, false); break;
    case BS_DEFPUSHBUTTON: paint_push_button(hwnd, p.dc(), p.client(), v, true); break;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: paint_check_or_radio(hwnd, p.dc(), p.client(), v, true); break;
    case BS_GROUPBOX: paint_group_box(hwnd, p.dc(), p.client()); break;
    case BS_OWNERDRAW: paint_owner_button(hwnd, p.dc(), p.client(), v); break;
    default: paint_check_or_radio(hwnd, p.dc(), p.client(), v, false); break;
  }
}

void paint_static(HWND hwnd, HFONT font, HICON icon) {
  PaintScope p(hwnd, font);
  HDC dc = p.dc();
  if (!dc) return;
  RECT r = p.client();
  const DWORD style = style_of(hwnd);
  // The rectangle and frame types draw in system colours and return before the parent is asked
  // with WM_CTLCOLOR.
  switch (style & SS_TYPEMASK) {
    case SS_BLACKRECT: fill(dc, r, COLOR_WINDOWFRAME); return;
    // Grey rectangles and frames use COLOR_BACKGROUND.
    case SS_GRAYRECT: fill(dc, r, COLOR_BACKGROUND); return;
    case SS_WHITERECT: fill(dc, r, COLOR_WINDOW); return;
    case SS_BLACKFRAME: FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME)); return;
    case SS_GRAYFRAME: FrameRect(dc, &r, GetSysColorBrush(COLOR_BACKGROUND)); return;
    case SS_WHITEFRAME: FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOW)); return;
    default: break;
  }
  FillRect(dc, &r, control_colours(hwnd, dc, CTLCOLOR_STATIC));
  if ((style & SS_TYPEMASK) == SS_ICON) {
    // The icon is drawn at the top-left corner, not centred. Nothing is drawn when there is no
    // icon.
    if (icon) DrawIcon(dc, 0, 0, icon);
    return;
  }
  grey_if_disabled(hwnd, dc);
  // Tabs are always expanded. '&' prefixes are processed unless SS_NOPREFIX is set.
  UINT format = DT_EXPANDTABS | ((style & SS_NOPREFIX) ? DT_NOPREFIX : 0);
  switch (style & SS_TYPEMASK) {
    case SS_CENTER: format |= DT_CENTER | DT_WORDBREAK; break;
    case SS_RIGHT: format |= DT_RIGHT | DT_WORDBREAK; break;
    case SS_SIMPLE: format |= DT_LEFT | DT_SINGLELINE; break;
    case SS_LEFTNOWORDWRAP: format |= DT_LEFT; break;
    // SS_LEFT and any other text type end here: left-aligned and word-wrapped.
    default: format |= DT_LEFT | DT_WORDBREAK; break;
  }
  draw_text(dc, window_text(hwnd), r, format);
}

void paint_edit(HWND hwnd, const EditView& v) {
  PaintScope p(hwnd, v.font);
  HDC dc = p.dc();
  // Without an EditText, nothing is painted beyond what BeginPaint does.
  if (!dc || !v.text) return;
  const EditText& t = *v.text;
  const DWORD style = style_of(hwnd);
  FillRect(dc, &p.client(), control_colours(hwnd, dc, CTLCOLOR_EDIT));
  grey_if_disabled(hwnd, dc);
  const RECT inner = inside_border(hwnd, dc, p.client());
  // An unfocused edit hides its selection unless ES_NOHIDESEL is set. The zero bounds then give an
  // empty selection.
  const bool show_selection = v.focused || (style & ES_NOHIDESEL);
  const size_t sel_start = show_selection ? t.sel_start() : 0, sel_end = show_selection ? t.sel_end() : 0;
  const int left = inner.left + 1;
  if (!t.multiline()) {
    const size_t from = std::min(v.first_visible, t.text().size());
    // How many whole characters fit, using the edit's own char_width so the count agrees with the
    // edit's scrolling. Example: inner.right 100, left 1, width 8 gives 12; 13 characters are
    // taken, the last one partly visible.
    const size_t room = static_cast<size_t>(std::max(0, static_cast<int>(inner.right - left) / v.char_width));
    std::string shown = t.text().substr(from, room + 1);  // a last character shows in part
    // Masking keeps the length, so selection offsets into the shown text stay valid.
    if (style & ES_PASSWORD) shown.assign(shown.size(), '*');
    // The line is centred vertically, or placed at the top when the control is shorter than a
    // line.
    const int y = inner.top + std::max(0, (static_cast<int>(inner.bottom - inner.top) - line_height(dc)) / 2);
    auto [a, b] = selection_within(sel_start, sel_end, from, shown.size());
    draw_with_selection(dc, left, y, shown, a, b);
    return;
  }
  for (int i = 0; i < t.line_count(); ++i) {
    const int y = inner.top + 1 + i * v.line_height;
    if (y >= inner.bottom) break;
    const std::string_view line = t.line(i);
    int x = left;
    if (style & (ES_CENTER | ES_RIGHT)) {
      SIZE size{};
      GetTextExtentPoint(dc, line.data(), static_cast<int>(line.size()), &size);
      const int room = static_cast<int>(inner.right) - 1 - left;
      x += (style & ES_RIGHT) ? room - size.cx : (room - size.cx) / 2;
    }
    // line_index gives the line's offset in the whole text, so the selection is clipped to this
    // line. The CR LF that ends the line is not part of line() and is not drawn.
    auto [a, b] = selection_within(sel_start, sel_end, static_cast<size_t>(t.line_index(i)), line.size());
    draw_with_selection(dc, x, y, line, a, b);
  }
}

void paint_combo(HWND hwnd, const ComboView& v) {
  PaintScope p(hwnd, v.font);
  HDC dc = p.dc();
  if (!dc) return;
  const RECT client = p.client();
  RECT field{client.left, client.top, client.right, client.top + v.field_height};
  FillRect(dc, &field, control_colours(hwnd, dc, CTLCOLOR_EDIT));
  grey_if_disabled(hwnd, dc);
  frame(dc, field);
  // The drop button is a square field_height wide at the right end. It is never wider than the
  // field, because its left edge is kept at or after the field's left.
  RECT button{std::max(field.left, field.right - v.field_height), field.top, field.right, field.bottom};
  fill(dc, button, COLOR_BTNFACE);
  frame(dc, button);
  {  // the arrow: a small triangle pointing down
    const int cx = (button.left + button.right) / 2, cy = (button.top + button.bottom) / 2 - 1;
    // Four rows with widths 7, 5, 3 and 1 around cx. With cx 50 the top row covers x 47 to 53 and
    // the bottom row x 50.
    for (int i = 0; i < 4; ++i) fill(dc, RECT{cx - 3 + i, cy + i, cx + 4 - i, cy + i + 1}, COLOR_BTNTEXT);
  }
  // When has_edit is set, nothing is drawn inside the field here.
  if (!v.has_edit) {  // a drop-down list shows its line itself, highlighted while focused
    RECT text{field.left + 1, field.top + 1, button.left, field.bottom - 1};
    // Highlighted only while focused and with the list closed; an open list shows the selection
    // itself.
    if (v.focused && !v.dropped) {
      fill(dc, text, COLOR_HIGHLIGHT);
      ColourScope highlight(dc, GetSysColor(COLOR_HIGHLIGHTTEXT), GetSysColor(COLOR_HIGHLIGHT));
      RECT inset{text.left + 2, text.top, text.right, text.bottom};
      draw_text(dc, v.shown, inset, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
      DrawFocusRect(dc, &text);
    } else {
      RECT inset{text.left + 2, text.top, text.right, text.bottom};
      draw_text(dc, v.shown, inset, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
  }
  // The list is drawn only when it is dropped, has items and the client area reaches below the
  // field.
  if (v.dropped && v.items && client.bottom > field.bottom)
    paint_dropped_list(hwnd, dc, v, RECT{client.left, field.bottom, client.right, client.bottom});
}

void paint_list(HWND hwnd, HFONT font, const std::function<void(HDC, const RECT&)>& lines) {
  PaintScope p(hwnd, font);
  HDC dc = p.dc();
  if (!dc) return;
  FillRect(dc, &p.client(), control_colours(hwnd, dc, CTLCOLOR_LISTBOX));
  grey_if_disabled(hwnd, dc);
  // The callback gets the full client rectangle. The border is framed afterwards, so lines cannot
  // paint over it.
  lines(dc, p.client());
  if (style_of(hwnd) & WS_BORDER) frame(dc, p.client());
}

void paint_list_line(HDC dc, const RECT& r, std::string_view text, bool selected, bool focus, bool expand_tabs) {
  // The text is inset 2 pixels. The highlight and the focus rectangle cover the whole line
  // rectangle.
  RECT t{r.left + 2, r.top, r.right, r.bottom};
  const UINT format = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | (expand_tabs ? DT_EXPANDTABS : 0);
  if (selected) {
    fill(dc, r, COLOR_HIGHLIGHT);
    ColourScope highlight(dc, GetSysColor(COLOR_HIGHLIGHTTEXT), GetSysColor(COLOR_HIGHLIGHT));
    draw_text(dc, text, t, format);
  } else {
    draw_text(dc, text, t, format);
  }
  if (focus) DrawFocusRect(dc, &r);
}

}  // namespace platform::controls
