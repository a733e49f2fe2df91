// Menus: item lists held by the layer, window menu bars, system menus, and choosing an item
// as a user would.
//
// A menu belongs to whoever created it until it is given to a window: a window's menu bar and
// its system menu are destroyed with the window. A pop-up belongs to the menu that holds it.
// The layer's lock guards the menus as it guards the windows.
#include <algorithm>
#include <cstring>
#include <map>

#include "platform/codepage.h"
#include "platform/menu.h"
#include "window/backend.h"
#include "window/window_state.h"

namespace platform::win {
namespace {

// Marks a pop-up item's id, and is also the failure result of GetMenuItemID, CheckMenuItem,
// EnableMenuItem and GetMenuState.
constexpr UINT kNoItem = 0xFFFFFFFFu;

struct MenuItem {
  // Holds only item state: make_item strips the operation flags (MF_BYPOSITION, MF_CHANGE and the
  // like) before storing.
  UINT flags = 0;  // MF_POPUP, MF_SEPARATOR, MF_CHECKED, MF_GRAYED, MF_DISABLED, ...
  UINT id = 0;
  std::string text;
  // The pop-up's handle when MF_POPUP is set, otherwise 0.
  HMENU popup = 0;
};

struct Menu {
  bool is_popup = false;
  std::vector<MenuItem> items;
};

// Every menu, keyed by handle. Handles come from `next`, which only increases, so within the code
// shown a destroyed menu's handle is never handed out again.
struct Menus {
  std::map<HMENU, Menu> all;
  HMENU next = 0x100;
};

// Allocated once and never deleted, so menus remain reachable while other statics are being
// destroyed.
Menus& menus() {
  static Menus* m = new Menus;
  return *m;
}

// The returned pointer stays valid until this menu itself is erased from the map. Callers use it
// only while holding the layer's lock.
Menu* find_menu(HMENU h) {
  auto it = menus().all.find(h);
  return it == menus().all.end() ? nullptr : &it->second;
}

// operator[] default-constructs the Menu, so a new handle starts with no items.
HMENU new_menu(bool popup) {
  Menus& m = menus();
  HMENU h = m.next++;
  m.all[h].is_popup = popup;
  return h;
}

// The menu that holds the item and its index there; by command the search goes into pop-ups.
std::pair<Menu*, size_t> locate(HMENU h, UINT item, UINT flags) {
  Menu* menu = find_menu(h);
  if (!menu) return {nullptr, 0};
  // A position refers only to the menu's own items and never descends into pop-ups.
  if (flags & MF_BYPOSITION) {
    if (item < menu->items.size()) return {menu, item};
    return {nullptr, 0};
  }
  // Depth first: a pop-up is searched before the items that follow it, and the first match wins.
  // For a bar [File {Open=101}, Exit=102], command 101 gives {File's menu, 0}. Separators are
  // skipped.
  for (size_t i = 0; i < menu->items.size(); ++i) {
    MenuItem& it = menu->items[i];
    // Pop-up items are never matched by id themselves; their id is kNoItem.
    if (it.flags & MF_POPUP) {
      auto found = locate(it.popup, item, flags);
      if (found.first) return found;
    } else if (!(it.flags & MF_SEPARATOR) && it.id == item) {
      return {menu, i};
    }
  }
  return {nullptr, 0};
}

MenuItem make_item(UINT flags, UINT_PTR newItem, LPCSTR text) {
  MenuItem item;
  item.flags = flags & ~static_cast<UINT>(MF_BYPOSITION | MF_CHANGE | MF_APPEND | MF_DELETE | MF_REMOVE);
  if (flags & MF_POPUP) {
    item.popup = static_cast<HMENU>(newItem);
    // A pop-up item's newItem is its menu handle, so the item gets no command id. A separator
    // keeps id 0.
    item.id = kNoItem;
  } else if (!(flags & MF_SEPARATOR)) {
    item.id = static_cast<UINT>(newItem);
  }
  // Text is copied only for string items, and never when the pointer is a resource id rather than
  // a string.
  if (text && !(flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)) && !IS_INTRESOURCE(text)) item.text = text;
  return item;
}

void destroy_menu_tree(HMENU h) {
  Menu* m = find_menu(h);
  if (!m) return;
  // The pop-up handles are collected before the erase, because erasing invalidates `m`. The
  // sub-trees are destroyed only afterwards.
  std::vector<HMENU> popups;
  for (auto& item : m->items)
    if (item.flags & MF_POPUP) popups.push_back(item.popup);
  menus().all.erase(h);
  for (HMENU p : popups) destroy_menu_tree(p);
}

// Whether `h` is `root` or one of its pop-ups, at any depth.
bool holds(HMENU root, HMENU h) {
  if (!root) return false;
  if (root == h) return true;
  const Menu* m = find_menu(root);
  if (!m) return false;
  for (const MenuItem& it : m->items)
    if ((it.flags & MF_POPUP) && holds(it.popup, h)) return true;
  return false;
}

void menu_changed(HMENU h) {
  // Tell the backend about the window showing this menu (bar or system menu), also where
  // the menu is one of their pop-ups: a bar shows its pop-ups' items.
  State& s = state();
  // Each caller holds the layer's lock, so the backend is notified under it, as backend
  // notifications require. Slot 0 of `windows` is not examined.
  for (size_t i = 1; i < s.windows.size(); ++i) {
    Window* w = s.windows[i].get();
    if (w && (holds(w->menu, h) || holds(w->system_menu, h))) backend().window_changed(w->handle, Change::Menu);
  }
}

// Builds a fresh pop-up whose items follow the window's current style: Size, Minimize and Maximize
// appear only when the matching style bit is set, and Close is greyed when the class has
// CS_NOCLOSE. Labels pass through cp1251 before they are stored.
HMENU make_system_menu(const Window& w) {
  HMENU h = new_menu(true);
  // new_menu has just inserted h, so this lookup finds it.
  Menu& m = *find_menu(h);
  auto add = [&](UINT id, const char* utf8, bool grey = false) {
    m.items.push_back(MenuItem{grey ? static_cast<UINT>(MF_GRAYED) : 0u, id, cp1251(utf8), 0});
  };
  add(SC_RESTORE, "&Восстановить");
  add(SC_MOVE, "&Переместить");
  if (w.style & WS_THICKFRAME) add(SC_SIZE, "&Размер");
  if (w.style & WS_MINIMIZEBOX) add(SC_MINIMIZE, "&Свернуть");
  if (w.style & WS_MAXIMIZEBOX) add(SC_MAXIMIZE, "Р&азвернуть");
  m.items.push_back(MenuItem{MF_SEPARATOR, 0, {}, 0});
  add(SC_CLOSE, "&Закрыть\tAlt+F4", (w.cls->style & CS_NOCLOSE) != 0);
  return h;
}

}  // namespace

