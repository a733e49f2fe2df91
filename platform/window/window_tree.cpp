// Window classes, creation and destruction, the window tree and the window words.
//
// Creation sends WM_NCCREATE and WM_CREATE (both with the CREATESTRUCT in lParam), then
// WM_SIZE and WM_MOVE. Destruction destroys owned windows first, then sends WM_DESTROY from
// the window down to its children and WM_NCDESTROY from the deepest child up; the handles
// stay valid until WM_NCDESTROY has been answered. Handles are handed out in a cycle over
// 1..0x7FFF so a freed value is not reused soon.
#include <algorithm>
#include <cstring>

#include "gdi/gdi_state.h"
#include "window/backend.h"
#include "window/window_state.h"

namespace platform::win {

State& state() {
  static State* s = new State;  // never destroyed: windows may outlive static destructors
  return *s;
}

Window* find(HWND hwnd) {
  State& s = state();
  // Zero and any value above the local handle range miss, as does every handle while the table is
  // still empty, because the table is first sized by allocate_handle.
  if (hwnd == 0 || hwnd > kMaxLocalHandle || hwnd >= s.windows.size()) return nullptr;
  return s.windows[hwnd].get();
}

bool is_top_level(const Window& w) { return w.parent == 0; }

namespace {

// Case-insensitive comparison for ASCII letters only: "Edit" equals "EDIT", while bytes outside
// a–z must match exactly.
bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x -= 32;
    if (y >= 'a' && y <= 'z') y -= 32;
    if (x != y) return false;
  }
  return true;
}

// Name of a class given as a string or as an atom (MAKEINTRESOURCE of RegisterClass's answer).
std::string class_key(LPCSTR name) {
  if (!name) return {};
  // An atom passed as MAKEINTRESOURCE becomes "#" plus its decimal value, e.g. 0xC003 gives
  // "#49155", which find_class parses back.
  if (IS_INTRESOURCE(name)) return "#" + std::to_string(reinterpret_cast<uintptr_t>(name));
  return name;
}

// Class atoms are the slot index in state().classes offset by 0xC000, so slot 3 yields 0xC003;
// freed slots are reused, so an atom can come back for a different class.
ATOM atom_of(size_t index) { return static_cast<ATOM>(0xC000 + index); }

HWND allocate_handle() {
  State& s = state();
  // Sizes the table once to cover every handle up to kMaxLocalHandle, so the index below is always
  // in range.
  if (s.windows.size() <= kMaxLocalHandle) s.windows.resize(kMaxLocalHandle + 1);
  // Checks each of the kMaxLocalHandle slots at most once, starting where the last search stopped,
  // and answers 0 when every slot is taken.
  for (HWND tries = 0; tries < kMaxLocalHandle; ++tries) {
    HWND h = s.next_handle;
    // Wraps from kMaxLocalHandle back to 1, so 0 is skipped after the wrap.
    s.next_handle = h >= kMaxLocalHandle ? 1 : h + 1;
    if (!s.windows[h]) return h;
  }
  return 0;
}

void unlink(Window& w) {
  State& s = state();
  // Siblings live in the parent's children list or, for a window without parent, in the top-level
  // list.
  auto& list = w.parent ? find(w.parent)->children : s.top_level;
  list.erase(std::remove(list.begin(), list.end(), w.handle), list.end());
}

// The window, its owned windows and its descendants, in the order WM_DESTROY goes out.
void collect_for_destroy(HWND hwnd, std::vector<HWND>& out) {
  State& s = state();
  // Owned windows are looked for among top-level windows only, since owners are recorded only on
  // top-level windows; ones already marked destroying are left to the destruction that marked
  // them.
  for (HWND top : s.top_level) {
    Window* t = find(top);
    if (t && t->owner == hwnd && !t->destroying) collect_for_destroy(top, out);
  }
  // The window is pushed after its owned windows and before its children, a pre-order walk that
  // DestroyWindow reverses for WM_NCDESTROY.
  out.push_back(hwnd);
  if (Window* w = find(hwnd))
    for (HWND c : w->children) collect_for_destroy(c, out);
}

}  // namespace

