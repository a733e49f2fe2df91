// Focus, activation, enabling, show state, geometry and the invalid area of windows.
//
// Every change is made in the layer's state first, then announced to the windows with the
// platform's messages (WM_KILLFOCUS before WM_SETFOCUS, WM_ACTIVATE to the window losing
// and then to the window gaining activation, WM_ENABLE, WM_SHOWWINDOW, WM_QUERYOPEN before a
// minimised window is restored, WM_GETMINMAXINFO before maximising, WM_MOVE and WM_SIZE after
// the rectangle changed), then to the backend.
//
// Non-client metrics of the headless frame (fixed, so layouts are repeatable): a caption is
// 18 px high; a sizing, dialog or modal frame is 4 px on each side, a plain border 1 px; a menu
// bar 18 px; scroll bars 16 px. The screen is 1024 x 768.
#include <algorithm>

#include "platform/clock.h"
#include "window/backend.h"
#include "window/window_state.h"

namespace platform::win {
namespace {

// One screen size serves maximising, the default tracking limits, the minimised icon's place and
// GetSystemMetrics.
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
constexpr int kCaption = 18;
constexpr int kFrame = 4;
constexpr int kMenuBar = 18;
constexpr int kScrollBar = 16;
// A minimised window becomes a 36 px square 8 px from the left and 4 px above the bottom: RECT{8,
// 728, 44, 764}.
constexpr int kIconSize = 36;

// Thickness in pixels of the non-client parts on each side of the client area.
struct Insets {
  int left, top, right, bottom;
};

// The non-client parts around the client area of a window of these styles.
Insets insets_for(DWORD style, DWORD ex_style, bool menu_bar) {
  // A thick, dialog or modal frame wins over a plain border. For WS_OVERLAPPEDWINDOW with a menu
  // and WS_VSCROLL the insets are left 4, top 4+18+18 = 40, right 4+16 = 20, bottom 4.
  int b = 0;
  if ((style & WS_THICKFRAME) || (style & WS_DLGFRAME) || (ex_style & WS_EX_DLGMODALFRAME))
    b = kFrame;
  else if (style & WS_BORDER)
    b = 1;
  Insets in{b, b, b, b};
  // Both caption bits must be set, so a dialog frame alone gives a 4 px frame and no caption.
  if ((style & WS_CAPTION) == WS_CAPTION) in.top += kCaption;
  if (menu_bar) in.top += kMenuBar;
  if (style & WS_VSCROLL) in.right += kScrollBar;
  if (style & WS_HSCROLL) in.bottom += kScrollBar;
  return in;
}

// Only a top-level window's menu adds a menu bar; a child's menu field never changes its frame.
Insets frame_of(const Window& w) { return insets_for(w.style, w.ex_style, !w.parent && w.menu); }

// Follows parent links up to the top-level window; 0 when the handle or any ancestor is not a live
// window. The caller holds the lock.
HWND top_level_of(HWND hwnd) {
  Window* w = find(hwnd);
  while (w && w->parent) w = find(w->parent);
  return w ? w->handle : 0;
}

// A handle of 0 is never inside, so a cleared focus or activation never counts.
bool is_inside(HWND ancestor, HWND hwnd) { return hwnd && (hwnd == ancestor || IsChild(ancestor, hwnd)); }

// Client origin in the parent's client coordinates, or on the screen for a top-level window.
// Callers pass a live window and hold the lock.
POINT origin_in_parent(HWND hwnd) {
  Window* w = find(hwnd);
  Insets in = frame_of(*w);
  return POINT{w->rect.left + in.left, w->rect.top + in.top};
}

// Size and origin are copied under the lock and the messages sent after unlocking, so a procedure
// may call back into the layer. WM_SIZE carries the show state and the client width and height.
void announce_move_and_size(HWND hwnd, bool moved, bool sized) {
  RECT client{};
  POINT origin{};
  WPARAM kind = SIZE_RESTORED;
  {
    auto l = lock();
    Window* w = find(hwnd);
    if (!w) return;
    GetClientRect(hwnd, &client);
    origin = origin_in_parent(hwnd);
    if (w->show == ShowState::Minimized) kind = SIZE_MINIMIZED;
    if (w->show == ShowState::Maximized) kind = SIZE_MAXIMIZED;
  }
  if (moved) send(hwnd, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
  if (sized) send(hwnd, WM_SIZE, kind, MAKELPARAM(client.right, client.bottom));
}

// Nothing happens when the flag already has the wanted value, so repeated calls send no second
// WM_SHOWWINDOW. The flag and backend change first, then the message, then painting, focus and
// activation.
void set_visible(HWND hwnd, bool visible, WPARAM reason = 0) {
  bool focus_inside = false, was_active = false;
  {
    auto l = lock();
    Window* w = find(hwnd);
    if (!w || ((w->style & WS_VISIBLE) != 0) == visible) return;
    if (visible)
      w->style |= WS_VISIBLE;
    else
      w->style &= ~static_cast<DWORD>(WS_VISIBLE);
    backend().window_changed(hwnd, Change::Show);
    // Focus and activation only need moving when a window is hidden.
    focus_inside = !visible && is_inside(hwnd, state().focus);
    was_active = !visible && state().active == hwnd;
  }
  send(hwnd, WM_SHOWWINDOW, visible ? TRUE : FALSE, static_cast<LPARAM>(reason));
  if (visible) InvalidateRect(hwnd, nullptr, TRUE);
  if (focus_inside) SetFocus(0);
  if (was_active) {
    HWND next = 0;
    {
      auto l = lock();
      // top_level runs topmost first, so activation passes to the nearest usable window in
      // z-order; with none, SetActiveWindow(0) leaves no window active.
      for (HWND top : state().top_level) {
        Window* t = find(top);
        if (top != hwnd && t && !t->destroying && (t->style & WS_VISIBLE) && !(t->style & WS_DISABLED) &&
            t->show != ShowState::Minimized) {
          next = top;
          break;
        }
      }
    }
    SetActiveWindow(next);
  }
}

// Owned windows disappear with their minimised owner and come back with it.
void show_owned(HWND owner, bool show) {
  std::vector<HWND> owned;
  {
    auto l = lock();
    for (HWND top : state().top_level) {
      Window* t = find(top);
      if (!t || t->owner != owner) continue;
      if (!show && (t->style & WS_VISIBLE)) {
        t->hidden_with_owner = true;
        owned.push_back(top);
      } else if (show && t->hidden_with_owner) {
        t->hidden_with_owner = false;
        owned.push_back(top);
      }
    }
  }
  // These values travel as WM_SHOWWINDOW's lParam.
  constexpr WPARAM kParentClosing = 1, kParentOpening = 3;
  for (HWND h : owned) set_visible(h, show, show ? kParentOpening : kParentClosing);
}

// Defaults: maximised means the full screen at (0, 0); tracking ranges from 100 x 26 (caption plus
// two frames) to the screen size. The procedure may change any field before the caller reads it.
void fill_min_max(HWND hwnd, MINMAXINFO& mmi) {
  mmi = MINMAXINFO{};
  mmi.ptMaxSize = POINT{kScreenWidth, kScreenHeight};
  mmi.ptMaxPosition = POINT{0, 0};
  mmi.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
  mmi.ptMaxTrackSize = POINT{kScreenWidth, kScreenHeight};
  send(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
}

// normal_rect is saved only from the normal state, so maximise then minimise then restore returns
// to the rectangle from before maximising.
void minimize(HWND hwnd, bool activate) {
  bool was_active;
  {
    auto l = lock();
    Window* w = find(hwnd);
    if (!w || w->show == ShowState::Minimized) return;
    if (w->show == ShowState::Normal) w->normal_rect = w->rect;
    w->show = ShowState::Minimized;
    w->style = (w->style | WS_MINIMIZE) & ~static_cast<DWORD>(WS_MAXIMIZE);
    w->rect = RECT{8, kScreenHeight - kIconSize - 4, 8 + kIconSize, kScreenHeight - 4};
    was_active = state().active == hwnd;
    backend().window_changed(hwnd, Change::Show);
  }
  if (!is_remote_window(hwnd)) show_owned(hwnd, false);
  announce_move_and_size(hwnd, true, true);
  // With activate the window becomes active while minimised (WM_ACTIVATE then carries the
  // minimised flag); otherwise an active window hands activation to the topmost visible, enabled,
  // unminimised top-level window.
  if (activate) {
    SetActiveWindow(hwnd);
  } else if (was_active) {
    HWND next = 0;
    {
      auto l = lock();
      for (HWND top : state().top_level) {
        Window* t = find(top);
        if (top != hwnd && t && (t->style & WS_VISIBLE) && !(t->style & WS_DISABLED) &&
            t->show != ShowState::Minimized) {
          next = top;
          break;
        }
      }
    }
    SetActiveWindow(next);
  }
}

// Returns false when a minimised window refused to open (WM_QUERYOPEN answered 0).
bool restore(HWND hwnd) {
  ShowState was;
  {
    auto l = lock();
    Window* w = find(hwnd);
    if (!w) return false;
    was = w->show;
  }
  if (was == ShowState::Normal) return true;
  if (was == ShowState::Minimized && !send(hwnd, WM_QUERYOPEN)) return false;
  {
    auto l = lock();
    Window* w = find(hwnd);
    if (!w) return false;
    w->show = ShowState::Normal;
    w->style &= ~static_cast<DWORD>(WS_MINIMIZE | WS_MAXIMIZE);
    // Gives back the rectangle saved when the window left the normal state.
    w->rect = w->normal_rect;
    backend().window_changed(hwnd, Change::Show);
  }
  announce_move_and_size(hwnd, true, true);
  // Owned windows come back only when the owner leaves the minimised state.
  if (was == ShowState::Minimized) show_owned(hwnd, true);
  InvalidateRect(hwnd, nullptr, TRUE);
  return true;
}

// fill_min_max runs before taking the lock because it sends a message. With the defaults the new
// rectangle is {0, 0, 1024, 768}.
void maximize(HWND hwnd) {
  MINMAXINFO mmi;
  fill_min_max(hwnd, mmi);
  bool from_minimized;
  {
    auto l = lock();
    Window* w = find(hwnd);
    if (!w || w->show == ShowState::Maximized) return;
    from_minimized = w->show == ShowState::Minimized;
    if (w->show == ShowState::Normal) w->normal_rect = w->rect;
    w->show = ShowState::Maximized;
    w->style = (w->style | WS_MAXIMIZE) & ~static_cast<DWORD>(WS_MINIMIZE);
    w->rect = RECT{mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, mmi.ptMaxPosition.x + mmi.ptMaxSize.x,
                   mmi.ptMaxPosition.y + mmi.ptMaxSize.y};
    backend().window_changed(hwnd, Change::Show);
  }
  announce_move_and_size(hwnd, true, true);
  if (from_minimized) show_owned(hwnd, true);
  InvalidateRect(hwnd, nullptr, TRUE);
}

// Moves the handle to the front of its sibling list, the parent's children or top_level. The
// caller holds the lock.
void raise(HWND hwnd) {
  Window* w = find(hwnd);
  if (!w) return;
  auto& list = w->parent ? find(w->parent)->children : state().top_level;
  list.erase(std::remove(list.begin(), list.end(), hwnd), list.end());
  list.insert(list.begin(), hwnd);
  backend().window_changed(hwnd, Change::ZOrder);
}

}  // namespace

// A minimised or maximised window is restored to normal, any other one only shown; either way it
// then becomes active.
void restore_and_activate(HWND hwnd) {
  if (!IsWindow(hwnd)) return;
  if (IsIconic(hwnd) || IsZoomed(hwnd))
    ShowWindow(hwnd, SW_RESTORE);
  else
    ShowWindow(hwnd, SW_SHOW);
  SetForegroundWindow(hwnd);
}

// The whole update area counts as painted, whatever part was drawn.
void mark_painted(HWND hwnd) {
  auto l = lock();
  Window* w = find(hwnd);
  if (!w) return;
  w->invalid = false;
  w->erase = false;
  w->painting = true;
  w->update = RECT{};
}

}  // namespace platform::win

namespace platform {
using namespace win;

// ---- Focus and activation ----

HWND SetFocus(HWND hwnd) {
  // Windows of other processes cannot take the focus here. The top-level window is activated
  // first; that sends messages that may destroy hwnd, hence the second IsWindow check.
  if (hwnd & kRemoteHandleBit) return 0;
  if (hwnd) {
    HWND top, active;
    {
      auto l = lock();
      if (!find(hwnd)) return 0;
      top = top_level_of(hwnd);
      active = state().active;
    }
    if (top != active) SetActiveWindow(top);
    if (!IsWindow(hwnd)) return 0;
  }
  HWND old;
  {
    auto l = lock();
    old = state().focus;
    if (old == hwnd) return old;
  }
  // WM_KILLFOCUS goes out before the change, naming the window about to get the focus.
  if (old && IsWindow(old)) send(old, WM_KILLFOCUS, hwnd, 0);
  {
    auto l = lock();
    // A window destroyed by the WM_KILLFOCUS handler leaves the focus at 0.
    state().focus = find(hwnd) ? hwnd : 0;
    if (hwnd) backend().window_changed(hwnd, Change::Focus);
  }
  if (hwnd && IsWindow(hwnd)) send(hwnd, WM_SETFOCUS, old, 0);
  return old;
}

HWND GetFocus(void) {
  auto l = lock();
  return state().focus;
}

// A remote handle becomes a restore request and returns 0. A child handle stands for its top-level
// window. The state changes and the z-order rises under the lock; the old window is told before
// the new one.
HWND SetActiveWindow(HWND hwnd) {
  if (hwnd & kRemoteHandleBit) {
    SetForegroundWindow(hwnd);
    return 0;
  }
  HWND old;
  bool minimized = false;
  bool focus_in_old = false;
  {
    auto l = lock();
    if (hwnd) {
      hwnd = top_level_of(hwnd);
      if (!hwnd) return 0;
    }
    old = state().active;
    if (old == hwnd) return old;
    state().active = hwnd;
    if (hwnd) {
      raise(hwnd);
      minimized = find(hwnd)->show == ShowState::Minimized;
      backend().window_changed(hwnd, Change::Activate);
    }
    // Taken before any message, because the messages may move the focus.
    focus_in_old = old && is_inside(old, state().focus);
  }
  if (old && IsWindow(old)) {
    send(old, WM_NCACTIVATE, FALSE, 0);
    send(old, WM_ACTIVATE, WA_INACTIVE, static_cast<LPARAM>(hwnd));
  }
  // The focus is cleared between the two windows' messages, so the new window's WM_ACTIVATE sees
  // no focus left in the old one.
  if (focus_in_old) SetFocus(0);
  if (hwnd && IsWindow(hwnd)) {
    send(hwnd, WM_NCACTIVATE, TRUE, 0);
    send(hwnd, WM_ACTIVATE, MAKELONG(WA_ACTIVE, minimized ? 1 : 0), static_cast<LPARAM>(old));
  }
  return old;
}

HWND GetActiveWindow(void) {
  auto l = lock();
  return state().active;
}

// A local window is simply activated; a remote one is asked to come forward without a restore.
BOOL SetForegroundWindow(HWND hwnd) {
  if (hwnd & kRemoteHandleBit) return request_remote_restore(hwnd, false) ? TRUE : FALSE;
  if (!IsWindow(hwnd)) return FALSE;
  SetActiveWindow(hwnd);
  return TRUE;
}

// The active window is the foreground window; there is no separate notion.
HWND GetForegroundWindow(void) { return GetActiveWindow(); }

// Raises the window among its siblings; only a top-level window is then activated.
BOOL BringWindowToTop(HWND hwnd) {
  if (hwnd & kRemoteHandleBit) return request_remote_restore(hwnd, false) ? TRUE : FALSE;
  bool top_level;
  {
    auto l = lock();
    Window* w = find(hwnd);
    if (!w) return FALSE;
    raise(hwnd);
    top_level = w->parent == 0;
  }
  if (top_level) SetActiveWindow(hwnd);
  return TRUE;
}

// ---- Enabling ----

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  // Returns whether the window was disabled before. An unchanged state returns early without
  // WM_ENABLE.
  bool was_disabled, focus_inside;
  {
    auto l = lock();
    Window* w = find(hwnd);
    if (!w) return FALSE;
    was_disabled = (w->style & WS_DISABLED) != 0;
    if (was_disabled == !enable) return was_disabled ? TRUE : FALSE;
    focus_inside = !enable && is_inside(hwnd, state().focus);
  }
  // The focus leaves before WM_DISABLED is set, so WM_KILLFOCUS reaches a window that is still
  // enabled; the window is looked up again afterwards because that message may destroy it.
  if (focus_inside) SetFocus(0);
  {
    auto l = lock();
    Window* w = find(hwnd);
    if (!w) return was_disabled ? TRUE : FALSE;
    if (enable)
      w->style &= ~static_cast<DWORD>(WS_DISABLED);
    else
      w->style |= WS_DISABLED;
    backend().window_changed(hwnd, Change::Enable);
  }
  send(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return was_disabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
  auto l = lock();
  Window* w = find(hwnd);
  return w && !(w->style & WS_DISABLED);
}

// ---- Show state ----

BOOL ShowWindow(HWND hwnd, int cmdShow) {
  // Remote windows cannot be hidden or minimised from here; other commands become a restore
  // request, with restore only for SW_RESTORE and SW_SHOWNORMAL.
  if (hwnd & kRemoteHandleBit) {
    if (cmdShow == SW_HIDE || cmdShow == SW_MINIMIZE || cmdShow == SW_SHOWMINIMIZED || cmdShow == SW_SHOWMINNOACTIVE)
      return FALSE;
    return request_remote_restore(hwnd, cmdShow == SW_RESTORE || cmdShow == SW_SHOWNORMAL) ? TRUE : FALSE;
  }
  bool was_visible, top_level;
  {
    auto l = lock();
    Window* w = find(hwnd);
    if (!w) return FALSE;
    was_visible = (w->style & WS_VISIBLE) != 0;
    top_level = w->parent == 0;
  }
  // Top-level windows are activated unless the command says otherwise; SW_HIDE returns before this
  // step.
  bool activate = top_level;
  switch (cmdShow) {
    case SW_HIDE:
      set_visible(hwnd, false);
      return was_visible ? TRUE : FALSE;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
      // Made visible first, so minimising a hidden window shows it as an icon. SW_SHOWMINIMIZED
      // activates inside minimize; the final step skips iconic windows.
      set_visible(hwnd, true);
      minimize(hwnd, cmdShow == SW_SHOWMINIMIZED);
      break;
    case SW_SHOWMAXIMIZED:
      set_visible(hwnd, true);
      maximize(hwnd);
      break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWNOACTIVATE:
      set_visible(hwnd, true);
      restore(hwnd);
      if (cmdShow == SW_SHOWNOACTIVATE) activate = false;
      break;
    case SW_SHOWNA:
      set_visible(hwnd, true);
      activate = false;
      break;
    case SW_SHOW:
    default:
      set_visible(hwnd, true);
      break;
  }
  if (activate && IsWindow(hwnd) && !IsIconic(hwnd)) SetActiveWindow(hwnd);
  return was_visible ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
  // A remote window counts as visible while its entry exists and its process holds its lock.
  if (hwnd & kRemoteHandleBit) return is_remote_window(hwnd) ? TRUE : FALSE;
  auto l = lock();
  Window* w = find(hwnd);
  if (!w) return FALSE;
  // Every ancestor must carry WS_VISIBLE, not only the window itself.
  for (; w; w = find(w->parent))
    if (!(w->style & WS_VISIBLE)) return FALSE;
  return TRUE;
}

BOOL IsIconic(HWND hwnd) {
  auto l = lock();
  Window* w = find(hwnd);
  return w && w->show == ShowState::Minimized;
}

BOOL IsZoomed(HWND hwnd) {
  auto l = lock();
  Window* w = find(hwnd);
  return w && w->show == ShowState::Maximized;
}

BOOL OpenIcon(HWND hwnd) {
  if (hwnd & kRemoteHandleBit) return request_remote_restore(hwnd, true) ? TRUE : FALSE;
  if (!IsWindow(hwnd)) return FALSE;
  ShowWindow(hwnd, SW_SHOWNORMAL);
  return TRUE;
}

// Minimises the window; it is not destroyed.
BOOL CloseWindow(HWND hwnd) {
  if (!IsWindow(hwnd)) return FALSE;
  ShowWindow(hwnd, SW_MINIMIZE);
  return TRUE;
}

HWND SetCapture(HWND hwnd) {
  auto l = lock();
  HWND old = state().capture;
  // A dead handle clears the capture; the previous capture is returned either way.
  state().capture = find(hwnd) ? hwnd : 0;
  return old;
}

HWND GetCapture(void) {
  auto l = lock();
  return state().capture;
}

BOOL ReleaseCapture(void) {
  auto l = lock();
  state().capture = 0;
  return TRUE;
}

// ---- Geometry ----

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  if (!rect) return FALSE;
  auto l = lock();
  Window* w = find(hwnd);
  if (!w) return FALSE;
  *rect = w->rect;
  // A child's rectangle is stored relative to the parent's client area, so the parent's client
  // origin on screen is added.
  if (w->parent) {
    POINT o = client_origin(w->parent);
    rect->left += o.x;
    rect->right += o.x;
    rect->top += o.y;
    rect->bottom += o.y;
  }
  return TRUE;
}

BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD ex_style) {
  if (!rect) return FALSE;
  // Grows a client rectangle by the insets: {0, 0, 200, 100} with WS_OVERLAPPEDWINDOW and a menu
  // becomes {-4, -40, 204, 104}.
  Insets in = insets_for(style, ex_style, menu != FALSE);
  rect->left -= in.left;
  rect->top -= in.top;
  rect->right += in.right;
  rect->bottom += in.bottom;
  return TRUE;
}

BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  if (!rect) return FALSE;
  auto l = lock();
  Window* w = find(hwnd);
  if (!w) return FALSE;
  Insets in = frame_of(*w);
  // A 36 x 36 minimised WS_OVERLAPPEDWINDOW window has a client of 28 x 10; a frame larger than
  // the window clamps to 0.
  int width = (w->rect.right - w->rect.left) - in.left - in.right;
  int height = (w->rect.bottom - w->rect.top) - in.top - in.bottom;
  *rect = RECT{0, 0, std::max(width, 0), std::max(height, 0)};
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* pt) {
  if (!pt) return FALSE;
  auto l = lock();
  if (!find(hwnd)) return FALSE;
  // Adds each level's client origin within its parent. A top-level window at (100, 50) with
  // caption and thick frame has its client at (104, 72); a bordered child at (10, 10) inside it
  // has its client at (115, 83).
  for (Window* w = find(hwnd); w; w = find(w->parent)) {
    POINT o = origin_in_parent(w->handle);
    pt->x += o.x;
    pt->y += o.y;
  }
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* pt) {
  if (!pt) return FALSE;
  POINT o{0, 0};
  // The client origin on screen is found by mapping (0, 0).
  if (!ClientToScreen(hwnd, &o)) return FALSE;
  pt->x -= o.x;
  pt->y -= o.y;
  return TRUE;
}

