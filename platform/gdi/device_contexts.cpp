// Device contexts: window contexts (GetDC, BeginPaint) drawing into the window's canvas and
// record, memory contexts drawing into their selected bitmap, the screen context drawing
// nowhere; the attributes of a context and SaveDC/RestoreDC.
#include <algorithm>

#include "gdi/gdi_state.h"
#include "platform/resources.h"
#include "window/backend.h"
#include "window/window_state.h"

namespace platform::gdi {
namespace {

DcAttributes default_attributes() {
  DcAttributes a;
  a.pen = GetStockObject(BLACK_PEN);
  a.brush = GetStockObject(WHITE_BRUSH);
  a.font = GetStockObject(SYSTEM_FONT);
  return a;
}

// Counts in the object's `selected` field how many context slots, current or saved, hold it. A
// handle that is not a known object is ignored.
void hold(HGDIOBJ h, int delta) {
  if (Object* o = object(h)) o->selected += delta;
}

void hold_all(const DcAttributes& a, int delta) {
  hold(a.pen, delta);
  hold(a.brush, delta);
  hold(a.font, delta);
  hold(a.bitmap, delta);
}

// Handles come from a running counter in the shared state. The new context's current objects are
// counted as held, which remove_context undoes. Callers hold the GDI lock.
HDC add_context(DeviceContext dc) {
  State& s = state();
  HDC h = s.next_handle++;
  hold_all(dc.now, +1);
  s.contexts.emplace(h, std::move(dc));
  return h;
}

// Releases the holds of the current attributes and of every saved set, because SaveDC took a
// separate hold for each set it pushed.
void remove_context(HDC h) {
  State& s = state();
  auto it = s.contexts.find(h);
  if (it == s.contexts.end()) return;
  hold_all(it->second.now, -1);
  for (auto& saved : it->second.saved) hold_all(saved, -1);
  s.contexts.erase(it);
}

}  // namespace

DeviceContext* context(HDC h) {
  auto& contexts = state().contexts;
  auto it = contexts.find(h);
  return it == contexts.end() ? nullptr : &it->second;
}

// A memory context draws into its selected bitmap's pixels, or into nothing when that bitmap has
// none. A window context uses the window's canvas: operator[] creates it on first use, and it is
// resized to the current client size with the window colour passed. A screen context has no
// surface.
Surface* target(DeviceContext& dc) {
  switch (dc.kind) {
    case DcKind::Memory: {
      Object* b = object(dc.now.bitmap);
      return b && b->pixels ? b->pixels.get() : nullptr;
    }
    case DcKind::Window: {
      RECT client;
      if (!GetClientRect(dc.hwnd, &client)) return nullptr;
      Canvas& c = state().canvases[dc.hwnd];
      c.pixels->resize(client.right, client.bottom, GetSysColor(COLOR_WINDOW));
      return c.pixels.get();
    }
    case DcKind::Screen:
      return nullptr;
  }
  return nullptr;
}

// Only window contexts of windows that still exist keep a drawing record, so screen and memory
// drawing leaves no trace here.
void record(DeviceContext& dc, DrawCall call) {
  if (dc.kind != DcKind::Window || !IsWindow(dc.hwnd)) return;
  state().canvases[dc.hwnd].record.push_back(std::move(call));
}

}  // namespace platform::gdi

namespace platform::win {

// Drops the window's canvas, and its drawing record with it.
void gdi_forget_window(HWND hwnd) {
  auto l = gdi::lock();
  gdi::state().canvases.erase(hwnd);
}

// Returns 1 only when the class has a background brush and a context was given. The whole client
// area is then filled.
LRESULT erase_background(HWND hwnd, HDC hdc) {
  HBRUSH brush = static_cast<HBRUSH>(GetClassLong(hwnd, GCL_HBRBACKGROUND));
  if (!brush || !hdc) return 0;
  RECT client;
  GetClientRect(hwnd, &client);
  FillRect(hdc, &client, brush);
  return 1;
}

LRESULT default_control_colour(HDC hdc, UINT) {
  SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(hdc, GetSysColor(COLOR_WINDOW));
  return static_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
}

}  // namespace platform::win

