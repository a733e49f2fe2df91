// The dialog manager: creation of dialogs from their description, the dialog class and its
// window procedure (DefDlgProc), EndDialog, the default push button and dialog units.
// A template that names a font gets a font of the GDI made for the dialog: every control
// receives it with WM_SETFONT, and it is deleted with the dialog. The dialog's background
// is the brush it answers to its own WM_CTLCOLOR (CTLCOLOR_DLG).
//
// A dialog procedure is kept in the DWL_DLGPROC word of the dialog window; DefDlgProc calls
// it first and does the default work for what it leaves (FALSE). Answers come from
// DWL_MSGRESULT, except for the messages whose answer the procedure gives directly
// (WM_INITDIALOG, WM_CTLCOLOR, WM_COMPAREITEM, WM_VKEYTOITEM, WM_CHARTOITEM,
// WM_QUERYDRAGICON). The manager's own state of each dialog is kept beside the window and
// dropped with WM_NCDESTROY.
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

#include "dialogs/dialog_manager.h"
#include "platform/controls.h"
#include "platform/gdi.h"
#include "platform/msgbox.h"

namespace platform {
namespace dialogs {
namespace {

std::mutex g_mutex;
std::map<HWND, std::unique_ptr<DialogState>>& states() {
  static auto* m = new std::map<HWND, std::unique_ptr<DialogState>>();
  return *m;
}

DialogState* add_state(HWND hwnd) {
  std::lock_guard lock(g_mutex);
  auto& slot = states()[hwnd];
  slot = std::make_unique<DialogState>();
  return slot.get();
}

void drop_state(HWND hwnd) {
  std::unique_ptr<DialogState> gone;
  std::lock_guard lock(g_mutex);
  auto it = states().find(hwnd);
  if (it == states().end()) return;
  gone = std::move(it->second);
  states().erase(it);
}

bool answers_directly(UINT msg) {
  return msg == WM_INITDIALOG || msg == WM_CTLCOLOR || msg == WM_COMPAREITEM || msg == WM_VKEYTOITEM ||
         msg == WM_CHARTOITEM || msg == WM_QUERYDRAGICON;
}

void register_dialog_class() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASS wc{};
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
    wc.lpfnWndProc = DefDlgProc;
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.lpszClassName = WC_DIALOG;
    RegisterClass(&wc);
  });
}

