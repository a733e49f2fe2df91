// The keyboard interface of dialogs (IsDialogMessage): Tab and Shift-Tab walk the tab-stop
// controls, the arrow keys walk a group (and check an auto radio button they reach), Enter
// sends the command of the focused push button, else of the default push button, else
// IDOK; Escape sends IDCANCEL. A control keeps the keys its WM_GETDLGCODE asks for. A
// disabled target button gives a beep instead of a command.
#include <vector>

#include "controls/button_control.h"
#include "dialogs/dialog_manager.h"
#include "platform/controls.h"
#include "platform/msgbox.h"

namespace platform::dialogs {
namespace {

DWORD style(HWND w) { return static_cast<DWORD>(GetWindowLong(w, GWL_STYLE)); }

// By the control's own state: the dialog itself may not be shown yet (WM_INITDIALOG).
bool can_take_focus(HWND w) { return (style(w) & WS_VISIBLE) && !(style(w) & WS_DISABLED); }

std::vector<HWND> children(HWND dialog) {
  std::vector<HWND> out;
  for (HWND w = GetWindow(dialog, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) out.push_back(w);
  return out;
}

void send_command(HWND dialog, int id, HWND control) {
  if (control && !IsWindowEnabled(control)) {
    MessageBeep(0);
    return;
  }
  SendMessage(dialog, WM_COMMAND, MAKELONG(id, BN_CLICKED), static_cast<LPARAM>(control));
}

void press_enter(HWND dialog, HWND focus) {
  HWND control = control_of(dialog, focus);
  if (control && (SendMessage(control, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
    send_command(dialog, GetDlgCtrlID(control), control);
    return;
  }
  LRESULT def = SendMessage(dialog, DM_GETDEFID, 0, 0);
  int id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
  send_command(dialog, id, GetDlgItem(dialog, id));
}

}  // namespace

bool handle_dialog_message(HWND dialog, MSG* msg, bool translate) {
  if (!msg || !IsWindow(dialog)) return false;
  HWND target = msg->hwnd;
  if (target != dialog && !IsChild(dialog, target)) return false;
  const LRESULT code = target ? SendMessage(target, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg)) : 0;
  const bool wants_all = (code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) != 0;
  if (msg->message == WM_KEYDOWN && !wants_all) {
    const UINT vk = static_cast<UINT>(msg->wParam);
    HWND control = control_of(dialog, target);
    switch (vk) {
      case VK_TAB:
        if (code & DLGC_WANTTAB) break;
        if (HWND next = GetNextDlgTabItem(dialog, control, shift_held())) set_dialog_focus(dialog, next);
        return true;
      case VK_LEFT:
      case VK_UP:
      case VK_RIGHT:
      case VK_DOWN: {
        if (code & DLGC_WANTARROWS) break;
        HWND next = GetNextDlgGroupItem(dialog, control, vk == VK_LEFT || vk == VK_UP);
        if (next && next != control) {
          set_dialog_focus(dialog, next);
          if (window_class_name(next) == "BUTTON" && controls::button_type(next) == BS_AUTORADIOBUTTON)
            SendMessage(next, BM_CLICK, 0, 0);
        }
        return true;
      }
      case VK_RETURN: press_enter(dialog, target); return true;
      case VK_ESCAPE: send_command(dialog, IDCANCEL, GetDlgItem(dialog, IDCANCEL)); return true;
      default: break;
    }
  } else if (msg->message == WM_CHAR && !wants_all) {
    // The characters of the keys the dialog took above never reach the control.
    if (msg->wParam == '\r' || msg->wParam == 0x1B) return true;
    if (msg->wParam == '\t' && !(code & DLGC_WANTTAB)) return true;
  }
  if (translate) TranslateMessage(msg);
  DispatchMessage(msg);
  return true;
}

}  // namespace platform::dialogs

using namespace platform;

extern "C" {

BOOL IsDialogMessage(HWND dialog, MSG* msg) { return dialogs::handle_dialog_message(dialog, msg, true) ? TRUE : FALSE; }

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> list = dialogs::children(dialog);
  const int n = static_cast<int>(list.size());
  if (n == 0) return 0;
  int at = -1;
  for (int i = 0; i < n; ++i)
    if (list[static_cast<size_t>(i)] == control) at = i;
  if (at < 0) at = previous ? 0 : n - 1;  // so the walk starts at the first (or last) control
  for (int k = 1; k <= n; ++k) {
    int i = previous ? (at - k + 2 * n) % n : (at + k) % n;
    HWND w = list[static_cast<size_t>(i)];
    if ((dialogs::style(w) & WS_TABSTOP) && dialogs::can_take_focus(w)) return w;
  }
  return control;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> list = dialogs::children(dialog);
  const int n = static_cast<int>(list.size());
  int at = -1;
  for (int i = 0; i < n; ++i)
    if (list[static_cast<size_t>(i)] == control) at = i;
  if (at < 0) return 0;
  int first = at;
  while (first > 0 && !(dialogs::style(list[static_cast<size_t>(first)]) & WS_GROUP)) --first;
  int last = at + 1;
  while (last < n && !(dialogs::style(list[static_cast<size_t>(last)]) & WS_GROUP)) ++last;
  const int size = last - first;
  for (int k = 1; k < size; ++k) {
    int offset = ((at - first) + (previous ? size - k : k)) % size;
    HWND w = list[static_cast<size_t>(first + offset)];
    if (dialogs::can_take_focus(w)) return w;
  }
  return control;
}

}  // extern "C"
