// The "STATIC" class: left, centred and right text, icons (SS_ICON, STM_SETICON) and the
// rectangles and frames. Statics take no input: clicks pass through them.
#include "controls/control_common.h"
#include "controls/control_paint.h"
#include "controls/static_control.h"

namespace platform::controls {
namespace {

struct StaticState {
  HICON icon = 0;
  HFONT font = 0;
};

LRESULT static_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  StaticState* s = attach_state<StaticState>(hwnd, msg);
  if (!s) return DefWindowProc(hwnd, msg, wp, lp);
  switch (msg) {
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_NCHITTEST: return -1; /* HTTRANSPARENT */
    case STM_SETICON: {
      HICON old = s->icon;
      s->icon = static_cast<HICON>(wp);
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
    case WM_PAINT: paint_static(hwnd, s->font, s->icon); return 0;
    default: return DefWindowProc(hwnd, msg, wp, lp);
  }
}

}  // namespace

void register_static_class() { register_layer_class("STATIC", static_proc, 0); }

}  // namespace platform::controls
