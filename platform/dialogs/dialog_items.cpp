// The item helpers of dialogs (GetDlgItem, Set/GetDlgItemText and Int, SendDlgItemMessage,
// the check helpers), EndDialog and dialog units.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dialogs/dialog_manager.h"
#include "platform/controls.h"

using namespace platform;

extern "C" {

// Walks only direct children, in window order, and answers the first whose id matches, or 0 if
// none does.
HWND GetDlgItem(HWND dialog, int id) {
  for (HWND w = GetWindow(dialog, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
    if (GetDlgCtrlID(w) == id) return w;
  return 0;
}

BOOL SetDlgItemText(HWND dialog, int id, LPCSTR text) {
  HWND item = GetDlgItem(dialog, id);
  if (!item) return FALSE;
  // A null text is sent as an empty string.
  SendMessage(item, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : ""));
  return TRUE;
}

UINT GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size) {
  // The buffer is cleared first, so the caller sees an empty string on every failure path.
  if (buffer && size > 0) buffer[0] = '\0';
  HWND item = GetDlgItem(dialog, id);
  if (!item || !buffer || size <= 0) return 0;
  return static_cast<UINT>(SendMessage(item, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
  char text[16];
  if (isSigned) std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
  else std::snprintf(text, sizeof text, "%u", value);
  return SetDlgItemText(dialog, id, text);
}

// Leading blanks, an optional minus sign for signed values, then digits only up to the end
// of the text; anything else, or a value out of range, fails (translated = FALSE, 0).
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
  if (translated) *translated = FALSE;
  HWND item = GetDlgItem(dialog, id);
  if (!item) return 0;
  std::string text;
  const int len = static_cast<int>(SendMessage(item, WM_GETTEXTLENGTH, 0, 0));
  text.resize(static_cast<size_t>(len > 0 ? len : 0));
  SendMessage(item, WM_GETTEXT, text.size() + 1, reinterpret_cast<LPARAM>(text.data()));
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (isSigned && i < text.size() && text[i] == '-') {
    negative = true;
    ++i;
  }
  // Empty text, blanks alone or a lone "-" fail.
  if (i >= text.size()) return 0;
  unsigned long long value = 0;
  // Stops at '\0' because the control may return fewer characters than its reported length. For
  // example, "-12" signed gives value 12, negative, and returns (UINT)-12 = 0xFFFFFFF4.
  for (; i < text.size() && text[i] != '\0'; ++i) {
    if (text[i] < '0' || text[i] > '9') return 0;
    value = value * 10 + static_cast<unsigned>(text[i] - '0');
    // Checked after each digit; unsigned long long cannot wrap before this check.
    if (value > 0xFFFFFFFFull) return 0;
  }
  if (isSigned) {
    // A negative value may reach 0x80000000, so "-2147483648" is accepted, while a positive value
    // stops at 0x7FFFFFFF.
    if (negative ? value > 0x80000000ull : value > 0x7FFFFFFFull) return 0;
    if (translated) *translated = TRUE;
    return static_cast<UINT>(negative ? -static_cast<long long>(value) : static_cast<long long>(value));
  }
  if (translated) *translated = TRUE;
  return static_cast<UINT>(value);
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SendMessage(item, msg, wParam, lParam) : 0;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND item = GetDlgItem(dialog, id);
  if (!item) return FALSE;
  SendMessage(item, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  HWND item = GetDlgItem(dialog, id);
  return item ? static_cast<UINT>(SendMessage(item, BM_GETCHECK, 0, 0)) : 0;
}

// Sets or clears every child whose id lies in the range, whatever its class. Answers FALSE when no
// child is in range.
BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId) {
  BOOL any = FALSE;
  for (HWND w = GetWindow(dialog, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
    int id = GetDlgCtrlID(w);
    if (id < firstId || id > lastId) continue;
    SendMessage(w, BM_SETCHECK, id == checkId ? BST_CHECKED : BST_UNCHECKED, 0);
    any = TRUE;
  }
  return any;
}

// Only marks the dialog state; the modal loop sees ended and result after the posted WM_NULL wakes
// it.
BOOL EndDialog(HWND dialog, int result) {
  dialogs::DialogState* s = dialogs::state_of(dialog);
  if (!s) return FALSE;
  s->ended = true;
  s->result = result;
  PostMessage(dialog, WM_NULL, 0, 0);  // wakes the modal loop
  return TRUE;
}

BOOL MapDialogRect(HWND dialog, RECT* rect) {
  dialogs::DialogState* s = dialogs::state_of(dialog);
  if (!s || !rect) return FALSE;
  // Horizontal dialog units are quarters of base_x and vertical ones eighths of base_y, with
  // integer truncation; for example, base_x 8 and left 10 give 10 * 8 / 4 = 20.
  rect->left = rect->left * s->base_x / 4;
  rect->right = rect->right * s->base_x / 4;
  rect->top = rect->top * s->base_y / 8;
  rect->bottom = rect->bottom * s->base_y / 8;
  return TRUE;
}

// Fixed at 8 by 16 whatever font any dialog uses.
LONG GetDialogBaseUnits(void) { return MAKELONG(8, 16); }

}  // extern "C"
