// The "LISTBOX" class: single-selection list boxes, sorted (LBS_SORT, by the Cyrillic
// case-insensitive collation) or not, notifying (LBS_NOTIFY) or not, and owner-drawn with a
// fixed line height (LBS_OWNERDRAWFIXED: WM_MEASUREITEM once when the list is made,
// WM_DRAWITEM for every line to draw). Programmatic changes (LB_SETCURSEL, ...) send no
// notification; the user's clicks and keys send LBN_SELCHANGE and LBN_DBLCLK when the list
// notifies. LBN_SETFOCUS and LBN_KILLFOCUS are always sent.
#include "controls/listbox_control.h"

#include <algorithm>
#include <cstring>

#include "controls/control_common.h"
#include "controls/control_paint.h"
#include "controls/list_items.h"

namespace platform::controls {
namespace {

// Per-window state of one list box. The style-dependent fields are filled on the first message
// that has state (see initialised). item_height starts at the system font height until measure
// runs on WM_CREATE. click_pending carries a button-down over an item to the button-up that
// notifies. horizontal_extent only widens item rectangles.
struct ListState {
  ListItems items;
  bool initialised = false;
  bool focused = false;
  bool owner_draw = false;
  bool has_strings = true;
  bool click_pending = false;
  int item_height = kSystemFont.height;
  int horizontal_extent = 0;
  HFONT font = 0;
};

bool notifies(HWND hwnd) { return (style_of(hwnd) & LBS_NOTIFY) != 0; }

// Number of whole lines the client area holds, never less than 1, and safe against a zero item
// height. A client 100 high with 16-pixel items gives 6.
int visible_lines(HWND hwnd, const ListState* s) {
  RECT r{};
  GetClientRect(hwnd, &r);
  return std::max(1, static_cast<int>(r.bottom - r.top) / std::max(1, s->item_height));
}

// Rows are counted from the top index, so lines above it get negative tops and lines below the
// page lie past the client bottom. With top 3, index 5 and height 16, the rectangle spans 32 to
// 48.
RECT item_rect(HWND hwnd, const ListState* s, int index) {
  RECT client{};
  GetClientRect(hwnd, &client);
  RECT r{};
  r.left = 0;
  r.right = std::max<LONG>(client.right, s->horizontal_extent);
  r.top = (index - s->items.top()) * s->item_height;
  r.bottom = r.top + s->item_height;
  return r;
}

// Sends WM_DRAWITEM for one line (owner-drawn lists), outside WM_PAINT.
void draw_item(HWND hwnd, ListState* s, int index, UINT action) {
  if (!s->owner_draw || !IsWindowVisible(hwnd)) return;
  // The focus is drawn on the caret line: the selection, or the first line.
  if (action == ODA_FOCUS && index < 0 && s->items.count() > 0) index = 0;
  const bool valid = s->items.valid(index);
  // An invalid index draws nothing, except the focus of an empty list, which is drawn with itemID
  // -1 in the first row's rectangle.
  if (!valid && !(action == ODA_FOCUS && s->items.count() == 0)) return;
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_LISTBOX;
  dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
  dis.itemID = valid ? static_cast<UINT>(index) : static_cast<UINT>(-1);
  dis.itemAction = action;
  // ODS_FOCUS needs the list focused, plus a focus action, the selected line, or no item at all.
  dis.itemState = (valid && s->items.selection() == index ? ODS_SELECTED : 0) |
                  (s->focused && (action == ODA_FOCUS || s->items.selection() == index || !valid) ? ODS_FOCUS : 0) |
                  (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED);
  dis.hwndItem = hwnd;
  dis.rcItem = item_rect(hwnd, s, valid ? index : 0);
  dis.itemData = valid ? static_cast<uintptr_t>(s->items.data(index)) : 0;
  with_window_dc(hwnd, [&](HDC dc) {
    dis.hDC = dc;
    SendMessage(GetParent(hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
  });
}

// Scrolls only as far as needed to show the line. With top 0, 6 visible lines and index 8, the top
// becomes 3.
void ensure_visible(HWND hwnd, ListState* s, int index) {
  if (!s->items.valid(index)) return;
  const int lines = visible_lines(hwnd, s);
  if (index < s->items.top()) s->items.set_top(index);
  else if (index >= s->items.top() + lines) s->items.set_top(index - lines + 1);
}

// Moves the selection, redrawing the old and the new line.
int change_selection(HWND hwnd, ListState* s, int index) {
  // Redraws happen only when the selection really changed. An out-of-range index clears the
  // selection, so the old line is still redrawn. Drawing the line -1 does nothing. The result is
  // select's answer, which is LB_ERR even for a deliberate clear with -1.
  const int old = s->items.selection();
  const int r = s->items.select(index);
  if (old != s->items.selection()) {
    draw_item(hwnd, s, old, ODA_SELECT);
    ensure_visible(hwnd, s, s->items.selection());
    draw_item(hwnd, s, s->items.selection(), ODA_SELECT);
    InvalidateRect(hwnd, nullptr, FALSE);
  }
  return r;
}

// The user's selection always notifies when the list notifies, even when it did not move. key_down
// and WM_CHAR therefore call it only with a different line.
void user_selected(HWND hwnd, ListState* s, int index) {
  if (!s->items.valid(index)) return;
  change_selection(hwnd, s, index);
  if (notifies(hwnd)) notify_parent(hwnd, LBN_SELCHANGE);
}

// A full list answers LB_ERRSPACE and also tells the parent with LBN_ERRSPACE. A bad index
// (LB_ERR) repaints nothing.
LRESULT added(HWND hwnd, int index) {
  if (index == LB_ERRSPACE) notify_parent(hwnd, LBN_ERRSPACE);
  else if (index >= 0) InvalidateRect(hwnd, nullptr, FALSE);
  return index;
}

// The text a message brings: a string, or for an owner-drawn list without strings the
// item's data.
void take_item(const ListState* s, LPARAM lp, std::string_view& text, intptr_t& data) {
  // Owner-drawn lists without LBS_HASSTRINGS store the message's lParam itself as the item data,
  // with an empty text.
  if (s->has_strings) {
    text = text_arg(lp);
    data = 0;
  } else {
    text = {};
    data = lp;
  }
}

// With strings, wp is the index to search after (-1: from the top). Without strings, the first
// item whose data equals lp wins, regardless of wp and exact.
int find(const ListState* s, WPARAM start, LPARAM lp, bool exact) {
  if (s->has_strings) return s->items.find(static_cast<int>(static_cast<intptr_t>(start)), text_arg(lp), exact);
  for (int i = 0; i < s->items.count(); ++i)
    if (s->items.data(i) == lp) return i;
  return LB_ERR;
}

// Takes the line height from the font. An owner-drawn list then asks its parent once, for item 0
// at the client width; an answer of 0 keeps the font height.
void measure(HWND hwnd, ListState* s) {
  s->item_height = metrics_of(s->font).height;
  if (!s->owner_draw) return;
  MEASUREITEMSTRUCT mis{};
  mis.CtlType = ODT_LISTBOX;
  mis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
  mis.itemID = 0;
  RECT r{};
  GetClientRect(hwnd, &r);
  mis.itemWidth = static_cast<UINT>(r.right);
  mis.itemHeight = static_cast<UINT>(s->item_height);
  SendMessage(GetParent(hwnd), WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
  if (mis.itemHeight > 0) s->item_height = static_cast<int>(mis.itemHeight);
}

// With no selection, Up and Down both pick the first line. Page keys move by a page less one line,
// so the old edge line stays in view: at 10 with 6 lines, PgDn gives 15 and PgUp gives 5. Other
// keys change nothing.
void key_down(HWND hwnd, ListState* s, WPARAM key) {
  const int n = s->items.count();
  if (n == 0) return;
  const int cur = s->items.selection();
  const int page = visible_lines(hwnd, s);
  int next = cur;
  switch (key) {
    case VK_UP: next = cur < 0 ? 0 : std::max(0, cur - 1); break;
    case VK_DOWN: next = cur < 0 ? 0 : std::min(n - 1, cur + 1); break;
    case VK_HOME: next = 0; break;
    case VK_END: next = n - 1; break;
    case VK_PRIOR: next = std::max(0, (cur < 0 ? 0 : cur) - page + 1); break;
    case VK_NEXT: next = std::min(n - 1, (cur < 0 ? 0 : cur) + page - 1); break;
    default: return;
  }
  if (next != cur) user_selected(hwnd, s, next);
}

LRESULT listbox_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  ListState* s = attach_state<ListState>(hwnd, msg);
  if (!s) return DefWindowProc(hwnd, msg, wp, lp);
  // The style is read once, on the first message that has state. has_strings is always true for
  // lists that are not owner-drawn; owner-drawn lists have it only with LBS_HASSTRINGS.
  if (!s->initialised) {
    const DWORD style = style_of(hwnd);
    s->items = ListItems((style & LBS_SORT) != 0);
    s->owner_draw = (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
    s->has_strings = !s->owner_draw || (style & LBS_HASSTRINGS);
    s->initialised = true;
  }
  // Going through intptr_t keeps a wParam of (WPARAM)-1 as -1, the "none" or "append" index of
  // several messages.
  const int index = static_cast<int>(static_cast<intptr_t>(wp));
  switch (msg) {
    case WM_CREATE: measure(hwnd, s); return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case LB_ADDSTRING: {
      std::string_view text;
      intptr_t data;
      take_item(s, lp, text, data);
      // Sorting applies only to string items; data-only items are appended in arrival order.
      return added(hwnd, s->has_strings ? s->items.add(text, data) : s->items.insert(-1, text, data));
    }
    case LB_INSERTSTRING: {
      std::string_view text;
      intptr_t data;
      take_item(s, lp, text, data);
      // LB_INSERTSTRING puts the item exactly at the index, even in a sorted list.
      return added(hwnd, s->items.insert(index, text, data));
    }
    case LB_DELETESTRING: {
      int r = s->items.remove(index);
      if (r != LB_ERR) InvalidateRect(hwnd, nullptr, FALSE);
      return r;
    }
    case LB_RESETCONTENT:
      s->items.clear();
      InvalidateRect(hwnd, nullptr, FALSE);
      return TRUE;
    case LB_GETCOUNT: return s->items.count();
    case LB_GETCURSEL: return s->items.selection() < 0 ? LB_ERR : s->items.selection();
    case LB_SETCURSEL: return change_selection(hwnd, s, index);
    case LB_GETSEL: return s->items.valid(index) ? (s->items.selection() == index ? 1 : 0) : LB_ERR;
    case LB_SETSEL: return LB_ERR;  // multiple selection only
    // The caret follows the selection, or the first line when there is none. LB_SETCARETINDEX only
    // checks the index, because no separate caret is kept.
    case LB_GETCARETINDEX: return s->items.selection() < 0 ? 0 : s->items.selection();
    case LB_SETCARETINDEX: return s->items.valid(index) ? LB_OKAY : LB_ERR;
    case LB_GETTEXT: {
      if (!s->items.valid(index)) return LB_ERR;
      auto* buffer = reinterpret_cast<char*>(lp);
      if (!s->has_strings) {
        intptr_t data = s->items.data(index);
        if (buffer) std::memcpy(buffer, &data, sizeof data);
        // Without strings, the "text" is the item data's bytes, and the answer is their size.
        return sizeof data;
      }
      const std::string& text = s->items.text(index);
      if (buffer) std::memcpy(buffer, text.c_str(), text.size() + 1);  // whole text, as on the platform
      return static_cast<LRESULT>(text.size());
    }
    case LB_GETTEXTLEN:
      if (!s->items.valid(index)) return LB_ERR;
      return s->has_strings ? static_cast<LRESULT>(s->items.text(index).size()) : sizeof(intptr_t);
    case LB_FINDSTRING: return find(s, wp, lp, false);
    case LB_FINDSTRINGEXACT: return find(s, wp, lp, true);
    // Prefix search after wp, then a programmatic selection, so no LBN_SELCHANGE is sent.
    case LB_SELECTSTRING: {
      int found = find(s, wp, lp, false);
      if (found == LB_ERR) return LB_ERR;
      change_selection(hwnd, s, found);
      return found;
    }
    case LB_GETITEMDATA: return s->items.valid(index) ? s->items.data(index) : LB_ERR;
    case LB_SETITEMDATA:
      if (!s->items.valid(index)) return LB_ERR;
      s->items.set_data(index, lp);
      return LB_OKAY;
    case LB_GETTOPINDEX: return s->items.top();
    case LB_SETTOPINDEX: {
      if (!s->items.valid(index)) return LB_ERR;
      // Scrolls no further than a full last page.
      s->items.set_top(std::min(index, std::max(0, s->items.count() - visible_lines(hwnd, s))));
      InvalidateRect(hwnd, nullptr, FALSE);
      return LB_OKAY;
    }
    case LB_GETHORIZONTALEXTENT: return s->horizontal_extent;
    case LB_SETHORIZONTALEXTENT: s->horizontal_extent = static_cast<int>(wp); return 0;
    case LB_GETITEMHEIGHT: return s->item_height;
    case LB_SETITEMHEIGHT:
      // Only the low word of lParam counts, from 1 to 255. wParam is ignored, as every line has
      // the same height.
      if (LOWORD(lp) == 0 || LOWORD(lp) > 255) return LB_ERR;
      s->item_height = LOWORD(lp);
      InvalidateRect(hwnd, nullptr, FALSE);
      return LB_OKAY;
    case LB_GETITEMRECT: {
      // An empty list still answers the first row's rectangle for index 0. Rectangles may lie
      // outside the client area, which click_item uses to decide whether to scroll.
      if (!s->items.valid(index) && !(index == 0 && s->items.count() == 0)) return LB_ERR;
      if (lp) *reinterpret_cast<RECT*>(lp) = item_rect(hwnd, s, index);
      return LB_OKAY;
    }
    case WM_LBUTTONDOWN: {
      if (GetFocus() != hwnd) SetFocus(hwnd);
      // SetFocus runs focus handlers that may destroy the list, so the window is checked again
      // before its state is used.
      if (!IsWindow(hwnd)) return 0;
      // The signed short keeps a y above the client area negative. With top 2, y 40 and height 16,
      // the line is 4. A click below the last item selects nothing and later sends nothing.
      int line = s->items.top() + static_cast<short>(HIWORD(lp)) / std::max(1, s->item_height);
      s->click_pending = s->items.valid(line);
      if (s->click_pending) change_selection(hwnd, s, line);
      return 0;
    }
    case WM_LBUTTONUP:
      if (s->click_pending) {
        s->click_pending = false;
        // The selection already changed on button-down; the notification waits for button-up, even
        // when the line was already selected.
        if (notifies(hwnd)) notify_parent(hwnd, LBN_SELCHANGE);
      }
      return 0;
    case WM_LBUTTONDBLCLK:
      // The double click notifies without regard to click_pending.
      if (notifies(hwnd)) notify_parent(hwnd, LBN_DBLCLK);
      return 0;
    case WM_KEYDOWN: key_down(hwnd, s, wp); return 0;
    case WM_CHAR: {
      if (!s->has_strings || wp < 0x20) return 0;
      char c = static_cast<char>(wp);
      // A one-character prefix search that starts after the selection, so repeated keys cycle
      // through items with the same first letter. With "Ab", "Ac", "B" and item 0 selected, 'a'
      // picks 1, then wraps back to 0.
      int found = s->items.find(s->items.selection(), std::string_view(&c, 1), false);
      if (found != LB_ERR && found != s->items.selection()) user_selected(hwnd, s, found);
      return 0;
    }
    case WM_SETFOCUS:
      s->focused = true;
      // Owner-drawn lists get an ODA_FOCUS draw; plain lists repaint to move the focus rectangle.
      draw_item(hwnd, s, s->items.selection(), ODA_FOCUS);
      if (!s->owner_draw) InvalidateRect(hwnd, nullptr, FALSE);  // the focus rectangle
      notify_parent(hwnd, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s->focused = false;
      draw_item(hwnd, s, s->items.selection(), ODA_FOCUS);
      if (!s->owner_draw) InvalidateRect(hwnd, nullptr, FALSE);
      notify_parent(hwnd, LBN_KILLFOCUS);
      return 0;
    case WM_SETFONT:
      s->font = static_cast<HFONT>(wp);
      // An owner-drawn list keeps the height its parent measured.
      if (!s->owner_draw) s->item_height = metrics_of(s->font).height;
      if (lp) InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_GETFONT: return static_cast<LRESULT>(s->font);
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, FALSE); return 0;
    case WM_PAINT: {
      paint_list(hwnd, s->font, [&](HDC dc, const RECT& client) {
        const int last = std::min(s->items.count(), s->items.top() + visible_lines(hwnd, s) + 1);
        // The focus rectangle sits on the caret line: the selection, else the first line.
        const int caret = s->items.selection() < 0 ? 0 : s->items.selection();
        const bool tabs = (style_of(hwnd) & LBS_USETABSTOPS) != 0;
        for (int i = s->items.top(); i < last; ++i) {
          const bool selected = s->items.selection() == i;
          RECT r = item_rect(hwnd, s, i);
          if (s->owner_draw) {
            DRAWITEMSTRUCT dis{};
            dis.CtlType = ODT_LISTBOX;
            dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
            dis.itemID = static_cast<UINT>(i);
            dis.itemAction = ODA_DRAWENTIRE;
            // Here owner-drawn lines get ODS_FOCUS only on the selected line, while plain lines
            // get it on the caret line.
            dis.itemState = (selected ? ODS_SELECTED : 0) | (selected && s->focused ? ODS_FOCUS : 0) |
                            (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED);
            dis.hwndItem = hwnd;
            dis.hDC = dc;
            dis.rcItem = r;
            dis.itemData = static_cast<uintptr_t>(s->items.data(i));
            SendMessage(GetParent(hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
          } else {
            paint_list_line(dc, r, s->items.text(i), selected, s->focused && i == caret, tabs);
          }
        }
        // A focused, empty owner-drawn list still lets its parent draw the focus, with itemID -1
        // in the first row.
        if (s->owner_draw && s->items.count() == 0 && s->focused) {
          DRAWITEMSTRUCT dis{};
          dis.CtlType = ODT_LISTBOX;
          dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
          dis.itemID = static_cast<UINT>(-1);
          dis.itemAction = ODA_FOCUS;
          dis.itemState = ODS_FOCUS;
          dis.hwndItem = hwnd;
          dis.hDC = dc;
          dis.rcItem = RECT{0, 0, client.right, s->item_height};
          SendMessage(GetParent(hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        }
      });
      return 0;
    }
    default: return DefWindowProc(hwnd, msg, wp, lp);
  }
}

}  // namespace

// CS_DBLCLKS makes the second click arrive as WM_LBUTTONDBLCLK.
void register_listbox_class() { register_layer_class("LISTBOX", listbox_proc, CS_DBLCLKS); }

}  // namespace platform::controls