std::shared_ptr<WindowClass> find_class(LPCSTR name, HINSTANCE instance) {
  State& s = state();
  std::string key = class_key(name);
  if (key.empty()) return nullptr;
  // Atom lookup: the number after "#" is compared with atom_of for each live slot.
  if (key[0] == '#') {
    size_t atom = std::strtoul(key.c_str() + 1, nullptr, 10);
    for (size_t i = 0; i < s.classes.size(); ++i)
      if (s.classes[i] && atom_of(i) == atom) return s.classes[i];
    return nullptr;
  }
  // Preference: a match under the same instance returns at once; otherwise the last global or
  // instance-less match; otherwise the first class of that name under any instance.
  std::shared_ptr<WindowClass> global, any;
  for (auto& c : s.classes) {
    if (!c || !iequals(c->name, key)) continue;
    if (c->instance == instance) return c;
    if ((c->style & CS_GLOBALCLASS) || c->instance == 0) global = c;
    if (!any) any = c;
  }
  // An instance that never registered the class still finds a program's class of that name:
  // modules and programs share one process here, as tasks shared the system there.
  return global ? global : any;
}

LRESULT send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return SendMessage(hwnd, msg, wParam, lParam);
}

// Screen position of the window's client-area top-left corner.
POINT client_origin(HWND hwnd) {
  POINT p{0, 0};
  ClientToScreen(hwnd, &p);
  return p;
}

}  // namespace platform::win

