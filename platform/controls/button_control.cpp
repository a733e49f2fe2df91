// The "BUTTON" class: push and default push buttons, check boxes (plain, auto, three-state),
// radio buttons (plain and auto) and group boxes. A click (mouse button down and up over
// the button, the space bar, or BM_CLICK) toggles an auto check box, checks an auto radio
// button and unchecks the other auto radio buttons of its group, then sends BN_CLICKED.
#include "controls/button_control.h"

#include "controls/control_common.h"
#include "controls/control_paint.h"
#include "platform/dialog.h"

namespace platform::controls {
namespace {

// Per-window state, made by attach_state at the window's first message and deleted on
// WM_NCDESTROY; check stays between 0 and 2 because BM_SETCHECK clamps it.
struct ButtonState {
  int check = BST_UNCHECKED;
  bool pushed = false;
  bool focused = false;
  HFONT font = 0;
};

bool is_radio(UINT type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }
bool is_check(UINT type) {
  return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
}

// Walks back to the nearest earlier sibling with WS_GROUP, or to the first sibling, then forward
// until the next WS_GROUP window. With A(WS_GROUP) B C D(WS_GROUP), a click on C unchecks A and B
// and stops at D; only auto radio buttons are unchecked.
void uncheck_group_siblings(HWND button) {
  HWND first = button;
  while (!(style_of(first) & WS_GROUP)) {
    HWND prev = GetWindow(first, GW_HWNDPREV);
    if (!prev) break;
    first = prev;
  }
  for (HWND w = first; w; w = GetWindow(w, GW_HWNDNEXT)) {
    if (w != first && (style_of(w) & WS_GROUP)) break;
    if (w != button && window_class_name(w) == "BUTTON" && button_type(w) == BS_AUTORADIOBUTTON)
      SendMessage(w, BM_SETCHECK, BST_UNCHECKED, 0);
  }
}

void do_click(HWND hwnd, ButtonState* s) {
  switch (button_type(hwnd)) {
    case BS_AUTOCHECKBOX: SendMessage(hwnd, BM_SETCHECK, s->check ? BST_UNCHECKED : BST_CHECKED, 0); break;
    // Cycles unchecked, checked, indeterminate: 0 to 1 to 2 to 0.
    case BS_AUTO3STATE: SendMessage(hwnd, BM_SETCHECK, (s->check + 1) % 3, 0); break;
    case BS_AUTORADIOBUTTON:
      SendMessage(hwnd, BM_SETCHECK, BST_CHECKED, 0);
      uncheck_group_siblings(hwnd);
      break;
    default: break;
  }
  // Skips the notification when the window was destroyed while the messages above were handled.
  if (IsWindow(hwnd)) notify_parent(hwnd, BN_CLICKED);
}

// Repaints only on a real change, so repeated key-down messages cost nothing.
void set_pushed(HWND hwnd, ButtonState* s, bool pushed) {
  if (s->pushed == pushed) return;
  s->pushed = pushed;
  InvalidateRect(hwnd, nullptr, FALSE);
}

LRESULT button_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  ButtonState* s = attach_state<ButtonState>(hwnd, msg);
  // Null only on WM_NCDESTROY, after the state has been deleted.
  if (!s) return DefWindowProc(hwnd, msg, wp, lp);
  // Read on each message because BM_SETSTYLE can change the type.
  const UINT type = button_type(hwnd);
  switch (msg) {
    case WM_GETDLGCODE:
      if (type == BS_GROUPBOX) return DLGC_STATIC;
      if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      if (type == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      if (is_radio(type)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
      return DLGC_BUTTON;
    case BM_GETCHECK: return is_check(type) || is_radio(type) ? s->check : 0;
    case BM_SETCHECK:
      if (is_check(type) || is_radio(type)) {
        int check = static_cast<int>(wp);
        // Values outside 0..2 become checked when non-zero, as does indeterminate on a type
        // without three states: 5 gives BST_CHECKED, and 2 on BS_AUTOCHECKBOX gives BST_CHECKED.
        if (check < 0 || check > 2 || (check == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE))
          check = check ? BST_CHECKED : BST_UNCHECKED;
        if (s->check != check) {
          s->check = check;
          InvalidateRect(hwnd, nullptr, FALSE);
        }
      }
      return 0;
    case BM_GETSTATE: return s->check | (s->pushed ? BST_PUSHED : 0) | (s->focused ? BST_FOCUS : 0);
    case BM_SETSTATE: set_pushed(hwnd, s, wp != 0); return 0;
    case BM_SETSTYLE: {
      // Replaces only the type bits and keeps every other style bit; a non-zero low word of lParam
      // asks for a repaint.
      DWORD style = (style_of(hwnd) & ~static_cast<DWORD>(BS_TYPEMASK)) | (static_cast<DWORD>(wp) & BS_TYPEMASK);
      SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(style));
      if (LOWORD(lp)) InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    }
    // A press followed by a release, so focus, the pushed look and BN_CLICKED follow the same path
    // as a mouse click.
    case BM_CLICK:
      if (type == BS_GROUPBOX || !IsWindowEnabled(hwnd)) return 0;
      SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, 0);
      SendMessage(hwnd, WM_LBUTTONUP, 0, 0);
      return 0;
    case WM_NCHITTEST:
      // A group box lets hit tests pass through to the windows beneath it.
      return type == BS_GROUPBOX ? -1 /* HTTRANSPARENT */ : 1 /* HTCLIENT */;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (type == BS_GROUPBOX) return 0;
      if (GetFocus() != hwnd) SetFocus(hwnd);
      set_pushed(hwnd, s, true);
      if (msg == WM_LBUTTONDBLCLK && is_radio(type)) notify_parent(hwnd, BN_DOUBLECLICKED);
      return 0;
    case WM_LBUTTONUP:
      // A release counts only after a press here; it clears the pushed state before do_click runs.
      if (s->pushed) {
        set_pushed(hwnd, s, false);
        do_click(hwnd, s);
      }
      return 0;
    case WM_KEYDOWN:
      if (wp == VK_SPACE && type != BS_GROUPBOX) set_pushed(hwnd, s, true);
      return 0;
    case WM_KEYUP:
      if (wp == VK_SPACE && s->pushed) {
        set_pushed(hwnd, s, false);
        do_click(hwnd, s);
      }
      return 0;
    case WM_SETFOCUS:
      s->focused = true;
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_KILLFOCUS:
      s->focused = false;
      // Losing focus cancels a press, so a later mouse or key release does not click.
      set_pushed(hwnd, s, false);
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_SETFONT:
      s->font = static_cast<HFONT>(wp);
      if (lp) InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_GETFONT: return static_cast<LRESULT>(s->font);
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, FALSE); return 0;
    case WM_PAINT: paint_button(hwnd, ButtonView{s->font, s->check, s->pushed, s->focused}); return 0;
    default: return DefWindowProc(hwnd, msg, wp, lp);
  }
}

}  // namespace

UINT button_type(HWND hwnd) { return style_of(hwnd) & BS_TYPEMASK; }

// CS_DBLCLKS makes double clicks arrive as WM_LBUTTONDBLCLK, which acts as a press.
void register_button_class() { register_layer_class("BUTTON", button_proc, CS_DBLCLKS); }

}  // namespace platform::controls
