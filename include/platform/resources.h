/* Resources compiled into each module as C++ tables: dialog templates, string tables, menus,
 * accelerator tables, icons and bitmaps.
 *
 * A module writes its table in its sources with texts in UTF-8; the table reaches the layer
 * through the module's definition (module.h, GetModuleResources) or through
 * register_module_resources below, which takes precedence. The layer turns every text into code page 1251 the first time the table
 * is used, so programs get 1251 bytes from LoadString, dialog captions, control texts and
 * menu items. Names are numbers (MAKEINTRESOURCE(n), or the string "#n") or strings compared
 * without regard to case. */
#pragma once

#include "platform/window.h"

PLATFORM_BEGIN_DECLS

#ifndef MAKEINTRESOURCE
#define MAKEINTRESOURCE(i) ((LPCSTR)(uintptr_t)(WORD)(i))
#define IS_INTRESOURCE(p) ((((uintptr_t)(p)) >> 16) == 0)
#endif

/* Stock icons (LoadIcon with instance 0). */
#define IDI_APPLICATION MAKEINTRESOURCE(32512)
#define IDI_HAND MAKEINTRESOURCE(32513)
#define IDI_QUESTION MAKEINTRESOURCE(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCE(32515)
#define IDI_ASTERISK MAKEINTRESOURCE(32516)
#define IDI_ERROR IDI_HAND
#define IDI_WARNING IDI_EXCLAMATION
#define IDI_INFORMATION IDI_ASTERISK

/* Accelerator flags */
#define FVIRTKEY 0x01
#define FNOINVERT 0x02
#define FSHIFT 0x04
#define FCONTROL 0x08
#define FALT 0x10

/* Copies string `id` of the module's string table into buffer, cut to size - 1 bytes and
 * terminated; returns the number of bytes copied (0 when there is no such string). */
PLATFORM_EXPORT int LoadString(HINSTANCE hInstance, UINT id, LPSTR buffer, int size);
PLATFORM_EXPORT HACCEL LoadAccelerators(HINSTANCE hInstance, LPCSTR name);
PLATFORM_EXPORT BOOL DestroyAcceleratorTable(HACCEL accel);
/* For WM_KEYDOWN / WM_SYSKEYDOWN matching an entry of the table: sends WM_COMMAND (or
 * WM_SYSCOMMAND for an id of the window's system menu) with HIWORD(wParam) = 1 to hwnd and
 * returns 1; otherwise returns 0. Greyed menu items are not sent. */
PLATFORM_EXPORT int TranslateAccelerator(HWND hwnd, HACCEL accel, MSG* msg);
/* Icons and bitmaps are GDI objects (gdi.h): DrawIcon, SelectObject, BitBlt, DeleteObject. */
PLATFORM_EXPORT HICON LoadIcon(HINSTANCE hInstance, LPCSTR name);
PLATFORM_EXPORT HBITMAP LoadBitmap(HINSTANCE hInstance, LPCSTR name);
PLATFORM_EXPORT BOOL DestroyIcon(HICON icon);

PLATFORM_END_DECLS

#ifdef __cplusplus
#include <string>
#include <utility>
#include <vector>

namespace platform {

/* A resource's name: a number or a string. */
struct ResourceId {
  WORD number = 0;
  std::string name;
  ResourceId() = default;
  ResourceId(int n) : number(static_cast<WORD>(n)) {}
  ResourceId(const char* s) : name(s ? s : "") {}
  /* Whether a name as the platform's functions get it (MAKEINTRESOURCE, "#n", a string)
   * names this resource. */
  PLATFORM_EXPORT bool matches(LPCSTR wanted) const;
  bool empty() const { return number == 0 && name.empty(); }
};

/* One control of a dialog template; position and size in dialog units. For a static icon
 * control the text names the icon ("#118" or a name). */
struct DialogControl {
  int id = 0;
  std::string class_name{};  // "BUTTON", "STATIC", "EDIT", "LISTBOX", "COMBOBOX" or a registered class
  DWORD style = 0;         // WS_CHILD | WS_VISIBLE are not implied: write them
  std::string text{};
  int x = 0, y = 0, cx = 0, cy = 0;
  DWORD ex_style = 0;
};

struct DialogTemplate {
  ResourceId id{};
  DWORD style = 0;  // with DS_SETFONT when font_name is set
  std::string caption{};
  std::string font_name{};  // e.g. "MS Sans Serif"; empty: the system font
  int font_size = 0;      // points
  int x = 0, y = 0, cx = 0, cy = 0;
  std::vector<DialogControl> controls{};
  std::string class_name{};  // empty: the dialog manager's class
  ResourceId menu{};
  DWORD ex_style = 0;
};

struct StringResource {
  UINT id = 0;
  std::string text{};
};

/* flags: MF_STRING, MF_SEPARATOR, MF_POPUP (with `popup`), MF_CHECKED, MF_GRAYED, ... */
struct MenuItemResource {
  UINT flags = 0;
  UINT id = 0;
  std::string text{};
  std::vector<MenuItemResource> popup{};
};

struct MenuResource {
  ResourceId id{};
  std::vector<MenuItemResource> items{};
};

/* key is a virtual key with FVIRTKEY, else a character. */
struct AcceleratorEntry {
  BYTE flags = 0;
  WORD key = 0;
  WORD command = 0;
};

struct AcceleratorResource {
  ResourceId id{};
  std::vector<AcceleratorEntry> entries{};
};

/* A colour of an image's palette that leaves the pixel transparent (icons). */
constexpr COLORREF kTransparentPixel = 0xFFFFFFFFu;

/* A small image written in the source, one string per row (top row first), one character per
 * pixel, each character looked up in the palette:
 *   {118, {{'.', kTransparentPixel}, {'#', RGB(0, 0, 0)}}, {"..##..", ".####.", ...}}
 * Every row has the width of the first one. */
struct ImageResource {
  ResourceId id{};
  std::vector<std::pair<char, COLORREF>> palette{};
  std::vector<std::string> rows{};
};

struct ResourceTable {
  std::vector<DialogTemplate> dialogs{};
  std::vector<StringResource> strings{};
  std::vector<MenuResource> menus{};
  std::vector<AcceleratorResource> accelerators{};
  std::vector<ImageResource> icons{};
  std::vector<ImageResource> bitmaps{};
};

/* Makes a table (texts in UTF-8) known under an instance handle, ahead of the module
 * definition's table; the table must outlive its registration. nullptr withdraws it. */
PLATFORM_EXPORT void register_module_resources(HINSTANCE hInstance, const ResourceTable* table);

/* The module's table with its texts in code page 1251, converted on first use; nullptr when
 * the module has none. The table stays valid while the module's registration does. */
PLATFORM_EXPORT const ResourceTable* module_resources(HINSTANCE hInstance);

/* A dialog template of the module (texts in code page 1251), or nullptr. */
PLATFORM_EXPORT const DialogTemplate* find_dialog_template(HINSTANCE hInstance, LPCSTR name);

/* String `id` of the module's string table in code page 1251; empty when there is none. */
PLATFORM_EXPORT std::string load_string(HINSTANCE hInstance, UINT id);

}  // namespace platform
#endif