void attach_class_menu(HWND hwnd) {
  HINSTANCE instance;
  std::string name;
  WORD id;
  {
    auto l = lock();
    Window* w = find(hwnd);
    // Does nothing when the class names no menu, neither by id nor by name.
    if (!w || (w->cls->menu_id == 0 && w->cls->menu_name.empty())) return;
    instance = w->cls->instance;
    name = w->cls->menu_name;
    id = w->cls->menu_id;
  }
  // LoadMenu runs without the layer's lock, and a numeric id takes precedence over the name. The
  // window is looked up again afterwards, and the menu is attached only if the window still
  // exists.
  HMENU m = LoadMenu(instance, id ? MAKEINTRESOURCE(id) : name.c_str());
  auto l = lock();
  if (Window* w = find(hwnd)) w->menu = m;
}

void destroy_window_menus(HWND hwnd) {
  auto l = lock();
  Window* w = find(hwnd);
  if (!w) return;
  if (w->menu) destroy_menu_tree(w->menu);
  if (w->system_menu) destroy_menu_tree(w->system_menu);
  // Both handles are cleared so the window keeps none that point to erased menus.
  w->menu = w->system_menu = 0;
}

}  // namespace platform::win

namespace platform {
using namespace win;

HMENU CreateMenu(void) {
  auto l = lock();
  return new_menu(false);
}

HMENU CreatePopupMenu(void) {
  auto l = lock();
  return new_menu(true);
}

BOOL IsMenu(HMENU menu) {
  auto l = lock();
  return find_menu(menu) != nullptr;
}

BOOL DestroyMenu(HMENU menu) {
  auto l = lock();
  if (!find_menu(menu)) return FALSE;
  destroy_menu_tree(menu);
  // No window keeps a handle to a destroyed menu.
  State& s = state();
  // Only a window whose bar or system menu is exactly this handle is cleared.
  for (size_t i = 1; i < s.windows.size(); ++i) {
    Window* w = s.windows[i].get();
    if (!w) continue;
    if (w->menu == menu) w->menu = 0;
    if (w->system_menu == menu) w->system_menu = 0;
  }
  return TRUE;
}

BOOL SetMenu(HWND hwnd, HMENU menu) {
  RECT before, after;
  {
    auto l = lock();
    Window* w = find(hwnd);
    // Child windows cannot have a menu bar, and a non-null handle must name an existing menu.
    // Passing 0 removes the bar.
    if (!w || w->parent || (menu && !find_menu(menu))) return FALSE;
    // The client rectangle is read before and after the change to learn whether adding or removing
    // the bar changed its height.
    GetClientRect(hwnd, &before);
    w->menu = menu;
    GetClientRect(hwnd, &after);
    backend().window_changed(hwnd, Change::Menu);
  }
  // Sent after the lock's block ends, so the window procedure runs without the layer's lock. It is
  // sent only when the client bottom moved.
  if (after.bottom != before.bottom) SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(after.right, after.bottom));
  return TRUE;
}

