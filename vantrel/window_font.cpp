/*
 * Gives each child window the stock variable-width ANSI font through WM_SETFONT, without
 * redrawing; the enumeration never stops early.
 */
#include "vantrel/window_font.h"

using namespace platform;

namespace vantrel {

void UseNotifierFont(HWND window) {
  const HGDIOBJ font = GetStockObject(ANSI_VAR_FONT);
  EnumChildWindows(
      window,
      [](HWND child, LPARAM f) -> BOOL {
        SendMessage(child, WM_SETFONT, static_cast<WPARAM>(f), FALSE);
        return TRUE;
      },
      static_cast<LPARAM>(font));
}

}  // namespace vantrel