// Makes `id` the dialog's default push button: the old one loses the default look.
void set_default_id(HWND dialog, DialogState* s, int id) {
  if (s->default_id == id) return;
  if (HWND old = GetDlgItem(dialog, s->default_id)) {
    if (SendMessage(old, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) SendMessage(old, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  }
  s->default_id = id;
  if (HWND now = GetDlgItem(dialog, id)) {
    if (SendMessage(now, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON) SendMessage(now, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  }
}

HWND first_focus_target(HWND dialog) {
  HWND first = GetNextDlgTabItem(dialog, 0, FALSE);
  return first;
}

LRESULT dialog_default(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  DialogState* s = state_of(hwnd);
  switch (msg) {
    case WM_CLOSE: {
      HWND cancel = GetDlgItem(hwnd, IDCANCEL);
      if (cancel && !IsWindowEnabled(cancel)) {
        MessageBeep(0);
        return 0;
      }
      PostMessage(hwnd, WM_COMMAND, MAKELONG(IDCANCEL, BN_CLICKED), static_cast<LPARAM>(cancel));
      return 0;
    }
    case DM_GETDEFID:
      return s && s->default_id ? MAKELONG(s->default_id, DC_HASDEFID) : 0;
    case DM_SETDEFID:
      if (s) set_default_id(hwnd, s, static_cast<int>(wp));
      return TRUE;
    case WM_NEXTDLGCTL: {
      HWND target = LOWORD(lp) ? static_cast<HWND>(wp)
                               : GetNextDlgTabItem(hwnd, control_of(hwnd, GetFocus()), wp != 0);
      if (target) set_dialog_focus(hwnd, target);
      return 0;
    }
    case WM_SETFOCUS: {
      HWND target = s && s->saved_focus && IsWindow(s->saved_focus) ? s->saved_focus : first_focus_target(hwnd);
      if (target) SetFocus(target);
      return 0;
    }
    case WM_ACTIVATE:
      // Leaving, the dialog notes its focused control; coming back, it gives that control the
      // focus again, so a user who went to another window finds the dialog as left.
      if (s && LOWORD(wp) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsChild(hwnd, focus)) s->saved_focus = focus;
      } else if (s && !HIWORD(wp) && s->saved_focus && IsWindow(s->saved_focus) && !IsChild(hwnd, GetFocus())) {
        SetFocus(s->saved_focus);
      }
      return 0;
    case WM_SETFONT:
      if (s) s->font = static_cast<HFONT>(wp);
      return 0;
    case WM_PAINT: {  // nothing of its own to draw; BeginPaint erases the background
      PAINTSTRUCT ps{};
      if (BeginPaint(hwnd, &ps)) EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      // The background is the brush the dialog chooses for itself.
      const auto dc = static_cast<HDC>(wp);
      auto brush = static_cast<HBRUSH>(
          SendMessage(hwnd, WM_CTLCOLOR, wp, MAKELPARAM(hwnd, CTLCOLOR_DLG)));
      if (!brush || !dc) return 0;
      RECT client{};
      GetClientRect(hwnd, &client);
      FillRect(dc, &client, brush);
      return 1;
    }
    case WM_GETFONT: return s ? static_cast<LRESULT>(s->font) : 0;
    case WM_COMMAND:
    case WM_INITDIALOG:
      return 0;
    case WM_NCDESTROY: {
      LRESULT r = DefWindowProc(hwnd, msg, wp, lp);
      if (s && s->own_font) DeleteObject(s->own_font);
      drop_state(hwnd);
      return r;
    }
    default: return DefWindowProc(hwnd, msg, wp, lp);
  }
}

int scale(int units, int base, int div) { return units * base / div; }

// The font a template names: its size in points at the layer's 96 pixels per inch, as a
// character height (negative), normal weight, the Cyrillic character set of the texts.
HFONT make_template_font(const DialogSpec& spec) {
  constexpr int kNormalWeight = 400;
  constexpr DWORD kCyrillicCharset = 204;
  const int height = -((spec.font_size * 96 + 36) / 72);
  return CreateFont(height, 0, 0, 0, kNormalWeight, 0, 0, 0, kCyrillicCharset, 0, 0, 0, 0, spec.font_name.c_str());
}

}  // namespace

DialogState* state_of(HWND dialog) {
  std::lock_guard lock(g_mutex);
  auto it = states().find(dialog);
  return it == states().end() ? nullptr : it->second.get();
}

HWND dialog_of(HWND hwnd) {
  for (HWND w = hwnd; w; w = GetParent(w)) {
    if (state_of(w)) return w;
    if (!(GetWindowLong(w, GWL_STYLE) & WS_CHILD)) break;
  }
  return 0;
}

HWND control_of(HWND dialog, HWND hwnd) {
  for (HWND w = hwnd; w && w != dialog; w = GetParent(w))
    if (GetParent(w) == dialog) return w;
  return 0;
}

void set_dialog_focus(HWND dialog, HWND control) {
  if (!control) return;
  if (DialogState* s = state_of(dialog)) s->saved_focus = control;
  SetFocus(control);
  if (SendMessage(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessage(control, EM_SETSEL, 0, -1);
}

HWND create_dialog_window(HINSTANCE instance, const DialogSpec& spec, HWND owner, DLGPROC proc, LPARAM param,
                          bool modal) {
  register_dialog_class();
  register_control_classes();
  const bool has_font = spec.font_size > 0;
  const int bx = has_font ? 6 : 8, by = has_font ? 13 : 16;
  int x = scale(spec.x, bx, 4), y = scale(spec.y, by, 8);
  if (owner && !(spec.style & DS_ABSALIGN) && !(spec.style & WS_CHILD)) {
    POINT origin{0, 0};
    ClientToScreen(owner, &origin);
    x += origin.x;
    y += origin.y;
  }
  const DWORD style = spec.style & ~static_cast<DWORD>(WS_VISIBLE);
  // A template gives the size of the client area; caption and frame come on top of it.
  RECT frame{0, 0, scale(spec.cx, bx, 4), scale(spec.cy, by, 8)};
  AdjustWindowRectEx(&frame, style, FALSE, spec.ex_style);
  HWND dlg = CreateWindowEx(spec.ex_style, spec.class_name.empty() ? WC_DIALOG : spec.class_name.c_str(),
                            spec.caption.c_str(), style, x, y, frame.right - frame.left, frame.bottom - frame.top,
                            owner, 0, instance, nullptr);
  if (!dlg) return 0;
  DialogState* s = add_state(dlg);
  s->modal = modal;
  s->base_x = bx;
  s->base_y = by;
  s->template_id = spec.template_id;
  s->template_name = spec.template_name;
  SetWindowLongPtr(dlg, DWL_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  if (has_font) {
    s->own_font = make_template_font(spec);
    s->font = s->own_font;
    if (s->own_font) SendMessage(dlg, WM_SETFONT, s->own_font, FALSE);
    else std::fprintf(stderr, "platform: dialog \"%s\": font \"%s\" %d could not be made\n", spec.caption.c_str(),
                      spec.font_name.c_str(), spec.font_size);
  }
  for (const ControlSpec& c : spec.controls) {
    HWND ctl = CreateWindowEx(c.ex_style, c.class_name.c_str(), c.text.c_str(), c.style | WS_CHILD,
                              scale(c.x, bx, 4), scale(c.y, by, 8), scale(c.cx, bx, 4), scale(c.cy, by, 8), dlg,
                              static_cast<HMENU>(static_cast<WORD>(c.id)), instance, nullptr);
    if (!ctl) {
      std::fprintf(stderr, "platform: dialog \"%s\": control %d of class %s could not be made\n",
                   spec.caption.c_str(), c.id, c.class_name.c_str());
      DestroyWindow(dlg);
      return 0;
    }
    if (s->font) SendMessage(ctl, WM_SETFONT, s->font, FALSE);
    if (s->default_id == 0 && c.class_name == "BUTTON" && (c.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
      s->default_id = c.id;
  }
  HWND focus = first_focus_target(dlg);
  LRESULT wants_focus = SendMessage(dlg, WM_INITDIALOG, focus, param);
  if (!IsWindow(dlg)) return 0;
  if (modal || (spec.style & WS_VISIBLE)) ShowWindow(dlg, SW_SHOWNORMAL);
  if (wants_focus && focus && IsWindow(focus)) set_dialog_focus(dlg, focus);
  return dlg;
}

bool shift_flag = false;
bool shift_held() { return shift_flag || GetKeyState(VK_SHIFT) < 0; }
void set_shift_held(bool held) { shift_flag = held; }

LRESULT def_dlg_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtr(hwnd, DWL_DLGPROC));
  if (proc) {
    SetWindowLongPtr(hwnd, DWL_MSGRESULT, 0);
    BOOL handled = proc(hwnd, msg, wp, lp);
    if (answers_directly(msg)) {
      if (handled || msg == WM_INITDIALOG) return handled;
    } else if (handled) {
      return IsWindow(hwnd) ? GetWindowLongPtr(hwnd, DWL_MSGRESULT) : 0;
    }
  }
  if (!IsWindow(hwnd)) return 0;
  return dialog_default(hwnd, msg, wp, lp);
}

}  // namespace dialogs

bool is_dialog(HWND hwnd) { return dialogs::state_of(hwnd) != nullptr; }

HWND create_dialog(HINSTANCE instance, const DialogSpec& spec, HWND owner, DLGPROC proc, LPARAM param) {
  return dialogs::create_dialog_window(instance, spec, owner, proc, param, false);
}

}  // namespace platform

extern "C" platform::LRESULT DefDlgProc(platform::HWND hwnd, platform::UINT msg, platform::WPARAM wp, platform::LPARAM lp) {
  return platform::dialogs::def_dlg_proc(hwnd, msg, wp, lp);
}