HMENU GetMenu(HWND hwnd) {
  auto l = lock();
  Window* w = find(hwnd);
  return w ? w->menu : 0;
}

BOOL DrawMenuBar(HWND hwnd) {
  auto l = lock();
  if (!find(hwnd)) return FALSE;
  backend().window_changed(hwnd, Change::Menu);
  return TRUE;
}

HMENU GetSubMenu(HMENU menu, int position) {
  auto l = lock();
  Menu* m = find_menu(menu);
  if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return 0;
  const MenuItem& item = m->items[static_cast<size_t>(position)];
  // Only positions are accepted here; an item that is not a pop-up gives 0.
  return (item.flags & MF_POPUP) ? item.popup : 0;
}

int GetMenuItemCount(HMENU menu) {
  auto l = lock();
  Menu* m = find_menu(menu);
  return m ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
  auto l = lock();
  Menu* m = find_menu(menu);
  if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return kNoItem;
  // A pop-up item returns kNoItem and a separator returns 0, the ids make_item gave them.
  return m->items[static_cast<size_t>(position)].id;
}

std::string menu_item_text(HMENU menu, UINT item, UINT flags) {
  auto l = lock();
  auto [m, i] = locate(menu, item, flags);
  // The text is copied out while the lock is held, so GetMenuString can fill the caller's buffer
  // without it.
  return m ? m->items[i].text : std::string();
}

int GetMenuString(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags) {
  std::string text = menu_item_text(menu, item, flags);
  // With no buffer or no room, this returns the full length and writes nothing.
  if (!buffer || size <= 0) return static_cast<int>(text.size());
  // The text is truncated to leave room for the terminator: "Open" with size 3 copies "Op" and
  // returns 2.
  size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR newItem, LPCSTR text) {
  auto l = lock();
  Menu* m = find_menu(menu);
  // A pop-up item must name an existing menu.
  if (!m || ((flags & MF_POPUP) && !find_menu(static_cast<HMENU>(newItem)))) return FALSE;
  m->items.push_back(make_item(flags, newItem, text));
  menu_changed(menu);
  return TRUE;
}

BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR newItem, LPCSTR text) {
  auto l = lock();
  Menu* m = find_menu(menu);
  if (!m || ((flags & MF_POPUP) && !find_menu(static_cast<HMENU>(newItem)))) return FALSE;
  MenuItem item = make_item(flags, newItem, text);
  if (flags & MF_BYPOSITION) {
    // A position past the end is clamped, which appends the item.
    size_t at = std::min(static_cast<size_t>(position), m->items.size());
    m->items.insert(m->items.begin() + static_cast<ptrdiff_t>(at), item);
  } else {
    // By command, the item is inserted before the matching item, inside whichever menu or pop-up
    // holds it.
    auto [holder, i] = locate(menu, position, flags);
    if (!holder) {
      m->items.push_back(item);  // no such command: the platform appends
    } else {
      holder->items.insert(holder->items.begin() + static_cast<ptrdiff_t>(i), item);
    }
  }
  menu_changed(menu);
  return TRUE;
}

BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR newItem, LPCSTR text) {
  auto l = lock();
  auto [m, i] = locate(menu, position, flags);
  if (!m) return FALSE;
  // The whole item is replaced, so flags, id and text all come from the new arguments.
  m->items[i] = make_item(flags, newItem, text);
  menu_changed(menu);
  return TRUE;
}

namespace {
BOOL remove_item(HMENU menu, UINT position, UINT flags, bool destroy_popup) {
  auto l = lock();
  auto [m, i] = locate(menu, position, flags);
  if (!m) return FALSE;
  // The pop-up handle is read before the erase, because the erase invalidates the item.
  HMENU popup = (m->items[i].flags & MF_POPUP) ? m->items[i].popup : 0;
  m->items.erase(m->items.begin() + static_cast<ptrdiff_t>(i));
  if (destroy_popup && popup) destroy_menu_tree(popup);
  menu_changed(menu);
  return TRUE;
}
}  // namespace

// Destroys the removed item's pop-up tree as well.
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) { return remove_item(menu, position, flags, true); }
// Leaves the removed item's pop-up alive, so it stays usable and stays the caller's to destroy.
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) { return remove_item(menu, position, flags, false); }

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) {
  auto l = lock();
  auto [m, i] = locate(menu, item, flags);
  if (!m) return kNoItem;
  UINT& f = m->items[i].flags;
  // Returns the old MF_CHECKED bit and changes only that bit; the item's other flags are kept.
  DWORD previous = f & MF_CHECKED;
  f = (f & ~static_cast<UINT>(MF_CHECKED)) | (flags & MF_CHECKED);
  menu_changed(menu);
  return previous;
}

UINT EnableMenuItem(HMENU menu, UINT item, UINT flags) {
  auto l = lock();
  auto [m, i] = locate(menu, item, flags);
  if (!m) return kNoItem;
  UINT& f = m->items[i].flags;
  // Returns the old greyed and disabled bits and replaces just those two.
  UINT previous = f & (MF_GRAYED | MF_DISABLED);
  f = (f & ~static_cast<UINT>(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  menu_changed(menu);
  return previous;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  auto l = lock();
  auto [m, i] = locate(menu, item, flags);
  if (!m) return kNoItem;
  const MenuItem& it = m->items[i];
  if (it.flags & MF_POPUP) {
    Menu* sub = find_menu(it.popup);
    UINT count = sub ? static_cast<UINT>(sub->items.size()) : 0;
    // The item count goes into bits 8 and up, alongside the low byte of the flags: a pop-up with 3
    // items gives 0x300 ORed with those bits and MF_POPUP.
    return (count << 8) | (it.flags & 0xFF) | MF_POPUP;
  }
  return it.flags;
}

HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
  auto l = lock();
  Window* w = find(hwnd);
  if (!w) return 0;
  // Reverting destroys the window's system menu and returns 0. The next call without revert builds
  // a new one from the window's style at that time.
  if (revert) {
    if (w->system_menu) destroy_menu_tree(w->system_menu);
    w->system_menu = 0;
    return 0;
  }
  // Created on first request, not at window creation.
  if (!w->system_menu) w->system_menu = make_system_menu(*w);
  return w->system_menu;
}

bool choose_menu_item(HWND hwnd, UINT id, bool system) {
  HMENU menu = system ? GetSystemMenu(hwnd, FALSE) : GetMenu(hwnd);
  if (!menu) return false;
  // WM_INITMENU goes out before the item's state is checked, so the procedure can enable or grey
  // items first. It is sent without the layer's lock.
  SendMessage(hwnd, WM_INITMENU, menu, 0);
  {
    auto l = lock();
    auto [m, i] = locate(menu, id, MF_BYCOMMAND);
    // Fails for an unknown command or an item that is greyed or disabled. The lock is released
    // before the command is sent.
    if (!m || (m->items[i].flags & (MF_GRAYED | MF_DISABLED))) return false;
  }
  // The system menu sends WM_SYSCOMMAND and the bar sends WM_COMMAND, each with the item's id as
  // wParam.
  SendMessage(hwnd, system ? WM_SYSCOMMAND : WM_COMMAND, id, 0);
  return true;
}

}  // namespace platform
