// The keyboard interface of dialogs (IsDialogMessage): Tab and Shift-Tab walk the tab-stop
// controls, the arrow keys walk a group (and check an auto radio button they reach), Enter
// sends the command of the focused push button, else of the default push button, else
// IDOK; Escape sends IDCANCEL. A control keeps the keys its WM_GETDLGCODE asks for. A
// disabled target button gives a beep instead of a command. Mnemonics: Alt with a letter
// (WM_SYSCHAR), or the letter alone where the focused control takes no characters, acts on
// the next control whose text marks that letter with "&": a push button is pressed, a check
// box or radio button focused and clicked, and a label or group box hands the focus to the
// control after it.
#include <string>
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

// The letter a control's text marks with "&" ("&&" is a plain "&"), or 0.
char mnemonic_of(HWND w) {
  const std::string cls = window_class_name(w);
  if (cls == "STATIC") {
    const DWORD type = style(w) & SS_TYPEMASK;
    if ((style(w) & SS_NOPREFIX) || (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT &&
                                     type != SS_SIMPLE && type != SS_LEFTNOWORDWRAP))
      return 0;
  } else if (cls != "BUTTON") {
    return 0;
  }
  const std::string text = window_text(w);
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] != '&') return text[i + 1];
    ++i;
  }
  return 0;
}

bool same_letter(char a, char b) { return compare_nocase_1251(std::string_view(&a, 1), std::string_view(&b, 1)) == 0; }

// The first control after `list[at]` that can take the focus and is no label or group box.
HWND control_after(const std::vector<HWND>& list, size_t at) {
  for (size_t i = at + 1; i < list.size(); ++i) {
    HWND w = list[i];
    if (window_class_name(w) == "STATIC" || (window_class_name(w) == "BUTTON" && controls::button_type(w) == BS_GROUPBOX))
      continue;
    return can_take_focus(w) ? w : 0;
  }
  return 0;
}

bool press_mnemonic(HWND dialog, HWND focused, char letter) {
  const std::vector<HWND> list = children(dialog);
  const size_t n = list.size();
  size_t at = n - 1;
  for (size_t i = 0; i < n; ++i)
    if (list[i] == focused) at = i;
  for (size_t k = 1; k <= n; ++k) {
    const size_t i = (at + k) % n;
    HWND w = list[i];
    const char m = mnemonic_of(w);
    if (!m || !same_letter(m, letter) || !can_take_focus(w)) continue;
    if (window_class_name(w) == "STATIC" || controls::button_type(w) == BS_GROUPBOX) {
      HWND next = control_after(list, i);
      if (!next) continue;
      set_dialog_focus(dialog, next);
      return true;
    }
    switch (controls::button_type(w)) {
      case BS_PUSHBUTTON:
      case BS_DEFPUSHBUTTON: send_command(dialog, GetDlgCtrlID(w), w); break;
      default:
        set_dialog_focus(dialog, w);
        SendMessage(w, BM_CLICK, 0, 0);
        break;
    }
    return true;
  }
  return false;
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
    const auto ch = static_cast<unsigned char>(msg->wParam);
    if (!(code & DLGC_WANTCHARS) && ch > ' ' && press_mnemonic(dialog, control_of(dialog, target), static_cast<char>(ch)))
      return true;
  } else if (msg->message == WM_SYSCHAR) {
    if (!press_mnemonic(dialog, control_of(dialog, target), static_cast<char>(msg->wParam))) MessageBeep(0);
    return true;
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
