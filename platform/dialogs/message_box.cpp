// The platform's message box: a dialog built here (icon, text, buttons) and run modally like
// any other, so the automation hook answers it headless. Escape gives Cancel where the box
// has a Cancel button, OK on a box with only OK, and nothing on the others.
#include <algorithm>
#include <string>

#include "dialogs/automation_hook.h"
#include "dialogs/dialog_manager.h"
#include "platform/codepage.h"
#include "platform/controls.h"
#include "platform/msgbox.h"

namespace platform::dialogs {
namespace {

// Builds the message box as an ordinary dialog description and runs it through the modal loop with
// message_box_proc. The box's type chooses the button set through buttons_of. The layout code and
// the procedure each derive that set again from the same type; the procedure reads the type back
// from DWL_USER, where WM_INITDIALOG stored it. Sizes are worked out in dialog units from the
// text's longest line and its line count.
struct ButtonSet {
  int ids[3];
  int count;
};

ButtonSet buttons_of(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, IDCANCEL, 0}, 2};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, IDRETRY, IDIGNORE}, 3};
    case MB_YESNOCANCEL: return {{IDYES, IDNO, IDCANCEL}, 3};
    case MB_YESNO: return {{IDYES, IDNO, 0}, 2};
    case MB_RETRYCANCEL: return {{IDRETRY, IDCANCEL, 0}, 2};
    default: return {{IDOK, 0, 0}, 1};
  }
}

const char* caption_of(int id) {
  switch (id) {
    case IDOK: return "OK";
    case IDCANCEL: return cp1251_literal("Отмена");
    case IDABORT: return cp1251_literal("&Прервать");
    case IDRETRY: return cp1251_literal("П&овторить");
    case IDIGNORE: return cp1251_literal("Пр&опустить");
    case IDYES: return cp1251_literal("&Да");
    case IDNO: return cp1251_literal("&Нет");
    default: return "";
  }
}

BOOL message_box_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: {
      // lParam: the box's style; the default button takes the focus.
      const UINT type = static_cast<UINT>(lp);
      const ButtonSet set = buttons_of(type);
      // The default index sits in the MB_DEFMASK bits and is clamped to the last button, so an
      // index of 2 on a two-button box picks the second. Returning FALSE keeps this focus:
      // def_dlg_proc hands the FALSE back, and create_dialog_window then skips its own focus on
      // the first tab stop.
      int def = std::min<int>(static_cast<int>((type & MB_DEFMASK) >> 8), set.count - 1);
      SetWindowLongPtr(dlg, DWL_USER, static_cast<LONG_PTR>(type));
      if (HWND b = GetDlgItem(dlg, set.ids[def])) SetFocus(b);
      return FALSE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wp);
      const ButtonSet set = buttons_of(static_cast<UINT>(GetWindowLongPtr(dlg, DWL_USER)));
      // Only the first `count` ids are searched, so the 0 padding in ids never matches a command.
      const bool in_set = std::find(set.ids, set.ids + set.count, id) != set.ids + set.count;
      if (in_set) {
        EndDialog(dlg, id);
      } else if (id == IDCANCEL && set.count == 1) {
        EndDialog(dlg, IDOK);  // Escape on a box with only OK
      }
      return TRUE;
    }
    default: return FALSE;
  }
}

int text_lines(std::string_view text) { return 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

size_t longest_line(std::string_view text) {
  size_t longest = 0, start = 0;
  // Loops while start <= size, so a text ending in a newline still measures its empty last line;
  // an empty text answers 0.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    longest = std::max(longest, end - start);
    start = end + 1;
  }
  return longest;
}

}  // namespace
}  // namespace platform::dialogs

using namespace platform;

extern "C" {

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  const std::string body = text ? text : "";
  const dialogs::ButtonSet set = dialogs::buttons_of(type);
  const bool icon = (type & MB_ICONMASK) != 0;
  // Layout in dialog units: icon, text, a row of 50 x 14 buttons centred below.
  const int text_x = icon ? 36 : 10;
  // Allows about 4 units per character: a 30-character line gives 120, while 5 characters are
  // raised to 40 and 80 characters are cut to 240.
  const int text_cx = std::clamp(static_cast<int>(dialogs::longest_line(body)) * 4, 40, 240);
  const int text_cy = 8 * dialogs::text_lines(body);
  // Buttons are 50 units wide with 6 between them, so three give 3*50+2*6 = 162, and the box is at
  // least 20 units wider than the row.
  const int row_cx = set.count * 50 + (set.count - 1) * 6;
  const int cx = std::max(text_x + text_cx + 10, row_cx + 20);
  const int buttons_y = std::max(text_cy, icon ? 20 : 0) + 18;

  DialogSpec spec;
  spec.caption = caption ? caption : cp1251_literal("Ошибка");
  // DS_ABSALIGN keeps create_dialog_window from shifting x and y by the owner's client origin.
  spec.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_ABSALIGN;
  spec.cx = cx;
  spec.cy = buttons_y + 22;
  spec.x = (GetSystemMetrics(SM_CXSCREEN) * 4 / 8 - cx) / 2;
  spec.y = (GetSystemMetrics(SM_CYSCREEN) * 8 / 16 - spec.cy) / 2;
  spec.font_size = 8;
  spec.font_name = "MS Sans Serif";
  if (icon) {
    const int stock = 32512 + static_cast<int>((type & MB_ICONMASK) >> 4);  // IDI_HAND .. IDI_ASTERISK
    spec.controls.push_back(ControlSpec{"STATIC", "#" + std::to_string(stock), MB_ICON_ID, WS_VISIBLE | SS_ICON, 0,
                                        10, 10, 16, 16});
  }
  spec.controls.push_back(
      ControlSpec{"STATIC", body, MB_TEXT_ID, WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, text_x, 10, text_cx, text_cy});
  // Uses the same clamped index as message_box_proc, so the BS_DEFPUSHBUTTON button is the one
  // that takes the focus.
  const int def = std::min<int>(static_cast<int>((type & MB_DEFMASK) >> 8), set.count - 1);
  int x = (cx - row_cx) / 2;
  for (int i = 0; i < set.count; ++i, x += 56) {
    DWORD style = WS_VISIBLE | WS_TABSTOP | (i == 0 ? WS_GROUP : 0) | (i == def ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    spec.controls.push_back(ControlSpec{"BUTTON", dialogs::caption_of(set.ids[i]), set.ids[i], style, 0, x, buttons_y, 50, 14});
  }
  int result = dialogs::run_modal(0, spec, owner, dialogs::message_box_proc, static_cast<LPARAM>(type), 0, body, type, true);
  return result < 0 ? 0 : result;
}

BOOL MessageBeep(UINT type) {
  // Makes no sound: the beep type goes to the automation hook's record, and the call answers TRUE.
  automation::record_beep(type);
  return TRUE;
}

}  // extern "C"