namespace platform {
using namespace gdi;

HDC GetDC(HWND hwnd) {
  // A destroyed or remote window gets no context (0), and a null window gets a screen context.
  if (hwnd && (!IsWindow(hwnd) || is_remote_window(hwnd))) return 0;
  auto l = lock();
  DeviceContext dc{hwnd ? DcKind::Window : DcKind::Screen};
  dc.hwnd = hwnd;
  dc.now = default_attributes();
  return add_context(std::move(dc));
}

HDC GetWindowDC(HWND hwnd) { return GetDC(hwnd); }

int ReleaseDC(HWND, HDC hdc) {
  HWND painted = 0;
  {
    auto l = lock();
    DeviceContext* dc = context(hdc);
    // Memory contexts are not released here; they go through DeleteDC, so 0 is returned for them.
    if (!dc || dc->kind == DcKind::Memory) return 0;
    painted = dc->hwnd;
    remove_context(hdc);
  }
  // The backend is told of the painting only after the GDI lock has been dropped, and then under
  // the window lock.
  if (painted && IsWindow(painted)) {
    auto wl = win::lock();
    win::backend().window_changed(painted, win::Change::Painted);
  }
  return 1;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  if (!ps) return 0;
  *ps = PAINTSTRUCT{};
  RECT update{};
  bool erase = false;
  {
    auto wl = win::lock();
    win::Window* w = win::find(hwnd);
    if (!w) return 0;
    // rcPaint stays empty unless the window was marked invalid. The update rectangle and the erase
    // flag are copied under the window lock before the context is made.
    if (w->invalid) update = w->update;
    erase = w->erase;
  }
  HDC hdc = GetDC(hwnd);
  win::mark_painted(hwnd);
  ps->hdc = hdc;
  ps->rcPaint = update;
  ps->fErase = TRUE;
  // fErase ends FALSE only when an erase was pending and the WM_ERASEBKGND handler returned
  // nonzero. Otherwise it stays TRUE, telling the painter that the background is not yet erased.
  if (erase) ps->fErase = SendMessage(hwnd, WM_ERASEBKGND, static_cast<WPARAM>(hdc), 0) ? FALSE : TRUE;
  return hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  if (!ps) return FALSE;
  ReleaseDC(hwnd, ps->hdc);
  return TRUE;
}

HDC CreateCompatibleDC(HDC) {
  auto l = lock();
  DeviceContext dc{DcKind::Memory};
  dc.now = default_attributes();
  dc.now.bitmap = state().stock_base + 9;  // the 1 x 1 bitmap every new memory context holds
  return add_context(std::move(dc));
}

BOOL DeleteDC(HDC hdc) {
  auto l = lock();
  if (!context(hdc)) return FALSE;
  remove_context(hdc);
  return TRUE;
}

int SaveDC(HDC hdc) {
  auto l = lock();
  DeviceContext* dc = context(hdc);
  if (!dc) return 0;
  // The pushed copy holds its objects again, so an object kept in a saved set stays counted after
  // SelectObject replaces it. The result is the new depth, 1 for the first save.
  dc->saved.push_back(dc->now);
  hold_all(dc->now, +1);
  return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int saved) {
  auto l = lock();
  DeviceContext* dc = context(hdc);
  if (!dc) return FALSE;
  int depth = static_cast<int>(dc->saved.size());
  // With 3 saved sets, -1 gives 3, -3 gives 1, and 0, 4 or -4 fail.
  int index = saved < 0 ? depth + saved + 1 : saved;  // -1: the last one saved
  if (index < 1 || index > depth) return FALSE;
  // The current set's holds are released, the restored set's holds pass to the current set, and
  // the sets saved after it are released. For example, at depth 3, restoring 2 copies saved[1],
  // releases saved[2] and leaves depth 1.
  hold_all(dc->now, -1);
  dc->now = dc->saved[index - 1];
  for (int i = index; i < depth; ++i) hold_all(dc->saved[i], -1);
  dc->saved.resize(index - 1);
  return TRUE;
}

// Fixed answers that do not depend on the context; any other index gives 0.
int GetDeviceCaps(HDC, int index) {
  switch (index) {
    case HORZRES: return GetSystemMetrics(SM_CXSCREEN);
    case VERTRES: return GetSystemMetrics(SM_CYSCREEN);
    case BITSPIXEL: return 24;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    default: return 0;
  }
}

// Bitmaps go only into memory contexts, and icons are never selected. On success the old object's
// hold is released and the new one's taken; reselecting the same object leaves its count
// unchanged. The result is the previous handle, or 0 on failure.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
  auto l = lock();
  DeviceContext* dc = context(hdc);
  Object* o = object(h);
  if (!dc || !o) return 0;
  HGDIOBJ* slot = nullptr;
  switch (o->kind) {
    case Kind::Pen: slot = &dc->now.pen; break;
    case Kind::Brush: slot = &dc->now.brush; break;
    case Kind::Font: slot = &dc->now.font; break;
    case Kind::Bitmap:
      if (dc->kind != DcKind::Memory) return 0;
      slot = &dc->now.bitmap;
      break;
    case Kind::Icon: return 0;
  }
  HGDIOBJ old = *slot;
  hold(old, -1);
  *slot = h;
  hold(h, +1);
  return old;
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
  auto l = lock();
  DeviceContext* dc = context(hdc);
  if (!dc) return CLR_INVALID;
  // Only the low 24 bits of the colour are kept, and the previous colour is returned.
  return std::exchange(dc->now.text_color, color & 0x00FFFFFF);
}

