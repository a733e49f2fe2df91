// The "COMBOBOX" class: drop-down combo boxes with an edit field (CBS_DROPDOWN, and
// CBS_SIMPLE alike) and drop-down lists (CBS_DROPDOWNLIST). The list's items live here; the
// edit field is a child "EDIT" window (id CB_EDIT_ID) whose notifications become CBN_*
// ones: the user's typing gives CBN_EDITUPDATE and CBN_EDITCHANGE, the user's choice of a
// line CBN_SELCHANGE (and, from the dropped list, CBN_SELENDOK and CBN_CLOSEUP). Text the
// combo box puts into its edit field itself sends none of them.
#include "controls/combobox_control.h"

#include <algorithm>
#include <cstring>

#include "controls/control_common.h"
#include "controls/control_paint.h"
#include "controls/list_items.h"

namespace platform::controls {
namespace {

// Made at the window's first message; the item list is set up on that same message, from CBS_SORT.
struct ComboState {
  ListItems items;
  bool initialised = false;
  HWND edit = 0;
  bool dropped = false;
  bool quiet = false;  // the combo box itself is changing the edit text
  bool focused = false;
  HFONT font = 0;
  std::string list_text;  // CBS_DROPDOWNLIST: the text shown
};

// The low two style bits pick the kind; CBS_SIMPLE and CBS_DROPDOWN both get an edit field.
bool has_edit(HWND hwnd) { return (style_of(hwnd) & 0x3) != CBS_DROPDOWNLIST; }

// The field (edit or chosen line) at the top, with the drop button at its right end as
// wide as the field is high; the dropped list below it, inside the combo box's window.
constexpr int kFieldHeight = kSystemFont.height + 2;

// quiet makes from_edit drop the EN_UPDATE and EN_CHANGE this causes. The whole new text is
// selected, and the combo box's own window text is stored too.
void set_shown_text(HWND hwnd, ComboState* s, std::string_view text) {
  if (s->edit) {
    s->quiet = true;
    SendMessage(s->edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(std::string(text).c_str()));
    SendMessage(s->edit, EM_SETSEL, 0, -1);
    s->quiet = false;
  } else {
    s->list_text.assign(text);
  }
  // DefWindowProc stores the text directly; sending WM_SETTEXT would come back into combobox_proc
  // and run set_shown_text or the item search again.
  DefWindowProc(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(std::string(text).c_str()));
  InvalidateRect(hwnd, nullptr, FALSE);
}

int select(HWND hwnd, ComboState* s, int index) {
  int r = s->items.select(index);
  // An index that is not valid, such as -1, empties the shown text.
  set_shown_text(hwnd, s, s->items.valid(index) ? std::string_view(s->items.text(index)) : std::string_view());
  return r;
}

void show_dropdown(HWND hwnd, ComboState* s, bool show) {
  if (s->dropped == show) return;
  s->dropped = show;
  InvalidateRect(hwnd, nullptr, FALSE);
  // Notifies only when the dropped state really changes.
  notify_parent(hwnd, show ? CBN_DROPDOWN : CBN_CLOSEUP);
}

void user_selected(HWND hwnd, ComboState* s, int index) {
  // An invalid index is ignored and sends nothing.
  if (!s->items.valid(index)) return;
  select(hwnd, s, index);
  notify_parent(hwnd, CBN_SELCHANGE);
}

void key_down(HWND hwnd, ComboState* s, WPARAM key) {
  const int n = s->items.count(), cur = s->items.selection();
  if (key == VK_F4) {
    // Closing with F4 confirms the choice before CBN_CLOSEUP.
    if (s->dropped) notify_parent(hwnd, CBN_SELENDOK);
    show_dropdown(hwnd, s, !s->dropped);
    return;
  }
  if (n == 0) return;
  int next = cur;
  if (key == VK_DOWN) next = cur < 0 ? 0 : std::min(n - 1, cur + 1);
  else if (key == VK_UP) next = cur < 0 ? 0 : std::max(0, cur - 1);
  else if (key == VK_HOME) next = 0;
  else if (key == VK_END) next = n - 1;
  if (next != cur) user_selected(hwnd, s, next);
}

LRESULT from_edit(HWND hwnd, ComboState* s, WPARAM wp) {
  switch (HIWORD(wp)) {
    case EN_SETFOCUS:
      if (!s->focused) {
        s->focused = true;
        notify_parent(hwnd, CBN_SETFOCUS);
      }
      break;
    case EN_KILLFOCUS:
      // Focus moving between the edit field and the combo box itself is no loss of focus.
      if (GetFocus() == s->edit || GetFocus() == hwnd) break;
      show_dropdown(hwnd, s, false);
      s->focused = false;
      notify_parent(hwnd, CBN_KILLFOCUS);
      break;
    case EN_UPDATE:
      if (!s->quiet) notify_parent(hwnd, CBN_EDITUPDATE);
      break;
    case EN_CHANGE:
      if (!s->quiet) {
        // Keeps the combo box's own window text equal to the edit field's after the user types.
        DefWindowProc(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(window_text(s->edit).c_str()));
        notify_parent(hwnd, CBN_EDITCHANGE);
      }
      break;
    default: break;
  }
  return 0;
}

LRESULT combobox_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  ComboState* s = attach_state<ComboState>(hwnd, msg);
  if (!s) return DefWindowProc(hwnd, msg, wp, lp);
  if (!s->initialised) {
    s->items = ListItems((style_of(hwnd) & CBS_SORT) != 0);
    s->initialised = true;
  }
  // wParam read as a signed index, so an all-ones value gives -1.
  const int index = static_cast<int>(static_cast<intptr_t>(wp));
  switch (msg) {
    case WM_CREATE: {
      if (has_edit(hwnd)) {
        RECT r{};
        GetClientRect(hwnd, &r);
        DWORD edit_style = WS_CHILD | WS_VISIBLE | ((style_of(hwnd) & CBS_AUTOHSCROLL) ? ES_AUTOHSCROLL : 0);
        const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lp);
        // The edit field spans the field minus the square drop button: a window 100 wide with
        // kFieldHeight 18 gives 82, and a narrower window never goes below 0. It starts with the
        // window's creation text.
        s->edit = CreateWindow("EDIT", cs && cs->lpszName ? cs->lpszName : "", edit_style, 0, 0,
                               std::max<int>(0, r.right - kFieldHeight), kFieldHeight, hwnd,
                               static_cast<HMENU>(CB_EDIT_ID),
                               cs ? cs->hInstance : 0, nullptr);
        // Answering -1 to WM_CREATE makes creation fail.
        if (!s->edit) return -1;
      }
      return 0;
    }
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_CTLCOLOR:  // the edit field's colours are the dialog's to choose
      return GetParent(hwnd) ? SendMessage(GetParent(hwnd), msg, wp, lp) : DefWindowProc(hwnd, msg, wp, lp);
    case WM_COMMAND:
      // Only the edit field's notifications are handled; any other WM_COMMAND is dropped.
      if (s->edit && reinterpret_cast<HWND>(static_cast<HWND>(lp)) == s->edit) return from_edit(hwnd, s, wp);
      return 0;
    case CB_ADDSTRING: {
      int r = s->items.add(text_arg(lp));
      if (r == CB_ERRSPACE) notify_parent(hwnd, CBN_ERRSPACE);
      return r;
    }
    case CB_INSERTSTRING: {
      int r = s->items.insert(index, text_arg(lp));
      if (r == CB_ERRSPACE) notify_parent(hwnd, CBN_ERRSPACE);
      return r;
    }
    case CB_DELETESTRING: return s->items.remove(index);
    case CB_RESETCONTENT:
      s->items.clear();
      // Clearing the list also empties the shown text.
      set_shown_text(hwnd, s, {});
      return CB_OKAY;
    case CB_GETCOUNT: return s->items.count();
    case CB_GETCURSEL: return s->items.selection() < 0 ? CB_ERR : s->items.selection();
    case CB_SETCURSEL: return select(hwnd, s, index);
    case CB_GETLBTEXT: {
      if (!s->items.valid(index)) return CB_ERR;
      const std::string& text = s->items.text(index);
      // A null buffer only gets the length; a given buffer must hold the text and its terminator.
      if (auto* buffer = reinterpret_cast<char*>(lp)) std::memcpy(buffer, text.c_str(), text.size() + 1);
      return static_cast<LRESULT>(text.size());
    }
    case CB_GETLBTEXTLEN: return s->items.valid(index) ? static_cast<LRESULT>(s->items.text(index).size()) : CB_ERR;
    case CB_FINDSTRING: return s->items.find(index, text_arg(lp), false);
    case CB_FINDSTRINGEXACT: return s->items.find(index, text_arg(lp), true);
    case CB_SELECTSTRING: {
      // The line is chosen only when one is found; the answer is the found index or CB_ERR.
      int found = s->items.find(index, text_arg(lp), false);
      if (found != CB_ERR) select(hwnd, s, found);
      return found;
    }
    case CB_GETITEMDATA: return s->items.valid(index) ? s->items.data(index) : CB_ERR;
    case CB_SETITEMDATA:
      if (!s->items.valid(index)) return CB_ERR;
      s->items.set_data(index, lp);
      return CB_OKAY;
    case CB_LIMITTEXT:
      if (!s->edit) return FALSE;
      SendMessage(s->edit, EM_LIMITTEXT, wp, 0);
      return TRUE;
    case CB_GETEDITSEL:
      if (!s->edit) return CB_ERR;
      return SendMessage(s->edit, EM_GETSEL, wp, lp);
    case CB_SETEDITSEL:
      if (!s->edit) return CB_ERR;
      // The words are cast to short, so 0xFFFF reaches EM_SETSEL as -1.
      SendMessage(s->edit, EM_SETSEL, static_cast<WPARAM>(static_cast<short>(LOWORD(lp))),
                  static_cast<LPARAM>(static_cast<short>(HIWORD(lp))));
      return TRUE;
    case CB_SHOWDROPDOWN: show_dropdown(hwnd, s, wp != 0); return TRUE;
    case CB_GETDROPPEDSTATE: return s->dropped;
    case WM_SETTEXT:
      if (s->edit) {
        set_shown_text(hwnd, s, text_arg(lp));
        return TRUE;
      } else {
        // A drop-down list takes only text that exactly matches a line; otherwise it answers
        // CB_ERR and nothing changes.
        int found = s->items.find(-1, text_arg(lp), true);
        if (found == CB_ERR) return CB_ERR;
        select(hwnd, s, found);
        return TRUE;
      }
    case WM_GETTEXT:
      if (s->edit) return SendMessage(s->edit, WM_GETTEXT, wp, lp);
      // Cut to the caller's buffer size by copy_out.
      return copy_out(s->list_text, reinterpret_cast<char*>(lp), wp);
    case WM_GETTEXTLENGTH:
      return s->edit ? SendMessage(s->edit, WM_GETTEXTLENGTH, 0, 0) : static_cast<LRESULT>(s->list_text.size());
    case WM_SETFOCUS:
      if (s->edit) {
        // The combo box's focus notification then comes from the edit field's EN_SETFOCUS.
        SetFocus(s->edit);
      } else if (!s->focused) {
        s->focused = true;
        InvalidateRect(hwnd, nullptr, FALSE);
        notify_parent(hwnd, CBN_SETFOCUS);
      }
      return 0;
    case WM_KILLFOCUS:
      // With an edit field, the loss of focus is handled by EN_KILLFOCUS instead.
      if (!s->edit && s->focused) {
        show_dropdown(hwnd, s, false);
        s->focused = false;
        InvalidateRect(hwnd, nullptr, FALSE);
        notify_parent(hwnd, CBN_KILLFOCUS);
      }
      return 0;
    case WM_LBUTTONDOWN:
      // A click takes focus unless the combo box or its edit field has it, and toggles the list.
      if (GetFocus() != hwnd && GetFocus() != s->edit) SetFocus(hwnd);
      show_dropdown(hwnd, s, !s->dropped);
      return 0;
    case WM_KEYDOWN: key_down(hwnd, s, wp); return 0;
    case WM_CHAR:
      if (s->edit) return SendMessage(s->edit, msg, wp, lp);
      if (wp >= 0x20) {
        char c = static_cast<char>(wp);
        // The search for a line starting with the typed character begins at the current selection;
        // finding the line already chosen sends nothing.
        int found = s->items.find(s->items.selection(), std::string_view(&c, 1), false);
        if (found != CB_ERR && found != s->items.selection()) user_selected(hwnd, s, found);
      }
      return 0;
    case WM_SETFONT:
      s->font = static_cast<HFONT>(wp);
      if (s->edit) SendMessage(s->edit, WM_SETFONT, wp, lp);
      return 0;
    case WM_GETFONT: return static_cast<LRESULT>(s->font);
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, FALSE); return 0;
    case WM_PAINT: {
      // The height of a list line follows the font: 16 without a font, 13 with one.
      const int line = metrics_of(s->font).height;
      paint_combo(hwnd, ComboView{s->font, s->list_text, &s->items, s->edit != 0, s->dropped, s->focused,
                                  kFieldHeight, line});
      return 0;
    }
    default: return DefWindowProc(hwnd, msg, wp, lp);
  }
}

}  // namespace

// User choice of a line from the dropped list (platform::user::click_item on a combo box).
void combo_user_pick(HWND combo, int index) {
  // Sends CBN_DROPDOWN (only when the list was closed), CBN_SELCHANGE, CBN_SELENDOK, then
  // CBN_CLOSEUP, in that order; an invalid index sends nothing.
  auto* s = state_of<ComboState>(combo);
  if (!s || !s->items.valid(index)) return;
  show_dropdown(combo, s, true);
  user_selected(combo, s, index);
  notify_parent(combo, CBN_SELENDOK);
  show_dropdown(combo, s, false);
}

bool combo_is(HWND hwnd) { return window_class_name(hwnd) == "COMBOBOX"; }

void register_combobox_class() { register_layer_class("COMBOBOX", combobox_proc, CS_DBLCLKS); }

}  // namespace platform::controls