// A handle of 0 means the screen. The return packs dx in the low and dy in the high word, each cut
// to 16 bits.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  POINT a{0, 0}, b{0, 0};
  if (from) ClientToScreen(from, &a);
  if (to) ClientToScreen(to, &b);
  int dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; points && i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  // Never changes z-order or activation.
  return SetWindowPos(hwnd, 0, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  // For remote windows only SWP_SHOWWINDOW has an effect, as a request to come forward.
  if (hwnd & kRemoteHandleBit) {
    if (flags & SWP_SHOWWINDOW) return request_remote_restore(hwnd, false) ? TRUE : FALSE;
    return FALSE;
  }
  WINDOWPOS wp{};
  {
    auto l = lock();
    Window* w = find(hwnd);
    if (!w) return FALSE;
    // The WINDOWPOS starts from the current rectangle, with only the parts the flags allow
    // replaced; WM_WINDOWPOSCHANGING may rewrite it, so it is read again afterwards.
    wp = WINDOWPOS{hwnd, insertAfter, w->rect.left, w->rect.top, w->rect.right - w->rect.left,
                   w->rect.bottom - w->rect.top, flags};
    if (!(flags & SWP_NOMOVE)) {
      wp.x = x;
      wp.y = y;
    }
    if (!(flags & SWP_NOSIZE)) {
      wp.cx = std::max(cx, 0);
      wp.cy = std::max(cy, 0);
    }
  }
  send(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
  bool moved = false, sized = false, top_level = false;
  {
    auto l = lock();
    Window* w = find(hwnd);
    if (!w) return FALSE;
    top_level = w->parent == 0;
    // Clamped again because the procedure may have written a negative size.
    RECT r{wp.x, wp.y, wp.x + std::max(wp.cx, 0), wp.y + std::max(wp.cy, 0)};
    moved = r.left != w->rect.left || r.top != w->rect.top;
    sized = (r.right - r.left) != (w->rect.right - w->rect.left) || (r.bottom - r.top) != (w->rect.bottom - w->rect.top);
    w->rect = r;
    // Moving a minimised or maximised window leaves the rectangle a restore gives back unchanged.
    if (w->show == ShowState::Normal) w->normal_rect = r;
    if (!(flags & SWP_NOZORDER)) {
      auto& list = w->parent ? find(w->parent)->children : state().top_level;
      list.erase(std::remove(list.begin(), list.end(), hwnd), list.end());
      HWND after = wp.hwndInsertAfter;
      // HWND_BOTTOM goes last; the top markers or a handle not among the siblings go first; any
      // other sibling gets the window right behind it.
      if (after == HWND_BOTTOM) {
        list.push_back(hwnd);
      } else {
        auto it = std::find(list.begin(), list.end(), after);
        if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST || it == list.end())
          list.insert(list.begin(), hwnd);
        else
          list.insert(it + 1, hwnd);
      }
      backend().window_changed(hwnd, Change::ZOrder);
    }
    if (moved || sized) backend().window_changed(hwnd, Change::Geometry);
  }
  send(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
  // WM_MOVE and WM_SIZE go out only for what actually changed.
  announce_move_and_size(hwnd, moved, sized);
  if (sized && !(flags & SWP_NOREDRAW)) InvalidateRect(hwnd, nullptr, TRUE);
  if (flags & SWP_SHOWWINDOW) set_visible(hwnd, true);
  if (flags & SWP_HIDEWINDOW) set_visible(hwnd, false);
  // Hidden windows and children are never activated here.
  if (top_level && !(flags & SWP_NOACTIVATE) && IsWindowVisible(hwnd)) SetActiveWindow(hwnd);
  return TRUE;
}

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN: case SM_CXFULLSCREEN: return kScreenWidth;
    case SM_CYSCREEN: return kScreenHeight;
    // The screen height less one caption: 750.
    case SM_CYFULLSCREEN: return kScreenHeight - kCaption;
    case SM_CXVSCROLL: case SM_CYHSCROLL: case SM_CYVSCROLL: case SM_CXHSCROLL: return kScrollBar;
    case SM_CYVTHUMB: case SM_CXHTHUMB: return kScrollBar;
    case SM_CYCAPTION: return kCaption;
    case SM_CXBORDER: case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME: case SM_CYDLGFRAME: case SM_CXFRAME: case SM_CYFRAME: return kFrame;
    case SM_CXICON: case SM_CYICON: case SM_CXCURSOR: case SM_CYCURSOR: return 32;
    case SM_CYMENU: return kMenuBar;
    case SM_CXMIN: return 100;
    case SM_CYMIN: return kCaption + 2 * kFrame;
    case SM_CXSIZE: case SM_CYSIZE: return kCaption;
    case SM_CXMINTRACK: return 100;
    case SM_CYMINTRACK: return kCaption + 2 * kFrame;
    case SM_CXDOUBLECLK: case SM_CYDOUBLECLK: return 4;
    // Unknown indices answer 0.
    default: return 0;
  }
}

