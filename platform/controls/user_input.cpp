// User input in one place: what a click, a double-click, a key or typed text makes the
// windows see. Mouse actions go to the control at its own client coordinates; keys go to
// the focus window through the keyboard interface of the dialog that holds it (Tab, Enter,
// Escape, arrows), else straight to it. Everything is delivered synchronously.
#include <string>

#include "controls/control_common.h"
#include "dialogs/dialog_manager.h"
#include "platform/automation.h"
#include "platform/clock.h"
#include "platform/dialog.h"

namespace platform::controls {
void combo_user_pick(HWND combo, int index);
}

namespace platform::user {
namespace {

// A user reaches a window that exists, shows, and is enabled up to its top-level window.
bool reachable(HWND hwnd) {
  if (!hwnd || !IsWindow(hwnd) || !IsWindowVisible(hwnd)) return false;
  // The walk climbs parents only while the window is a child, so a disabled top-level window
  // blocks too, but its owner does not.
  for (HWND w = hwnd; w; w = (GetWindowLong(w, GWL_STYLE) & WS_CHILD) ? GetParent(w) : 0)
    if (!IsWindowEnabled(w)) return false;
  return true;
}

// Windows answering -1 (HTTRANSPARENT, as statics do) let clicks pass, so they cannot be clicked.
bool takes_clicks(HWND hwnd) { return SendMessage(hwnd, WM_NCHITTEST, 0, 0) != -1; }

LPARAM centre(HWND hwnd) {
  RECT r{};
  GetClientRect(hwnd, &r);
  return MAKELPARAM((r.right - r.left) / 2, (r.bottom - r.top) / 2);
}

// Inside a dialog, the message goes through the dialog's keyboard handling (Tab, Enter, Escape,
// arrows) before or instead of reaching the window.
void deliver(MSG msg) {
  HWND dialog = dialogs::dialog_of(msg.hwnd);
  if (dialog) dialogs::handle_dialog_message(dialog, &msg, false);
  else SendMessage(msg.hwnd, msg.message, msg.wParam, msg.lParam);
}

MSG message(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  MSG m{};
  m.hwnd = hwnd;
  m.message = msg;
  m.wParam = wp;
  m.lParam = lp;
  m.time = GetTickCount();
  return m;
}

// Keys that also produce a WM_CHAR; -1 makes press_key send only the key down and up.
int char_of(UINT vk) {
  switch (vk) {
    case VK_RETURN: return '\r';
    case VK_ESCAPE: return 0x1B;
    case VK_TAB: return '\t';
    case VK_BACK: return '\b';
    case VK_SPACE: return ' ';
    default: return -1;
  }
}

bool is_combo(HWND hwnd) { return window_class_name(hwnd) == "COMBOBOX"; }

}  // namespace

bool click(HWND control) {
  if (!reachable(control) || !takes_clicks(control)) return false;
  const LPARAM at = centre(control);
  SendMessage(control, WM_LBUTTONDOWN, MK_LBUTTON, at);
  // The button-down handler may destroy the control (a button that closes its dialog), so
  // button-up goes only to a window that still exists.
  if (IsWindow(control)) SendMessage(control, WM_LBUTTONUP, 0, at);
  return true;
}

bool double_click(HWND control) {
  // Down, up, double-click, up: the order a real double click gives a class with CS_DBLCLKS.
  if (!click(control)) return false;
  const LPARAM at = centre(control);
  if (IsWindow(control)) SendMessage(control, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  if (IsWindow(control)) SendMessage(control, WM_LBUTTONUP, 0, at);
  return true;
}

bool click_item(HWND list, int index) {
  if (!reachable(list)) return false;
  if (is_combo(list)) {
    if (index < 0 || index >= SendMessage(list, CB_GETCOUNT, 0, 0)) return false;
    HWND focus = GetFocus();
    // Focus is left alone when it already sits in the combo or in its own child, such as its edit.
    if (focus != list && !IsChild(list, focus)) SetFocus(list);
    controls::combo_user_pick(list, index);
    return true;
  }
  if (index < 0 || index >= SendMessage(list, LB_GETCOUNT, 0, 0)) return false;
  RECT client{}, item{};
  GetClientRect(list, &client);
  SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
  // A line not wholly inside the client area is first scrolled into view, and its rectangle is
  // read again. The click lands one pixel in from the left, halfway down: a row from 32 to 48 is
  // clicked at y 40.
  if (item.top < 0 || item.bottom > client.bottom) {
    SendMessage(list, LB_SETTOPINDEX, static_cast<WPARAM>(index), 0);  // the user scrolls to it
    SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
  }
  const LPARAM at = MAKELPARAM(item.left + 1, item.top + (item.bottom - item.top) / 2);
  SendMessage(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
  if (IsWindow(list)) SendMessage(list, WM_LBUTTONUP, 0, at);
  return true;
}

bool double_click_item(HWND list, int index) {
  // For a combo box, a double click is one pick.
  if (is_combo(list)) return click_item(list, index);
  if (!click_item(list, index)) return false;
  RECT item{};
  SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
  const LPARAM at = MAKELPARAM(item.left + 1, item.top + (item.bottom - item.top) / 2);
  if (IsWindow(list)) SendMessage(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  if (IsWindow(list)) SendMessage(list, WM_LBUTTONUP, 0, at);
  return true;
}

bool set_check(HWND button, bool checked) {
  if (!reachable(button)) return false;
  // Up to three clicks, so a three-state button can pass through its third state. The last check
  // decides the answer.
  for (int i = 0; i < 3; ++i) {
    if ((SendMessage(button, BM_GETCHECK, 0, 0) == BST_CHECKED) == checked) return true;
    if (!click(button)) return false;
  }
  return (SendMessage(button, BM_GETCHECK, 0, 0) == BST_CHECKED) == checked;
}

bool press_key(UINT vk, bool shift) {
  HWND focus = GetFocus();
  // Without a focus window, keys go to the active window.
  if (!focus) focus = GetActiveWindow();
  if (!reachable(focus)) return false;
  // The shift state is held only while this key is delivered, and cleared afterwards.
  dialogs::set_shift_held(shift);
  deliver(message(focus, WM_KEYDOWN, vk, 1));
  const int ch = char_of(vk);
  if (ch >= 0 && IsWindow(focus)) deliver(message(focus, WM_CHAR, static_cast<WPARAM>(ch), 1));
  HWND now = GetFocus();
  // The key up goes to the window that has the focus now, since the key down may have moved it
  // (Tab). 0xC0000001 marks a release of a key that was down, with a repeat count of 1.
  if (now && IsWindow(now)) deliver(message(now, WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001u)));
  dialogs::set_shift_held(false);
  return true;
}

bool press_alt_key(char character) {
  HWND focus = GetFocus();
  if (!focus) focus = GetActiveWindow();
  if (!reachable(focus)) return false;
  // Bit 29 of lParam is the context code, which says Alt is held.
  constexpr LPARAM kAltHeld = LPARAM{1} << 29;
  deliver(message(focus, WM_SYSCHAR, static_cast<unsigned char>(character), 1 | kAltHeld));
  return true;
}

bool type_text(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\r' || c == '\n') {
      // A CR LF pair is one Enter; a lone CR or LF is one Enter too.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      if (!press_key(VK_RETURN)) return false;
      continue;
    }
    if (c == '\t') {
      if (!press_key(VK_TAB)) return false;
      continue;
    }
    HWND focus = GetFocus();
    if (!reachable(focus)) return false;
    // Ordinary characters arrive as WM_CHAR alone, without key down or up.
    deliver(message(focus, WM_CHAR, c, 1));
  }
  return true;
}

bool focus(HWND control) {
  if (!reachable(control)) return false;
  // In a dialog, the dialog moves the focus. Success also counts when the focus lands in a child
  // of the control, such as a combo's edit.
  if (HWND dialog = dialogs::dialog_of(GetParent(control))) dialogs::set_dialog_focus(dialog, control);
  else SetFocus(control);
  return GetFocus() == control || IsChild(control, GetFocus());
}

bool replace_text(HWND control, std::string_view text) {
  if (!focus(control)) return false;
  HWND edit = is_combo(control) ? GetDlgItem(control, CB_EDIT_ID) : control;
  if (!edit) return false;
  // Everything is selected and, if there is any text, deleted, so typing replaces it. The result
  // compares the final text, so text the edit refused makes the answer false.
  SendMessage(edit, EM_SETSEL, 0, -1);
  if (SendMessage(edit, WM_GETTEXTLENGTH, 0, 0) > 0) press_key(VK_DELETE);
  if (!type_text(text)) return false;
  return window_text(edit) == text;
}

}  // namespace platform::user
