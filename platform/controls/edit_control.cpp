// The "EDIT" class: single-line and multi-line edits. The text, caret and selection live in
// an EditText; every change the user makes sends EN_UPDATE then EN_CHANGE, a refused one
// EN_MAXTEXT. A single-line edit without ES_AUTOHSCROLL takes no more text than its width
// shows, as on the platform; with it the view scrolls to keep the caret visible. The
// window text of the layer is kept equal to the edit's text, so a backend shows it.
#include "controls/edit_control.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "controls/control_common.h"
#include "controls/control_paint.h"
#include "controls/edit_text.h"
#include "platform/window.h"

namespace platform::controls {
namespace {

// Per-window state, handed out by attach_state in edit_proc. The EditText is created there on the
// first message that has state.
struct EditState {
  std::unique_ptr<EditText> text;
  HFONT font = 0;
  bool modified = false;
  bool focused = false;
  size_t first_visible = 0;  // single-line: first character shown
};

// Pixels kept free at each side of the text. Both view_width and position_at subtract it.
constexpr int kMargin = 1;

bool in_combo(HWND hwnd) { return window_class_name(GetParent(hwnd)) == "COMBOBOX"; }

int view_width(HWND hwnd) {
  RECT r{};
  GetClientRect(hwnd, &r);
  // Never negative: a 100-pixel-wide client gives 98, and a 1-pixel one gives 0.
  return std::max<int>(0, static_cast<int>(r.right - r.left) - 2 * kMargin);
}

void sync_window_text(HWND hwnd, EditState* s) {
  // Goes straight to DefWindowProc instead of through this window's procedure, so the WM_SETTEXT
  // handling below does not run again.
  DefWindowProc(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(s->text->text().c_str()));
}

void scroll_to_caret(HWND hwnd, EditState* s) {
  if (s->text->multiline()) return;
  const int cw = metrics_of(s->font).char_width;
  // The number of whole characters the view holds, at least 1.
  const size_t visible = static_cast<size_t>(std::max(1, view_width(hwnd) / cw));
  size_t caret = s->text->caret();
  size_t before = s->first_visible;
  if (caret < s->first_visible) s->first_visible = caret;
  else if (caret > s->first_visible + visible) s->first_visible = caret - visible;
  // Keeps the view start inside the text after the text has shrunk.
  if (s->first_visible > s->text->text().size()) s->first_visible = s->text->text().size();
  // EN_HSCROLL is sent only when the view actually moved.
  if (before != s->first_visible) notify_parent(hwnd, EN_HSCROLL);
}

// After a change the user made: the layer's copy, the view, the notifications.
void user_changed(HWND hwnd, EditState* s) {
  s->modified = true;
  sync_window_text(hwnd, s);
  scroll_to_caret(hwnd, s);
  InvalidateRect(hwnd, nullptr, FALSE);
  notify_parent(hwnd, EN_UPDATE);
  // The parent may destroy the edit while handling EN_UPDATE. EN_CHANGE is then skipped.
  if (IsWindow(hwnd)) notify_parent(hwnd, EN_CHANGE);
}

char convert_case(HWND hwnd, unsigned char c) {
  DWORD style = style_of(hwnd);
  // Only ES_UPPERCASE applies when both case styles are set. c is unsigned, so the comparisons
  // with bytes above 0x7F work.
  if (style & ES_UPPERCASE) {
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 0x20);
    if (c >= 0xE0) return static_cast<char>(c - 0x20);
    if (c == 0xB8) return static_cast<char>(0xA8);
  } else if (style & ES_LOWERCASE) {
    if (c >= 'A' && c <= 'Z') return static_cast<char>(c + 0x20);
    if (c >= 0xC0 && c <= 0xDF) return static_cast<char>(c + 0x20);
    if (c == 0xA8) return static_cast<char>(0xB8);
  }
  return static_cast<char>(c);
}

void type_chars(HWND hwnd, EditState* s, std::string_view chars) {
  // A read-only edit refuses silently, without EN_MAXTEXT.
  if (style_of(hwnd) & ES_READONLY) return;
  EditText::FitTest fits;
  const DWORD style = style_of(hwnd);
  // Only a single-line edit without ES_AUTOHSCROLL gets a fit test: the whole resulting text must
  // be no wider than the view. Otherwise fits stays empty and only the length limit applies.
  if (!(style & ES_MULTILINE) && !(style & ES_AUTOHSCROLL)) {
    const int width = view_width(hwnd);
    HFONT font = s->font;
    fits = [width, font](std::string_view candidate) { return text_width(font, candidate) <= width; };
  }
  if (s->text->type(chars, fits)) user_changed(hwnd, s);
  else notify_parent(hwnd, EN_MAXTEXT);
}

// GetKeyState returns a negative value while the key is down.
bool shift_down() { return GetKeyState(VK_SHIFT) < 0; }

LRESULT key_down(HWND hwnd, EditState* s, WPARAM key) {
  EditText& t = *s->text;
  const bool shift = shift_down();
  switch (key) {
    case VK_LEFT: t.move_left(shift); break;
    case VK_RIGHT: t.move_right(shift); break;
    case VK_HOME: t.move_home(shift); break;
    case VK_END: t.move_end(shift); break;
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
      // Page Up and Page Down move by one line, the same as the arrows.
      if (!t.multiline()) {
        // In a combo box the arrows walk the list.
        if (in_combo(hwnd)) return SendMessage(GetParent(hwnd), WM_KEYDOWN, key, 0);
        return 0;
      }
      if (key == VK_UP || key == VK_PRIOR) t.move_up(shift);
      else t.move_down(shift);
      break;
    case VK_F4:
      if (in_combo(hwnd)) return SendMessage(GetParent(hwnd), WM_KEYDOWN, key, 0);
      return 0;
    case VK_DELETE:
      if (style_of(hwnd) & ES_READONLY) return 0;
      // user_changed already scrolls and repaints, so this case returns instead of breaking.
      if (t.delete_forward()) user_changed(hwnd, s);
      return 0;
    default: return 0;
  }
  scroll_to_caret(hwnd, s);
  InvalidateRect(hwnd, nullptr, FALSE);
  return 0;
}

LRESULT char_typed(HWND hwnd, EditState* s, unsigned char c) {
  EditText& t = *s->text;
  // Backspace checks ES_READONLY here; other typing is checked in type_chars.
  if (c == '\b') {
    if (!(style_of(hwnd) & ES_READONLY) && t.backspace()) user_changed(hwnd, s);
  } else if (c == '\r') {
    // Enter inserts CR and LF as one unit, so the limit and fit test see both characters. A
    // single-line edit ignores Enter and Tab, and every other character below 0x20.
    if (t.multiline()) type_chars(hwnd, s, "\r\n");
  } else if (c == '\t') {
    if (t.multiline()) type_chars(hwnd, s, "\t");
  } else if (c >= 0x20) {
    char typed = convert_case(hwnd, c);
    type_chars(hwnd, s, std::string_view(&typed, 1));
  }
  return 0;
}

// Caret for a click at a point of the client area.
size_t position_at(EditState* s, int x, int y) {
  const FontMetrics m = metrics_of(s->font);
  const EditText& t = *s->text;
  // Rounds to the nearest character boundary. With char_width 8, x 13 gives (13 - 1 + 4) / 8 = 2.
  size_t column = static_cast<size_t>(std::max(0, (x - kMargin + m.char_width / 2) / m.char_width));
  if (!t.multiline()) return std::min(s->first_visible + column, t.text().size());
  // The line is clamped to the last line; line_count is at least 1, so the result is never
  // negative. Multi-line clicks ignore first_visible.
  int line = std::min(std::max(0, y / m.height), t.line_count() - 1);
  size_t start = static_cast<size_t>(t.line_index(line));
  return start + std::min(column, t.line(line).size());
}

LRESULT edit_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  EditState* s = attach_state<EditState>(hwnd, msg);
  // Messages for which attach_state gives no state go to DefWindowProc.
  if (!s) return DefWindowProc(hwnd, msg, wp, lp);
  // Whether the text is multi-line is fixed by the style at the first message that has state.
  if (!s->text) s->text = std::make_unique<EditText>((style_of(hwnd) & ES_MULTILINE) != 0);
  EditText& t = *s->text;
  switch (msg) {
    case WM_CREATE: {
      const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lp);
      // The creation name becomes the initial text; a null name gives empty text.
      t.set_text(cs && cs->lpszName ? cs->lpszName : "");
      return 0;
    }
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      const auto* m = reinterpret_cast<const MSG*>(lp);
      // DLGC_WANTMESSAGE is added only for Enter in a multi-line ES_WANTRETURN edit. The dialog
      // then passes Enter to the edit instead of pressing its default button.
      if (t.multiline() && (style_of(hwnd) & ES_WANTRETURN) && m &&
          ((m->message == WM_KEYDOWN && m->wParam == VK_RETURN) || (m->message == WM_CHAR && m->wParam == '\r')))
        code |= DLGC_WANTMESSAGE;
      return code;
    }
    case WM_SETTEXT: {
      t.set_text(text_arg(lp));
      // Setting the text resets the view and the modified flag. Only single-line edits notify the
      // parent.
      s->first_visible = 0;
      s->modified = false;
      sync_window_text(hwnd, s);
      InvalidateRect(hwnd, nullptr, FALSE);
      if (!t.multiline()) {
        notify_parent(hwnd, EN_UPDATE);
        if (IsWindow(hwnd)) notify_parent(hwnd, EN_CHANGE);
      }
      return TRUE;
    }
    case WM_GETTEXT: return copy_out(t.text(), reinterpret_cast<char*>(lp), wp);
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(t.text().size());
    case EM_GETSEL: {
      // wp and lp are optional pointers that receive the full offsets. The return packs both into
      // 16-bit halves, capped at 0xFFFF, so 70000 reads as 0xFFFF.
      if (wp) *reinterpret_cast<DWORD*>(wp) = static_cast<DWORD>(t.sel_start());
      if (lp) *reinterpret_cast<DWORD*>(lp) = static_cast<DWORD>(t.sel_end());
      return MAKELONG(std::min<size_t>(t.sel_start(), 0xFFFF), std::min<size_t>(t.sel_end(), 0xFFFF));
    }
    case EM_SETSEL: {
      // A start of -1 drops the selection and leaves the caret where it is. Any other negative
      // start counts as 0, and a negative end means the end of the text, so (0,-1) selects all.
      // The caret goes to end.
      const auto start = static_cast<intptr_t>(wp), end = static_cast<intptr_t>(lp);
      if (start == -1) t.set_selection(t.caret(), t.caret());
      else t.set_selection(static_cast<size_t>(start < 0 ? 0 : start),
                           end < 0 ? t.text().size() : static_cast<size_t>(end));
      scroll_to_caret(hwnd, s);
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    }
    case EM_REPLACESEL:
      // Neither the limit nor ES_READONLY is checked here, and the replacement counts as a user
      // change, with notifications.
      t.replace_selection(text_arg(lp));
      user_changed(hwnd, s);
      return 0;
    case EM_LIMITTEXT: t.set_limit(wp); return 0;
    case EM_GETLIMITTEXT: return static_cast<LRESULT>(t.limit());
    case EM_GETMODIFY: return s->modified;
    case EM_SETMODIFY: s->modified = wp != 0; return 0;
    case EM_SETREADONLY: {
      // Only the style bit changes. The handlers read the style on each keystroke, so the change
      // takes effect at once.
      DWORD style = wp ? (style_of(hwnd) | ES_READONLY) : (style_of(hwnd) & ~static_cast<DWORD>(ES_READONLY));
      SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(style));
      return TRUE;
    }
    case EM_GETLINECOUNT: return t.line_count();
    case EM_LINEFROMCHAR:
      // A negative wp means the line of the selection start. For EM_LINEINDEX and EM_LINELENGTH, a
      // negative wp means the caret's line.
      return t.line_from_char(static_cast<intptr_t>(wp) < 0 ? t.sel_start() : wp);
    case EM_LINEINDEX:
      return t.line_index(static_cast<intptr_t>(wp) < 0 ? t.line_from_char(t.caret()) : static_cast<int>(wp));
    case EM_LINELENGTH:
      return static_cast<LRESULT>(t.line_length_at(static_cast<intptr_t>(wp) < 0 ? t.caret() : wp));
    case EM_GETLINE: {
      auto* buffer = reinterpret_cast<char*>(lp);
      if (!buffer) return 0;
      // The buffer's first WORD holds its capacity in characters, and the copy overwrites it.
      // Capacity 3 on the line "hello" copies "hel" and returns 3.
      WORD size = *reinterpret_cast<WORD*>(buffer);
      std::string_view line = t.line(static_cast<int>(wp));
      size_t n = std::min<size_t>(line.size(), size);
      std::copy_n(line.data(), n, buffer);  // no terminating zero, as on the platform
      return static_cast<LRESULT>(n);
    }
    // A single-line edit answers its first visible character. A multi-line one answers 0, since it
    // does not scroll vertically.
    case EM_GETFIRSTVISIBLELINE: return t.multiline() ? 0 : static_cast<LRESULT>(s->first_visible);
    case EM_SCROLLCARET: scroll_to_caret(hwnd, s); return TRUE;
    case WM_KEYDOWN: return key_down(hwnd, s, wp);
    case WM_CHAR: return char_typed(hwnd, s, static_cast<unsigned char>(wp));
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // Focus handlers may destroy the window during SetFocus, hence the IsWindow check after it.
      if (GetFocus() != hwnd) SetFocus(hwnd);
      if (!IsWindow(hwnd)) return 0;
      // The short casts keep coordinates signed. A click left of the client gives a negative x,
      // which position_at clamps to column 0.
      size_t pos = position_at(s, static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)));
      t.set_selection(pos, pos);
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    }
    case WM_SETFOCUS:
      s->focused = true;
      InvalidateRect(hwnd, nullptr, FALSE);
      notify_parent(hwnd, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s->focused = false;
      InvalidateRect(hwnd, nullptr, FALSE);
      notify_parent(hwnd, EN_KILLFOCUS);
      return 0;
    case WM_SETFONT:
      s->font = static_cast<HFONT>(wp);
      // A non-zero lp repaints at once.
      if (lp) InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_GETFONT: return static_cast<LRESULT>(s->font);
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, FALSE); return 0;
    case WM_PAINT: {
      const FontMetrics m = metrics_of(s->font);
      // The same metrics as scroll_to_caret and position_at, so what is painted matches the
      // scrolling and hit testing.
      paint_edit(hwnd, EditView{s->font, &t, s->first_visible, m.char_width, m.height, s->focused});
      return 0;
    }
    default: return DefWindowProc(hwnd, msg, wp, lp);
  }
}

}  // namespace

// CS_DBLCLKS makes double clicks arrive as WM_LBUTTONDBLCLK, which is handled like a single click.
void register_edit_class() { register_layer_class("EDIT", edit_proc, CS_DBLCLKS); }

}  // namespace platform::controls