namespace platform {
using namespace win;

ATOM RegisterClass(const WNDCLASS* wc) {
  // Class names must be strings, since atoms are only handed out here, and a window procedure is
  // required.
  if (!wc || !wc->lpszClassName || !wc->lpfnWndProc || IS_INTRESOURCE(wc->lpszClassName)) return 0;
  // Each extra area is limited to 0..4096 bytes.
  if (wc->cbClsExtra < 0 || wc->cbWndExtra < 0 || wc->cbClsExtra > 4096 || wc->cbWndExtra > 4096) return 0;
  auto l = lock();
  State& s = state();
  // One name may be registered under different instances; only a second registration under the
  // same instance, compared case-insensitively, is refused.
  for (auto& c : s.classes)
    if (c && c->instance == wc->hInstance && iequals(c->name, wc->lpszClassName)) return 0;
  auto c = std::make_shared<WindowClass>();
  c->name = wc->lpszClassName;
  c->style = wc->style;
  c->proc = wc->lpfnWndProc;
  c->class_extra = wc->cbClsExtra;
  c->window_extra = wc->cbWndExtra;
  c->instance = wc->hInstance;
  c->icon = wc->hIcon;
  c->cursor = wc->hCursor;
  c->background = wc->hbrBackground;
  // An integer menu resource is kept as menu_id, a string as menu_name; GetClassInfo gives back
  // whichever was set.
  if (wc->lpszMenuName) {
    if (IS_INTRESOURCE(wc->lpszMenuName))
      c->menu_id = static_cast<WORD>(reinterpret_cast<uintptr_t>(wc->lpszMenuName));
    else
      c->menu_name = wc->lpszMenuName;
  }
  c->extra.assign(static_cast<size_t>(wc->cbClsExtra), 0);
  // The first freed slot is reused before the list grows, which decides the atom returned.
  for (size_t i = 0; i < s.classes.size(); ++i) {
    if (!s.classes[i]) {
      s.classes[i] = c;
      return atom_of(i);
    }
  }
  s.classes.push_back(c);
  return atom_of(s.classes.size() - 1);
}

BOOL UnregisterClass(LPCSTR className, HINSTANCE hInstance) {
  auto l = lock();
  State& s = state();
  std::string key = class_key(className);
  for (auto& c : s.classes) {
    if (c && c->instance == hInstance && iequals(c->name, key)) {
      // A class cannot be removed while windows created from it remain; DestroyWindow lowers that
      // count. Clearing the slot frees its atom for reuse.
      if (c->windows > 0) return FALSE;
      c.reset();
      return TRUE;
    }
  }
  return FALSE;
}

BOOL GetClassInfo(HINSTANCE hInstance, LPCSTR className, WNDCLASS* wc) {
  auto l = lock();
  auto c = find_class(className, hInstance);
  if (!c || !wc) return FALSE;
  wc->style = c->style;
  wc->lpfnWndProc = c->proc;
  wc->cbClsExtra = c->class_extra;
  wc->cbWndExtra = c->window_extra;
  wc->hInstance = c->instance;
  wc->hIcon = c->icon;
  wc->hCursor = c->cursor;
  wc->hbrBackground = c->background;
  // Both string pointers point into the stored class entry's strings.
  wc->lpszMenuName = c->menu_id ? MAKEINTRESOURCE(c->menu_id) : (c->menu_name.empty() ? nullptr : c->menu_name.c_str());
  wc->lpszClassName = c->name.c_str();
  return TRUE;
}

int GetClassName(HWND hwnd, LPSTR buffer, int size) {
  // Looked up under its own lock before the buffer is checked.
  std::string name = window_class_name(hwnd);
  if (!buffer || size <= 0) return 0;
  // Leaves room for the terminator: name "Button" with size 4 copies "But" and returns 3.
  size_t n = std::min(name.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, name.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

std::string window_class_name(HWND hwnd) {
  auto l = lock();
  Window* w = find(hwnd);
  return w ? w->cls->name : std::string();
}

LONG GetClassLong(HWND hwnd, int index) {
  auto l = lock();
  Window* w = find(hwnd);
  if (!w) return 0;
  WindowClass& c = *w->cls;
  switch (index) {
    case GCL_HBRBACKGROUND: return static_cast<LONG>(c.background);
    case GCL_HCURSOR: return static_cast<LONG>(c.cursor);
    case GCL_HICON: return static_cast<LONG>(c.icon);
    case GCL_HMODULE: return static_cast<LONG>(c.instance);
    case GCL_CBWNDEXTRA: return c.window_extra;
    case GCL_CBCLSEXTRA: return c.class_extra;
    case GCL_STYLE: return static_cast<LONG>(c.style);
    default:
      // Any other index is a byte offset into the class extra bytes: with 8 bytes, index 4 reads
      // bytes 4–7, index 5 returns 0, the same answer as a stored zero.
      if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG) <= c.extra.size()) {
        LONG v;
        std::memcpy(&v, c.extra.data() + index, sizeof v);
        return v;
      }
      return 0;
  }
}

LONG SetClassLong(HWND hwnd, int index, LONG value) {
  auto l = lock();
  Window* w = find(hwnd);
  if (!w) return 0;
  WindowClass& c = *w->cls;
  // The old value is read before the switch changes it.
  LONG old = GetClassLong(hwnd, index);
  switch (index) {
    case GCL_HBRBACKGROUND: c.background = static_cast<HBRUSH>(value); break;
    case GCL_HCURSOR: c.cursor = static_cast<HCURSOR>(value); break;
    case GCL_HICON: c.icon = static_cast<HICON>(value); break;
    case GCL_STYLE: c.style = static_cast<UINT>(value); break;
    default:
      // An index neither listed nor inside the extra bytes returns 0 and changes nothing.
      if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG) <= c.extra.size())
        std::memcpy(c.extra.data() + index, &value, sizeof value);
      else
        return 0;
  }
  return old;
}

// Keeps the low 16 bits of the class long.
WORD GetClassWord(HWND hwnd, int index) { return static_cast<WORD>(GetClassLong(hwnd, index)); }

HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width, int height,
                  HWND parent, HMENU menu, HINSTANCE hInstance, LPVOID param) {
  return CreateWindowEx(0, className, windowName, style, x, y, width, height, parent, menu, hInstance, param);
}

HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menu, HINSTANCE hInstance, LPVOID param) {
  CREATESTRUCT cs{};
  HWND hwnd;
  {
    auto l = lock();
    State& s = state();
    // Every check up to allocate_handle fails before anything is created, so those failures leave
    // no state behind.
    auto cls = find_class(className, hInstance);
    if (!cls) return 0;
    bool child = (style & WS_CHILD) != 0;
    if (child && !find(parent)) return 0;
    HWND owner = 0;
    // Without WS_CHILD, parent names an owner; climbing parents means a top-level window created
    // with a dialog's button as parent ends up owned by the dialog.
    if (!child && parent) {
      // The owner of a top-level window is always a top-level window.
      Window* p = find(parent);
      if (!p) return 0;
      while (p->parent) p = find(p->parent);
      owner = p->handle;
    }
    // A default x puts a top-level window at (40,40); a child gets x 0 and keeps a given y. A
    // default y with a given x becomes 0 below.
    if (x == CW_USEDEFAULT) {
      x = child ? 0 : 40;
      if (y == CW_USEDEFAULT || !child) y = child ? 0 : 40;
    }
    // A default width sets both sizes, 400 by 300 top-level or 0 by 0 for a child, whatever height
    // was passed.
    if (width == CW_USEDEFAULT) {
      width = child ? 0 : 400;
      height = child ? 0 : 300;
    }
    if (y == CW_USEDEFAULT) y = 0;
    hwnd = allocate_handle();
    if (!hwnd) return 0;
    auto w = std::make_unique<Window>();
    w->handle = hwnd;
    w->cls = cls;
    w->proc = cls->proc;
    w->instance = hInstance;
    w->parent = child ? parent : 0;
    w->owner = owner;
    // Visible, minimized and maximized bits are stripped here and applied after creation through
    // ShowWindow, so WM_CREATE sees a hidden, restored window.
    w->style = static_cast<DWORD>(style) & ~static_cast<DWORD>(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
    w->ex_style = exStyle;
    // For a child, menu carries the control ID rather than a menu handle.
    w->id = child ? static_cast<int>(menu) : 0;
    if (windowName && !IS_INTRESOURCE(windowName)) w->text = windowName;
    w->rect = RECT{x, y, x + width, y + height};
    w->normal_rect = w->rect;
    w->extra.assign(static_cast<size_t>(cls->window_extra), 0);
    w->queue = current_queue();
    cls->windows++;
    if (child) {
      find(parent)->children.push_back(hwnd);
    } else {
      // New top-level windows go to the front, the top of the order used by GetWindow and by
      // activation in DestroyWindow.
      s.top_level.insert(s.top_level.begin(), hwnd);
      if (menu) w->menu = menu;
    }
    // From here find(hwnd) succeeds, so messages sent below reach the window.
    s.windows[hwnd] = std::move(w);
    backend().window_changed(hwnd, Change::Created);

    cs.lpCreateParams = param;
    cs.hInstance = hInstance;
    cs.hMenu = menu;
    cs.hwndParent = parent;
    cs.cx = width;
    cs.cy = height;
    cs.x = x;
    cs.y = y;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
  }
  // Runs after the lock is released; a top-level window given no menu gets its class menu.
  if (!(style & WS_CHILD) && !menu) attach_class_menu(hwnd);
  LPARAM lp = reinterpret_cast<LPARAM>(&cs);
  // Messages go out without the lock so window procedures can call back into this API. WM_NCCREATE
  // answering 0 or WM_CREATE answering -1 destroys the window and returns 0.
  if (!send(hwnd, WM_NCCREATE, 0, lp) || send(hwnd, WM_CREATE, 0, lp) == -1) {
    DestroyWindow(hwnd);
    return 0;
  }
  {
    auto l = lock();
    Window* w = find(hwnd);
    if (!w) return 0;  // destroyed by its own WM_CREATE
    // created is set only after both creation messages succeed.
    w->created = true;
  }
  RECT rc;
  GetClientRect(hwnd, &rc);
  // WM_SIZE carries the client width and height read from the client rectangle.
  send(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(rc.right, rc.bottom));
  POINT origin{0, 0};
  {
    auto l = lock();
    Window* w = find(hwnd);
    if (!w) return 0;
    // A child's WM_MOVE position is relative to its parent's client area; a top-level window's is
    // in screen coordinates.
    if (w->parent) {
      origin = client_origin(hwnd);
      POINT parent_origin = client_origin(w->parent);
      origin.x -= parent_origin.x;
      origin.y -= parent_origin.y;
    } else {
      origin = client_origin(hwnd);
    }
  }
  send(hwnd, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
  // Any send may destroy the window, so it is checked again before registering and showing.
  if (!IsWindow(hwnd)) return 0;
  // Only top-level windows enter the registry.
  if (!(style & WS_CHILD)) registry_add(hwnd);
  // Minimize takes precedence over maximize, which takes precedence over plain visibility;
  // children are shown without activation.
  if (style & WS_MINIMIZE)
    ShowWindow(hwnd, (style & WS_VISIBLE) ? SW_SHOWMINNOACTIVE : SW_MINIMIZE);
  else if (style & WS_MAXIMIZE)
    ShowWindow(hwnd, SW_SHOWMAXIMIZED);
  else if (style & WS_VISIBLE)
    ShowWindow(hwnd, (style & WS_CHILD) ? SW_SHOWNA : SW_SHOW);
  return IsWindow(hwnd) ? hwnd : 0;
}

BOOL DestroyWindow(HWND hwnd) {
  std::vector<HWND> order;
  {
    auto l = lock();
    Window* w = find(hwnd);
    if (!w) return FALSE;
    // A second call during destruction returns TRUE at once without repeating messages.
    if (w->destroying) return TRUE;
    collect_for_destroy(hwnd, order);
    // Marking every window first makes nested DestroyWindow calls from handlers return early and
    // keeps these windows out of the activation choice below.
    for (HWND h : order) find(h)->destroying = true;
  }
  // Hide first so focus and activation leave the windows while they can still answer.
  {
    bool visible;
    {
      auto l = lock();
      visible = (find(hwnd)->style & WS_VISIBLE) != 0;
    }
    if (visible) SetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  {
    auto l = lock();
    State& s = state();
    // SetFocus is called after unlocking, since it sends messages.
    bool focus_inside = std::find(order.begin(), order.end(), s.focus) != order.end();
    if (focus_inside) {
      l.unlock();
      SetFocus(0);
    }
  }
  {
    auto l = lock();
    State& s = state();
    // Activation and capture are cleared directly, without messages.
    if (std::find(order.begin(), order.end(), s.active) != order.end()) {
      s.active = 0;
    }
    if (std::find(order.begin(), order.end(), s.capture) != order.end()) s.capture = 0;
  }
  // WM_DESTROY goes out parent first; a window already freed by an earlier handler is skipped.
  for (HWND h : order) {
    bool alive;
    {
      auto l = lock();
      alive = find(h) != nullptr;
    }
    if (alive) send(h, WM_DESTROY);
  }
  // The reversed order sends WM_NCDESTROY to the deepest windows first, and each window is freed
  // right after its own WM_NCDESTROY.
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    HWND h = *it;
    {
      auto l = lock();
      if (!find(h)) continue;
    }
    send(h, WM_NCDESTROY);
    // Registry, menus and GDI state are released without the lock, so the window is looked up
    // again afterwards.
    registry_remove(h);
    destroy_window_menus(h);
    gdi_forget_window(h);
    auto l = lock();
    Window* w = find(h);
    if (!w) continue;
    {
      // This window's timers are dropped from its thread queue under that queue's own mutex.
      std::lock_guard ql(w->queue->mutex);
      auto& timers = w->queue->timers;
      timers.erase(std::remove_if(timers.begin(), timers.end(), [h](const Timer& t) { return t.hwnd == h; }),
                   timers.end());
    }
    unlink(*w);
    for (HWND c : w->children) {
      if (Window* cw = find(c)) cw->parent = 0;  // already gone in a sound tree; never dangling
    }
    State& s = state();
    // Owned windows still alive lose their owner rather than keep a handle that allocate_handle
    // may later reissue.
    for (HWND top : s.top_level)
      if (Window* t = find(top); t && t->owner == h) t->owner = 0;
    // Lowers the count that UnregisterClass checks.
    w->cls->windows--;
    backend().window_changed(h, Change::Destroyed);
    s.windows[h].reset();
  }
  // Activation passes to the topmost remaining visible top-level window.
  HWND next = 0;
  {
    auto l = lock();
    State& s = state();
    // Runs only when the active window was in the destroyed set; windows still flagged destroying
    // are never picked.
    if (s.active == 0) {
      for (HWND top : s.top_level) {
        Window* t = find(top);
        if (t && !t->destroying && (t->style & WS_VISIBLE) && !(t->style & WS_DISABLED)) {
          next = top;
          break;
        }
      }
    }
  }
  // Called without the lock, since activation sends messages.
  if (next) SetActiveWindow(next);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) {
  // Handles carrying the remote bit are answered by is_remote_window and never looked up locally.
  if (hwnd & kRemoteHandleBit) return is_remote_window(hwnd) ? TRUE : FALSE;
  auto l = lock();
  return find(hwnd) != nullptr;
}

bool window_belongs_to_current_thread(HWND hwnd) {
  auto l = lock();
  Window* w = find(hwnd);
  // True only for a local window whose queue belongs to the calling thread.
  return w && w->queue->thread == std::this_thread::get_id();
}

// ---- Window words ----

namespace {

template <typename T>
bool read_extra(const Window& w, int index, T& out) {
  // Bounds check on the window extra bytes: with 8 bytes, a 4-byte access at index 4 passes and at
  // index 5 fails.
  if (index < 0 || static_cast<size_t>(index) + sizeof(T) > w.extra.size()) return false;
  std::memcpy(&out, w.extra.data() + index, sizeof(T));
  return true;
}

template <typename T>
bool write_extra(Window& w, int index, T value) {
  if (index < 0 || static_cast<size_t>(index) + sizeof(T) > w.extra.size()) return false;
  std::memcpy(w.extra.data() + index, &value, sizeof(T));
  return true;
}

}  // namespace

LONG_PTR GetWindowLongPtr(HWND hwnd, int index) {
  auto l = lock();
  Window* w = find(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWL_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWL_HINSTANCE: return static_cast<LONG_PTR>(w->instance);
    // Reports the parent for a child and the owner for a top-level window.
    case GWL_HWNDPARENT: return static_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
    case GWL_ID: return w->id;
    case GWL_STYLE: return static_cast<LONG>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG>(w->ex_style);
    case GWL_USERDATA: return w->user_data;
    default: {
      // Tries a pointer-sized read first; where it does not fit, e.g. index 4 of an 8-byte area
      // with an 8-byte LONG_PTR, a 4-byte read is tried instead.
      LONG_PTR v = 0;
      if (read_extra(*w, index, v)) return v;
      LONG v32 = 0;
      return read_extra(*w, index, v32) ? v32 : 0;
    }
  }
}

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
  auto l = lock();
  Window* w = find(hwnd);
  if (!w) return 0;
  LONG_PTR old = GetWindowLongPtr(hwnd, index);
  switch (index) {
    case GWL_WNDPROC:
      // A null procedure is refused with 0.
      if (!value) return 0;
      w->proc = reinterpret_cast<WNDPROC>(value);
      break;
    case GWL_HINSTANCE: w->instance = static_cast<HINSTANCE>(value); break;
    case GWL_HWNDPARENT:
      // Only a top-level window's owner changes; for a child nothing changes, yet the old value is
      // still returned.
      if (!w->parent) w->owner = static_cast<HWND>(value);
      break;
    case GWL_ID: w->id = static_cast<int>(value); break;
    case GWL_STYLE: {
      // Visibility, state and enabling change through ShowWindow and EnableWindow only.
      constexpr DWORD kept = WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE;
      w->style = (static_cast<DWORD>(value) & ~kept) | (w->style & kept);
      // The backend is told of style changes so it can update its side of the window.
      backend().window_changed(hwnd, Change::Style);
      break;
    }
    case GWL_EXSTYLE:
      w->ex_style = static_cast<DWORD>(value);
      backend().window_changed(hwnd, Change::Style);
      break;
    case GWL_USERDATA: w->user_data = value; break;
    default:
      // Pointer-sized write first, then 4-byte; 0 when neither fits.
      if (!write_extra(*w, index, value) && !write_extra(*w, index, static_cast<LONG>(value))) return 0;
  }
  return old;
}

LONG GetWindowLong(HWND hwnd, int index) {
  // A procedure address is not returned through LONG; this answers 0, and GetWindowLongPtr gives
  // the address.
  if (index == GWL_WNDPROC) return 0;  // does not fit: GetWindowLongPtr
  // Nonnegative indices are always 4-byte accesses to the extra bytes, never the wider form
  // GetWindowLongPtr tries first.
  if (index >= 0) {
    auto l = lock();
    Window* w = find(hwnd);
    LONG v = 0;
    return w && read_extra(*w, index, v) ? v : 0;
  }
  return static_cast<LONG>(GetWindowLongPtr(hwnd, index));
}

LONG SetWindowLong(HWND hwnd, int index, LONG value) {
  if (index == GWL_WNDPROC) return 0;
  if (index >= 0) {
    auto l = lock();
    Window* w = find(hwnd);
    LONG old = 0;
    // Writes only where a 4-byte value already fits, returning the previous contents.
    if (!w || !read_extra(*w, index, old)) return 0;
    write_extra(*w, index, value);
    return old;
  }
  // Style words go through DWORD so their high bit is not sign-extended into LONG_PTR; other
  // values pass sign-extended.
  if (index == GWL_STYLE || index == GWL_EXSTYLE)
    return static_cast<LONG>(SetWindowLongPtr(hwnd, index, static_cast<LONG_PTR>(static_cast<DWORD>(value))));
  return static_cast<LONG>(SetWindowLongPtr(hwnd, index, value));
}

WORD GetWindowWord(HWND hwnd, int index) {
  // Negative indices use the long form and keep its low 16 bits; nonnegative ones are 2-byte
  // offsets into the extra bytes.
  if (index < 0) return static_cast<WORD>(GetWindowLongPtr(hwnd, index));
  auto l = lock();
  Window* w = find(hwnd);
  WORD v = 0;
  return w && read_extra(*w, index, v) ? v : 0;
}

WORD SetWindowWord(HWND hwnd, int index, WORD value) {
  if (index < 0) return static_cast<WORD>(SetWindowLongPtr(hwnd, index, value));
  auto l = lock();
  Window* w = find(hwnd);
  WORD old = 0;
  if (!w || !read_extra(*w, index, old)) return 0;
  write_extra(*w, index, value);
  return old;
}

// ---- Tree ----

HWND GetParent(HWND hwnd) {
  auto l = lock();
  Window* w = find(hwnd);
  if (!w) return 0;
  // Parent for a child, owner otherwise, and 0 for an unknown handle.
  return w->parent ? w->parent : w->owner;
}

HWND SetParent(HWND child, HWND newParent) {
  auto l = lock();
  Window* w = find(child);
  // Top-level windows cannot be given a parent here.
  if (!w || !w->parent) return 0;  // only children move between parents
  Window* p = find(newParent);
  // Refuses the window itself or any of its descendants as new parent, either of which would put a
  // loop in the tree.
  if (!p || newParent == child || IsChild(child, newParent)) return 0;
  HWND old = w->parent;
  unlink(*w);
  w->parent = newParent;
  // The moved window becomes the last child of its new parent.
  p->children.push_back(child);
  backend().window_changed(child, Change::ZOrder);
  return old;
}

HWND GetWindow(HWND hwnd, UINT cmd) {
  auto l = lock();
  Window* w = find(hwnd);
  if (!w) return 0;
  State& s = state();
  // Siblings are the parent's children or, for a top-level window, the top-level list, front being
  // topmost.
  const std::vector<HWND>& siblings = w->parent ? find(w->parent)->children : s.top_level;
  auto it = std::find(siblings.begin(), siblings.end(), hwnd);
  switch (cmd) {
    case GW_HWNDFIRST: return siblings.empty() ? 0 : siblings.front();
    case GW_HWNDLAST: return siblings.empty() ? 0 : siblings.back();
    case GW_HWNDNEXT: return (it == siblings.end() || it + 1 == siblings.end()) ? 0 : *(it + 1);
    case GW_HWNDPREV: return (it == siblings.end() || it == siblings.begin()) ? 0 : *(it - 1);
    case GW_OWNER: return w->owner;
    case GW_CHILD: return w->children.empty() ? 0 : w->children.front();
    default: return 0;
  }
}

HWND GetTopWindow(HWND hwnd) {
  if (!hwnd) {
    auto l = lock();
    // With no window given, answers the frontmost top-level window.
    return state().top_level.empty() ? 0 : state().top_level.front();
  }
  return GetWindow(hwnd, GW_CHILD);
}

HWND GetNextWindow(HWND hwnd, UINT cmd) { return GetWindow(hwnd, cmd); }

// 0 is also the parent value of every top-level window, so GetTopWindow(GetDesktopWindow()) yields
// the frontmost top-level window.
HWND GetDesktopWindow(void) { return 0; }

BOOL IsChild(HWND parent, HWND hwnd) {
  auto l = lock();
  Window* w = find(hwnd);
  // Walks parents only, not owners, and never counts a window as its own child.
  while (w && w->parent) {
    if (w->parent == parent) return TRUE;
    w = find(w->parent);
  }
  return FALSE;
}

int GetDlgCtrlID(HWND hwnd) {
  auto l = lock();
  Window* w = find(hwnd);
  // Top-level windows report 0, since their menu argument was not stored as id.
  return w && w->parent ? w->id : 0;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) return FALSE;
  std::vector<HWND> all;
  {
    auto l = lock();
    Window* p = find(parent);
    if (!p) return FALSE;
    // Children are pushed reversed so popping yields them in list order, giving a depth-first
    // pre-order of all descendants.
    std::vector<HWND> stack(p->children.rbegin(), p->children.rend());
    while (!stack.empty()) {
      HWND h = stack.back();
      stack.pop_back();
      all.push_back(h);
      if (Window* c = find(h)) stack.insert(stack.end(), c->children.rbegin(), c->children.rend());
    }
  }
  // The list is a snapshot; callbacks run unlocked, windows destroyed meanwhile are skipped, and a
  // callback answering FALSE ends enumeration with FALSE.
  for (HWND h : all) {
    if (!IsWindow(h)) continue;
    if (!proc(h, lParam)) return FALSE;
  }
  return TRUE;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) return FALSE;
  std::vector<HWND> all;
  {
    auto l = lock();
    // Only top-level windows, front first, copied so callbacks may change the list.
    all = state().top_level;
  }
  for (HWND h : all) {
    if (!IsWindow(h)) continue;
    if (!proc(h, lParam)) return FALSE;
  }
  return TRUE;
}

// ---- Text ----

BOOL SetWindowText(HWND hwnd, LPCSTR text) {
  if (!IsWindow(hwnd) || is_remote_window(hwnd)) return FALSE;
  // Null text is sent as an empty string; remote windows are refused.
  return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE : FALSE;
}

int GetWindowText(HWND hwnd, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  // The buffer holds an empty string whenever nothing gets copied.
  buffer[0] = '\0';
  // Remote windows are read directly rather than by message and truncated to size-1 like
  // GetClassName.
  if (hwnd & kRemoteHandleBit) {
    std::string t = window_text(hwnd);
    size_t n = std::min(t.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, t.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
  }
  if (!IsWindow(hwnd)) return 0;
  // Local windows answer WM_GETTEXT, whose result is returned as the count.
  return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND hwnd) {
  // Remote length comes straight from the stored text without a message.
  if (hwnd & kRemoteHandleBit) return static_cast<int>(window_text(hwnd).size());
  if (!IsWindow(hwnd)) return 0;
  return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

}  // namespace platform
