// The drawing layer's own state: GDI objects, device contexts and window canvases.
//
// One recursive mutex guards it. Lock order: the GDI lock may be taken before the window
// layer's lock (a window context asks the window for its client size), never the other way:
// the window layer calls into GDI only while it holds no lock of its own.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gdi/surface.h"
#include "platform/gdi.h"

namespace platform::gdi {

enum class Kind { Pen, Brush, Font, Bitmap, Icon };

struct Object {
  explicit Object(Kind k = Kind::Brush) : kind(k) {}
  Kind kind;
  bool stock = false;
  int pen_style = PS_SOLID;
  int pen_width = 1;
  COLORREF color = 0;  // pen or brush colour
  bool hollow = false;  // null pen or null brush
  LOGFONT font{};
  std::shared_ptr<Surface> pixels;  // bitmaps and icons
  int selected = 0;  // contexts holding it
};

struct DcAttributes {
  COLORREF text_color = RGB(0, 0, 0);
  COLORREF bk_color = RGB(255, 255, 255);
  int bk_mode = OPAQUE;
  HGDIOBJ pen = 0, brush = 0, font = 0, bitmap = 0;
  POINT position{0, 0};
};

enum class DcKind { Window, Memory, Screen };

struct DeviceContext {
  explicit DeviceContext(DcKind k = DcKind::Screen) : kind(k) {}
  DcKind kind;
  HWND hwnd = 0;  // window contexts
  DcAttributes now;
  std::vector<DcAttributes> saved;
};

struct Canvas {
  std::shared_ptr<Surface> pixels = std::make_shared<Surface>();
  std::vector<DrawCall> record;
};

struct State {
  std::recursive_mutex mutex;
  std::map<HGDIOBJ, Object> objects;
  std::map<HDC, DeviceContext> contexts;
  std::map<HWND, Canvas> canvases;
  HANDLE next_handle = 0x1000;
  HANDLE stock_base = 0;
};

State& state();
using Lock = std::unique_lock<std::recursive_mutex>;
inline Lock lock() { return Lock(state().mutex); }

Object* object(HGDIOBJ h);
DeviceContext* context(HDC h);
HGDIOBJ add_object(Object o);
// Colour of a brush handle, which may also be a system colour index + 1; false for a null
// brush or an unknown handle.
bool brush_colour(HBRUSH brush, COLORREF& out);
// The surface a context draws into (resized to the window's client area for window
// contexts), or null for the screen context.
Surface* target(DeviceContext& dc);
// Appends to the record of the window a context draws into.
void record(DeviceContext& dc, DrawCall call);

constexpr int kCharWidth = 6;
constexpr int kLineHeight = 8;

}  // namespace platform::gdi

namespace platform::win {
// Called by the window layer when a window is destroyed.
void gdi_forget_window(HWND hwnd);
}
