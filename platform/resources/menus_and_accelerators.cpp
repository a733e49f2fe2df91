// Menus and accelerator tables built from a module's resources, and TranslateAccelerator.
#include <map>
#include <mutex>

#include "platform/menu.h"
#include "platform/resources.h"
#include "resources/resource_lookup.h"

namespace platform {
namespace {

// A popup item gets a new popup menu, filled recursively from its own items, which AppendMenu
// takes in place of a command id.
void build_items(HMENU menu, const std::vector<MenuItemResource>& items) {
  for (const auto& item : items) {
    if (item.flags & MF_POPUP) {
      HMENU popup = CreatePopupMenu();
      build_items(popup, item.popup);
      AppendMenu(menu, item.flags, popup, item.text.c_str());
    } else {
      AppendMenu(menu, item.flags, item.id, item.text.c_str());
    }
  }
}

// Each loaded table is a copy of the resource's entries under a handle counted up from 0x100, so a
// handle is not reused after DestroyAcceleratorTable.
struct Accelerators {
  std::mutex mutex;
  std::map<HACCEL, std::vector<AcceleratorEntry>> tables;
  HACCEL next = 0x100;
};

Accelerators& accelerators() {
  static Accelerators* a = new Accelerators;
  return *a;
}

bool held(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

}  // namespace

HMENU LoadMenu(HINSTANCE hInstance, LPCSTR name) {
  const MenuResource* r = find_resource(module_resources(hInstance), &ResourceTable::menus, name);
  if (!r) return 0;
  HMENU menu = CreateMenu();
  build_items(menu, r->items);
  return menu;
}

HACCEL LoadAccelerators(HINSTANCE hInstance, LPCSTR name) {
  const AcceleratorResource* r = find_resource(module_resources(hInstance), &ResourceTable::accelerators, name);
  if (!r) return 0;
  Accelerators& a = accelerators();
  std::lock_guard l(a.mutex);
  HACCEL h = a.next++;
  a.tables[h] = r->entries;
  return h;
}

BOOL DestroyAcceleratorTable(HACCEL accel) {
  Accelerators& a = accelerators();
  std::lock_guard l(a.mutex);
  return a.tables.erase(accel) ? TRUE : FALSE;
}

int TranslateAccelerator(HWND hwnd, HACCEL accel, MSG* msg) {
  if (!msg || !IsWindow(hwnd)) return 0;
  bool key = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN;
  bool chr = msg->message == WM_CHAR || msg->message == WM_SYSCHAR;
  if (!key && !chr) return 0;
  WORD command = 0;
  bool found = false;
  {
    Accelerators& a = accelerators();
    std::lock_guard l(a.mutex);
    auto it = a.tables.find(accel);
    if (it == a.tables.end()) return 0;
    // A system key or character message counts as Alt down even when VK_MENU is not held.
    bool alt = msg->message == WM_SYSKEYDOWN || msg->message == WM_SYSCHAR || held(VK_MENU);
    for (const auto& e : it->second) {
      // A virtual-key entry needs a key-down with that key and exactly its Shift, Ctrl and Alt; a
      // character entry needs a character message with that code, whatever modifiers are held. The
      // first match wins.
      if (e.flags & FVIRTKEY) {
        if (!key || e.key != msg->wParam) continue;
        if (((e.flags & FSHIFT) != 0) != held(VK_SHIFT)) continue;
        if (((e.flags & FCONTROL) != 0) != held(VK_CONTROL)) continue;
        if (((e.flags & FALT) != 0) != alt) continue;
      } else {
        if (!chr || e.key != msg->wParam) continue;
      }
      command = e.command;
      found = true;
      break;
    }
  }
  // The table lock is released by now, so a command handler that loads or destroys tables does not
  // block on it.
  if (!found) return 0;
  // A command of the system menu goes out as a system command; a greyed item sends nothing.
  HMENU system = GetSystemMenu(hwnd, FALSE);
  // 0xFFFFFFFF from GetMenuState means the command is not in that menu.
  if (GetMenuState(system, command, MF_BYCOMMAND) != 0xFFFFFFFFu) {
    if (!(GetMenuState(system, command, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED)))
      SendMessage(hwnd, WM_SYSCOMMAND, command, 0);
    return 1;
  }
  HMENU bar = GetMenu(hwnd);
  UINT state = bar ? GetMenuState(bar, command, MF_BYCOMMAND) : 0xFFFFFFFFu;
  if (state != 0xFFFFFFFFu && (state & (MF_GRAYED | MF_DISABLED))) return 1;
  // A command absent from the bar, or sent to a window with no bar at all, still goes out, with 1
  // in the high word marking it as from an accelerator.
  SendMessage(hwnd, WM_COMMAND, MAKELONG(command, 1), 0);
  return 1;
}

}  // namespace platform