BOOL user_moves_window(HWND hwnd, int x, int y, int width, int height) {
  if (!IsWindow(hwnd) || is_remote_window(hwnd)) return FALSE;
  MINMAXINFO mmi;
  fill_min_max(hwnd, mmi);
  // The upper bound is never below the lower one, as std::clamp requires. A width of 50 with the
  // default limits becomes 100.
  width = std::clamp<int>(width, mmi.ptMinTrackSize.x, std::max(mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x));
  height = std::clamp<int>(height, mmi.ptMinTrackSize.y, std::max(mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y));
  // No SWP_NOACTIVATE, so the moved window also becomes active.
  return SetWindowPos(hwnd, 0, x, y, width, height, SWP_NOZORDER);
}

// ---- Invalid area ----

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  // A handle of 0 invalidates every top-level window whole; the rectangle is ignored. The list is
  // copied so the lock is not held across the calls.
  if (!hwnd) {
    std::vector<HWND> tops;
    {
      auto l = lock();
      tops = state().top_level;
    }
    for (HWND h : tops) InvalidateRect(h, nullptr, erase);
    return TRUE;
  }
  std::shared_ptr<ThreadQueue> q;
  {
    auto l = lock();
    Window* w = find(hwnd);
    if (!w) return FALSE;
    RECT client;
    GetClientRect(hwnd, &client);
    RECT r = rect ? *rect : client;
    r.left = std::max(r.left, client.left);
    r.top = std::max(r.top, client.top);
    r.right = std::min(r.right, client.right);
    r.bottom = std::min(r.bottom, client.bottom);
    if (r.right <= r.left || r.bottom <= r.top) {
      if (rect) return TRUE;  // outside the client area: nothing to paint
      r = client;             // an empty client area still gets its WM_PAINT
    }
    // The update area is one bounding box: {0, 0, 10, 10} then {20, 20, 30, 30} gives {0, 0, 30,
    // 30}.
    if (w->invalid) {
      w->update.left = std::min(w->update.left, r.left);
      w->update.top = std::min(w->update.top, r.top);
      w->update.right = std::max(w->update.right, r.right);
      w->update.bottom = std::max(w->update.bottom, r.bottom);
    } else {
      w->update = r;
    }
    w->invalid = true;
    if (erase) w->erase = true;
    q = w->queue;
    backend().window_changed(hwnd, Change::Invalidated);
  }
  // The owning thread's loop is woken after unlocking so it notices the pending paint.
  q->wake();
  return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  auto l = lock();
  Window* w = find(hwnd);
  if (!w) return FALSE;
  // Only a null rectangle or one covering the whole update box validates; a partial rectangle
  // leaves the area unchanged.
  if (!rect || (rect->left <= w->update.left && rect->top <= w->update.top && rect->right >= w->update.right &&
                rect->bottom >= w->update.bottom)) {
    w->invalid = false;
    w->erase = false;
    w->update = RECT{};
  }
  return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL) {
  auto l = lock();
  Window* w = find(hwnd);
  if (!w) return FALSE;
  // The erase argument is not used; a valid window reports an empty rectangle.
  if (rect) *rect = w->invalid ? w->update : RECT{};
  return w->invalid ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND hwnd) {
  bool needs;
  {
    auto l = lock();
    Window* w = find(hwnd);
    if (!w) return FALSE;
    // WM_PAINT goes out only for an invalid window that is visible up its whole parent chain and
    // not minimised.
    needs = w->invalid && IsWindowVisible(hwnd) && w->show != ShowState::Minimized;
  }
  if (needs) {
    MSG m{hwnd, WM_PAINT, 0, 0, GetTickCount(), {0, 0}};
    // Dispatched at once, not posted, so painting is done when UpdateWindow returns.
    DispatchMessage(&m);
  }
  return TRUE;
}

