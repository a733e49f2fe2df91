/* Menus: menu bars, pop-up menus and the system menu of a window.
 *
 * A menu is a list of items (strings, separators, pop-ups) held by the layer; HMENU is a small
 * integer. A window's menu bar and system menu are destroyed with the window. Items appended
 * to a window's system menu arrive as WM_SYSCOMMAND with their id; other items as WM_COMMAND
 * (wParam = id, lParam = 0). Item texts are bytes in code page 1251. */
#pragma once

#include "platform/window.h"

PLATFORM_BEGIN_DECLS

#define MF_INSERT 0x0000
#define MF_CHANGE 0x0080
#define MF_APPEND 0x0100
#define MF_DELETE 0x0200
#define MF_REMOVE 0x1000
#define MF_BYCOMMAND 0x0000
#define MF_BYPOSITION 0x0400
#define MF_SEPARATOR 0x0800
#define MF_ENABLED 0x0000
#define MF_GRAYED 0x0001
#define MF_DISABLED 0x0002
#define MF_UNCHECKED 0x0000
#define MF_CHECKED 0x0008
#define MF_STRING 0x0000
#define MF_BITMAP 0x0004
#define MF_OWNERDRAW 0x0100
#define MF_POPUP 0x0010
#define MF_MENUBARBREAK 0x0020
#define MF_MENUBREAK 0x0040
#define MF_UNHILITE 0x0000
#define MF_HILITE 0x0080
#define MF_SYSMENU 0x2000
#define MF_HELP 0x4000
#define MF_MOUSESELECT 0x8000

PLATFORM_EXPORT HMENU CreateMenu(void);
PLATFORM_EXPORT HMENU CreatePopupMenu(void);
/* Destroys the menu and its pop-ups. */
PLATFORM_EXPORT BOOL DestroyMenu(HMENU menu);
PLATFORM_EXPORT BOOL IsMenu(HMENU menu);
PLATFORM_EXPORT HMENU LoadMenu(HINSTANCE hInstance, LPCSTR name);
PLATFORM_EXPORT BOOL SetMenu(HWND hwnd, HMENU menu);
PLATFORM_EXPORT HMENU GetMenu(HWND hwnd);
PLATFORM_EXPORT BOOL DrawMenuBar(HWND hwnd);
PLATFORM_EXPORT HMENU GetSubMenu(HMENU menu, int position);
PLATFORM_EXPORT int GetMenuItemCount(HMENU menu);
PLATFORM_EXPORT UINT GetMenuItemID(HMENU menu, int position);
PLATFORM_EXPORT int GetMenuString(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags);
/* newItem is the command id, or the pop-up's HMENU with MF_POPUP. */
PLATFORM_EXPORT BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR newItem, LPCSTR text);
PLATFORM_EXPORT BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR newItem, LPCSTR text);
PLATFORM_EXPORT BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR newItem, LPCSTR text);
/* DeleteMenu destroys a pop-up it removes; RemoveMenu leaves it to the caller. */
PLATFORM_EXPORT BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
PLATFORM_EXPORT BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
/* Both return the item's previous state (MF_CHECKED / MF_GRAYED|MF_DISABLED bits), or -1
 * (as DWORD / UINT) when there is no such item. */
PLATFORM_EXPORT DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags);
PLATFORM_EXPORT UINT EnableMenuItem(HMENU menu, UINT item, UINT flags);
/* The item's flags; for a pop-up the item count in the high byte; -1 when there is none. */
PLATFORM_EXPORT UINT GetMenuState(HMENU menu, UINT item, UINT flags);
/* With revert FALSE: the window's system menu (created on first use with the standard items
 * Restore, Move, Size, Minimise, Maximise, Close as its styles allow). With TRUE: puts the
 * standard menu back and returns 0. */
PLATFORM_EXPORT HMENU GetSystemMenu(HWND hwnd, BOOL revert);

PLATFORM_END_DECLS

#ifdef __cplusplus
#include <string>

namespace platform {

/* Chooses a menu item of a window as a user would: the item with that command id in the
 * window's menu bar (WM_COMMAND) or, with system = true, in its system menu (WM_SYSCOMMAND).
 * Sends WM_INITMENU first. Returns false, sending no command, when there is no such item or
 * it is greyed or disabled. */
PLATFORM_EXPORT bool choose_menu_item(HWND hwnd, UINT id, bool system = false);

/* The item's text (code page 1251), by command or by position. */
PLATFORM_EXPORT std::string menu_item_text(HMENU menu, UINT item, UINT flags);

}  // namespace platform
#endif
