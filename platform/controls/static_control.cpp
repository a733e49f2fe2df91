// The "STATIC" class: left, centred and right text, icons (SS_ICON, STM_SETICON) and the
// rectangles and frames. Statics take no input: clicks pass through them.
//
// An icon static names its icon in its text ("#118", "118" or a name): it is loaded from
// the module that made the control when the control is created, else, for a number, taken
// from the stock icons (IDI_*); the control then takes the icon's size, as on the platform.
// Loaded icons are shared, so the control never destroys its icon.
#include <cstdio>
#include <string>

#include "controls/control_common.h"
#include "controls/control_paint.h"
#include "controls/static_control.h"
#include "platform/gdi.h"
#include "platform/resources.h"

namespace platform::controls {
namespace {

struct StaticState {
  HICON icon = 0;
  HFONT font = 0;
};

bool is_icon(HWND hwnd) { return (style_of(hwnd) & SS_TYPEMASK) == SS_ICON; }

// A resource number written as "#118" or "118"; -1 for a name.
int resource_number(std::string_view name) {
  if (!name.empty() && name[0] == '#') name.remove_prefix(1);
  if (name.empty() || name.size() > 5) return -1;
  int n = 0;
  for (char c : name) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n <= 0xFFFF ? n : -1;
}

HICON load_named_icon(HINSTANCE instance, const char* name) {
  if (!name || !*name) return 0;
  const int number = resource_number(name);
  LPCSTR wanted = number >= 0 ? MAKEINTRESOURCE(number) : name;
  HICON icon = instance ? LoadIcon(instance, wanted) : 0;
  if (!icon && number >= 0) icon = LoadIcon(0, wanted);
  return icon;
}

void size_to_icon(HWND hwnd, HICON icon) {
  BITMAP bm{};
  if (!icon || !GetObject(icon, sizeof bm, &bm)) return;
  SetWindowPos(hwnd, 0, 0, 0, bm.bmWidth, bm.bmHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT static_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  StaticState* s = attach_state<StaticState>(hwnd, msg);
  if (!s) return DefWindowProc(hwnd, msg, wp, lp);
  switch (msg) {
    case WM_CREATE: {
      const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lp);
      if (!is_icon(hwnd) || !cs || !cs->lpszName || !*cs->lpszName) return 0;
      s->icon = load_named_icon(cs->hInstance, cs->lpszName);
      if (s->icon) size_to_icon(hwnd, s->icon);
      else std::fprintf(stderr, "platform: icon \"%s\" of static control %d not found\n", cs->lpszName,
                        GetDlgCtrlID(hwnd));
      return 0;
    }
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_NCHITTEST: return -1; /* HTTRANSPARENT */
    case STM_SETICON: {
      HICON old = s->icon;
      s->icon = static_cast<HICON>(wp);
      size_to_icon(hwnd, s->icon);
      InvalidateRect(hwnd, nullptr, TRUE);
      return static_cast<LRESULT>(old);
    }
    case STM_GETICON: return static_cast<LRESULT>(s->icon);
    case WM_SETFONT:
      s->font = static_cast<HFONT>(wp);
      if (lp) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return static_cast<LRESULT>(s->font);
    case WM_SETTEXT: {
      LRESULT r = DefWindowProc(hwnd, msg, wp, lp);
      InvalidateRect(hwnd, nullptr, TRUE);
      return r;
    }
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_PAINT: paint_static(hwnd, s->font, s->icon); return 0;
    default: return DefWindowProc(hwnd, msg, wp, lp);
  }
}

}  // namespace

void register_static_class() { register_layer_class("STATIC", static_proc, 0); }

}  // namespace platform::controls