// ---- Cursors ----

HCURSOR LoadCursor(HINSTANCE hInstance, LPCSTR name) {
  (void)hInstance;  // modules carry no cursors of their own: only the stock ones exist
  // Only integer identifiers from 32512 to 32515 load; the identifier itself is the handle, and
  // anything else gives 0.
  if (!IS_INTRESOURCE(name)) return 0;
  auto id = static_cast<HCURSOR>(reinterpret_cast<uintptr_t>(name));
  return id >= 32512 && id <= 32515 ? id : 0;
}

HCURSOR SetCursor(HCURSOR cursor) {
  auto l = lock();
  HCURSOR old = state().cursor;
  state().cursor = cursor;
  // The backend gets the identifier for cursors in that range and 0 for any other handle.
  backend().cursor_changed(cursor, cursor >= 32512 && cursor <= 32515 ? static_cast<int>(cursor) : 0);
  return old;
}

HCURSOR GetCursor(void) {
  auto l = lock();
  return state().cursor;
}

int current_cursor_id() {
  // Same range as LoadCursor; other cursors report 0.
  HCURSOR c = GetCursor();
  return c >= 32512 && c <= 32515 ? static_cast<int>(c) : 0;
}

std::string window_text(HWND hwnd) {
  // A remote title comes from its registry entry; a dead local handle gives an empty string.
  if (hwnd & kRemoteHandleBit) return remote_window_text(hwnd);
  auto l = lock();
  Window* w = find(hwnd);
  return w ? w->text : std::string();
}

}  // namespace platform
