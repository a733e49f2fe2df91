// Dialog 7500 and the two operations that fill it. Each box keeps its parameters and state
// with its own window, so a box opened while another is open (from a message handled in the
// first one's loop) cannot overwrite the first one's.
#include "ulmex/diag/message_box.h"

#include <cstdio>

#include "platform/codepage.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/msgbox.h"
#include "platform/resources.h"
#include "platform/window.h"
#include "ulmex/diag/diag_host.h"
#include "ulmex/diag/dialog_helpers.h"
#include "ulmex/ulmex.h"

using namespace platform;

namespace {

// Controls of dialog 7500.
constexpr int kLeftButton = 1;     // the default button
constexpr int kMiddleButton = 14;
constexpr int kRightButton = 2;    // also what Escape sends
constexpr int kLeftMark = 13;      // never shown: far-left place of a three-button row
constexpr int kRightMark = 15;     // never shown: far-right place of a three-button row
constexpr int kTextControl = 12;
constexpr int kIconFrame = 11;     // never shown: where the icon is drawn
constexpr UINT kTimerId = 1;

// result is what the dialog ends with when this control's command arrives, whether the button is
// shown or not.
struct Button {
  const char* caption;  // UTF-8; null: the button is hidden
  int result;
};

// shown decides placement in OnInitDialog: 1 moves the left button into the middle button's place,
// 3 moves left and right out to the marks, and 2 keeps the template's places.
struct ButtonSet {
  int shown;  // 1, 2 or 3 buttons
  Button left, middle, right;
};

// By style & 0x0F; 6..15 are treated as 5. A hidden button keeps a result (IDCANCEL), since
// Escape sends the right button's command even when it is hidden.
const ButtonSet kButtonSets[] = {
    {1, {"Ok", IDOK}, {nullptr, IDCANCEL}, {nullptr, IDCANCEL}},
    {2, {"Ok", IDOK}, {nullptr, IDCANCEL}, {"Отмена", IDCANCEL}},
    {3, {"Прервать", IDABORT}, {"Повторить", IDRETRY}, {"Пропустить", IDIGNORE}},
    {3, {"Да", IDYES}, {"Нет", IDNO}, {"Отмена", IDCANCEL}},
    {2, {"Да", IDYES}, {nullptr, IDCANCEL}, {"Нет", IDNO}},
    {2, {"Повторить", IDRETRY}, {nullptr, IDCANCEL}, {"Отмена", IDCANCEL}},
};

// Lives on the stack of MessageBoxDialog for the whole modal loop. The dialog procedure reaches it
// only through the pointer that SetDialogParams stores with the window.
struct MessageBoxParams {
  const char* text;
  const char* caption;
  uint16_t style;
  int16_t timeout_seconds;
  uint16_t timeout_result;
  // State of the open box.
  const ButtonSet* buttons = nullptr;
  HICON icon = 0;
  bool timer_running = false;
};

// Example: style 0x34 gives number 4, the yes/no set; 0x0B gives 11, which is clamped to 5, the
// retry/cancel set.
const ButtonSet& ButtonSetOf(uint16_t style) {
  const unsigned number = style & 0x0F;
  return kButtonSets[number > 5 ? 5 : number];
}

// Only the four listed values in bits 4..7 give an icon. Any other value gives 0, so WM_PAINT is
// left to the default handling.
HICON IconOf(uint16_t style) {
  switch (style & 0xF0) {
    case MB_ICONHAND: return LoadIcon(0, IDI_HAND);
    case MB_ICONQUESTION: return LoadIcon(0, IDI_QUESTION);
    case MB_ICONEXCLAMATION: return LoadIcon(0, IDI_EXCLAMATION);
    case MB_ICONASTERISK: return LoadIcon(0, IDI_ASTERISK);
    default: return 0;
  }
}

// A control's rectangle in the dialog's client coordinates.
RECT ControlRect(HWND dialog, int id) {
  // The control's screen rectangle, mapped into the dialog by passing the RECT as its two corner
  // POINTs.
  RECT r{};
  HWND control = GetDlgItem(dialog, id);
  GetWindowRect(control, &r);
  MapWindowPoints(0, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Gives control id the rectangle of control place_id, so the template decides where one-button and
// three-button rows stand.
void MoveControlTo(HWND dialog, int id, int place_id) {
  const RECT r = ControlRect(dialog, place_id);
  MoveWindow(GetDlgItem(dialog, id), r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

// The UTF-8 caption is passed through cp1251_literal before it is set. A hidden button keeps its
// template caption.
void ApplyButton(HWND dialog, int id, const Button& button) {
  HWND control = GetDlgItem(dialog, id);
  if (button.caption != nullptr) SetWindowText(control, cp1251_literal(button.caption));
  ShowWindow(control, button.caption != nullptr ? SW_SHOW : SW_HIDE);
}

// The params pointer is stored first, since every later message finds the box only through it.
// timer_running records whether a timer exists, so Finish kills only a timer that was set.
BOOL OnInitDialog(HWND dialog, MessageBoxParams* box) {
  SetDialogParams(dialog, box);
  CenterDialog(dialog);
  if (box->text != nullptr) SetDlgItemText(dialog, kTextControl, box->text);
  if (box->caption != nullptr) SetWindowText(dialog, box->caption);
  if (box->timeout_seconds > 0) {
    // Seconds to milliseconds: the default of 20 gives 20000.
    SetTimer(dialog, kTimerId, static_cast<UINT>(box->timeout_seconds) * 1000u, nullptr);
    box->timer_running = true;
  }
  box->icon = IconOf(box->style);
  box->buttons = &ButtonSetOf(box->style);
  // With two buttons, left and right stay in their template places. One button centres the left
  // button on the middle place; three push left and right out to the marks around the middle
  // button.
  if (box->buttons->shown == 1) {
    MoveControlTo(dialog, kLeftButton, kMiddleButton);
  } else if (box->buttons->shown == 3) {
    MoveControlTo(dialog, kLeftButton, kLeftMark);
    MoveControlTo(dialog, kRightButton, kRightMark);
  }
  ApplyButton(dialog, kLeftButton, box->buttons->left);
  ApplyButton(dialog, kMiddleButton, box->buttons->middle);
  ApplyButton(dialog, kRightButton, box->buttons->right);
  return TRUE;
}

// Draws the icon at the top-left corner of the never-shown frame control.
void OnPaint(HWND dialog, const MessageBoxParams& box) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(dialog, &ps);
  if (box.icon != 0) {
    const RECT frame = ControlRect(dialog, kIconFrame);
    DrawIcon(dc, frame.left, frame.top, box.icon);
  }
  EndPaint(dialog, &ps);
}

// Every way out of the box goes through here, so a running timer is killed before EndDialog.
void Finish(HWND dialog, MessageBoxParams& box, int result) {
  if (box.timer_running) {
    KillTimer(dialog, kTimerId);
    box.timer_running = false;
  }
  EndDialog(dialog, result);
}

}  // namespace

// WM_INITDIALOG carries the params in lparam. Any other message that arrives before they are
// stored and the buttons chosen is left to the default handling.
extern "C" BOOL DLGMESSAGEBOXPROC(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) return OnInitDialog(dialog, reinterpret_cast<MessageBoxParams*>(lparam));
  MessageBoxParams* box = DialogParams<MessageBoxParams>(dialog);
  if (box == nullptr || box->buttons == nullptr) return FALSE;
  switch (message) {
    case WM_PAINT:
      if (box->icon == 0) return FALSE;
      OnPaint(dialog, *box);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        // The result comes from the set chosen at init, not from the control's caption.
        case kLeftButton: Finish(dialog, *box, box->buttons->left.result); return TRUE;
        case kMiddleButton: Finish(dialog, *box, box->buttons->middle.result); return TRUE;
        case kRightButton: Finish(dialog, *box, box->buttons->right.result); return TRUE;
        default: return FALSE;
      }
    // Only kTimerId is ever set, so a timer message ends the box with the caller's timeout_result.
    case WM_TIMER:
      Finish(dialog, *box, box->timeout_result);
      return TRUE;
    default:
      return FALSE;
  }
}

// The fields after timeout_result take their defaults. box stays valid because DialogBoxParam
// returns only once the dialog has ended.
int MessageBoxDialog(HWND owner, const char* text, const char* caption, uint16_t style, int16_t timeout_seconds,
                     uint16_t timeout_result) {
  MessageBoxParams box{text, caption, style, timeout_seconds, timeout_result};
  return DialogBoxParam(DiagModule(), MAKEINTRESOURCE(kMessageBoxDialogId), owner, DLGMESSAGEBOXPROC,
                        reinterpret_cast<LPARAM>(&box));
}

int VShowMessage(uint16_t style, const char* caption, const char* format, va_list args) {
  // vsnprintf truncates to 255 characters plus the terminator. A null format leaves the text
  // empty; it does not keep the template's text.
  char text[256] = "";
  if (format != nullptr) std::vsnprintf(text, sizeof text, format, args);
  // A null caption becomes empty, so here, unlike in MessageBoxDialog, the template's caption
  // never shows.
  return MessageBoxDialog(0, text, caption != nullptr ? caption : "", style, kMessageBoxTimeoutSeconds, IDCANCEL);
}

int ShowMessage(uint16_t style, const char* caption, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int result = VShowMessage(style, caption, format, args);
  va_end(args);
  return result;
}

int ShowStringMessage(uint16_t style, uint16_t caption_id, uint16_t text_id, ...) {
  // The variadic arguments after text_id feed the format loaded from the string table.
  const CaptionAndFormat texts = LoadCaptionAndFormat(caption_id, text_id);
  va_list args;
  va_start(args, text_id);
  const int result = VShowMessage(style, texts.caption, texts.format, args);
  va_end(args);
  return result;
}