COLORREF GetTextColor(HDC hdc) {
  auto l = lock();
  DeviceContext* dc = context(hdc);
  return dc ? dc->now.text_color : CLR_INVALID;
}

COLORREF SetBkColor(HDC hdc, COLORREF color) {
  auto l = lock();
  DeviceContext* dc = context(hdc);
  if (!dc) return CLR_INVALID;
  return std::exchange(dc->now.bk_color, color & 0x00FFFFFF);
}

COLORREF GetBkColor(HDC hdc) {
  auto l = lock();
  DeviceContext* dc = context(hdc);
  return dc ? dc->now.bk_color : CLR_INVALID;
}

int SetBkMode(HDC hdc, int mode) {
  auto l = lock();
  DeviceContext* dc = context(hdc);
  // Any mode other than TRANSPARENT or OPAQUE is rejected with 0 and leaves the current mode
  // unchanged.
  if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  return std::exchange(dc->now.bk_mode, mode);
}

int GetBkMode(HDC hdc) {
  auto l = lock();
  DeviceContext* dc = context(hdc);
  return dc ? dc->now.bk_mode : 0;
}

std::vector<DrawCall> drawing_record(HWND hwnd) {
  auto l = lock();
  auto it = state().canvases.find(hwnd);
  // A copy is returned, so the caller can read it after the lock is released.
  return it == state().canvases.end() ? std::vector<DrawCall>{} : it->second.record;
}

void clear_drawing_record(HWND hwnd) {
  auto l = lock();
  auto it = state().canvases.find(hwnd);
  if (it != state().canvases.end()) it->second.record.clear();
}

// Takes the lock through drawing_record, and keeps only the text calls in the order they were
// drawn.
std::vector<std::string> drawn_texts(HWND hwnd) {
  std::vector<std::string> out;
  for (auto& c : drawing_record(hwnd))
    if (c.op == DrawCall::Op::Text) out.push_back(c.text);
  return out;
}

}  // namespace platform
