/*
 * Menu hooks that do nothing, an erase that reports done, and a colour of zero.
 */
#include "window/window_state.h"
namespace platform::win {
void attach_class_menu(HWND) {}
void destroy_window_menus(HWND) {}
LRESULT erase_background(HWND, HDC) { return 1; }
LRESULT default_control_colour(HDC, UINT) { return 0; }
}
