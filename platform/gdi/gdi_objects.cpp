// GDI objects: pens, brushes, fonts, bitmaps and icons; the stock objects; system colours.
//
// Handles start at 0x1000 so that they never meet a system colour index + 1, which the
// platform accepts wherever a brush is expected. Stock objects live for the whole process
// and DeleteObject leaves them alone; an object selected into a context cannot be deleted.
#include <algorithm>
#include <array>
#include <cstring>

#include "gdi/gdi_state.h"
#include "platform/resources.h"

namespace platform::gdi {
namespace {

// Stock objects take indices 0 to 16 here. Their handles run consecutively from stock_base, and
// the system colour brushes follow straight after them.
constexpr int kStockCount = 17;
// The system colour brushes occupy the 21 handles after the stock objects. brush_colour also
// accepts index + 1 in place of a brush handle, so the colour handles span 1 to 21.
constexpr int kSysColourCount = 21;

// This table is indexed by system colour index. GetSysColor, brush_colour and make_stock all read
// it, so the order of entries fixes which colour each index gives.
const std::array<COLORREF, kSysColourCount> kSysColours = {
    RGB(192, 192, 192),  // COLOR_SCROLLBAR
    RGB(128, 128, 64),   // COLOR_BACKGROUND
    RGB(0, 0, 128),      // COLOR_ACTIVECAPTION
    RGB(255, 255, 255),  // COLOR_INACTIVECAPTION
    RGB(255, 255, 255),  // COLOR_MENU
    RGB(255, 255, 255),  // COLOR_WINDOW
    RGB(0, 0, 0),        // COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // COLOR_MENUTEXT
    RGB(0, 0, 0),        // COLOR_WINDOWTEXT
    RGB(255, 255, 255),  // COLOR_CAPTIONTEXT
    RGB(192, 192, 192),  // COLOR_ACTIVEBORDER
    RGB(192, 192, 192),  // COLOR_INACTIVEBORDER
    RGB(255, 255, 232),  // COLOR_APPWORKSPACE
    RGB(0, 0, 128),      // COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    RGB(192, 192, 192),  // COLOR_BTNFACE
    RGB(128, 128, 128),  // COLOR_BTNSHADOW
    RGB(128, 128, 128),  // COLOR_GRAYTEXT
    RGB(0, 0, 0),        // COLOR_BTNTEXT
    RGB(0, 0, 0),        // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
};

// The face name is copied into a zeroed LOGFONT with at most LF_FACESIZE - 1 characters, so the
// last byte stays the terminator. Height and width are the fixed cell that text_measure falls back
// to.
Object stock_font(const char* face, BYTE pitch) {
  Object o{Kind::Font};
  o.font.lfHeight = kLineHeight;
  o.font.lfWidth = kCharWidth;
  o.font.lfWeight = 400;
  o.font.lfPitchAndFamily = pitch;
  std::strncpy(o.font.lfFaceName, face, LF_FACESIZE - 1);
  return o;
}

// Objects are placed at consecutive handles from next_handle: 17 stock objects, then 21 colour
// brushes. With next_handle at 0x1000, GetStockObject(4) is 0x1004 and GetSysColorBrush(5) is
// 0x1000 + 17 + 5 = 0x1016.
void make_stock(State& s) {
  s.stock_base = s.next_handle;
  auto brush = [](COLORREF c, bool hollow) {
    Object o{Kind::Brush};
    o.color = c;
    o.hollow = hollow;
    return o;
  };
  auto pen = [](COLORREF c, bool hollow) {
    Object o{Kind::Pen};
    o.color = c;
    o.hollow = hollow;
    // A hollow pen gets PS_NULL so that its style agrees with its hollow flag.
    o.pen_style = hollow ? PS_NULL : PS_SOLID;
    return o;
  };
  // The position in this list is the index GetStockObject adds to stock_base, so reordering
  // entries changes what every stock index returns.
  std::array<Object, kStockCount> stock{
      brush(RGB(255, 255, 255), false), brush(RGB(192, 192, 192), false), brush(RGB(128, 128, 128), false),
      brush(RGB(64, 64, 64), false),    brush(RGB(0, 0, 0), false),       brush(0, true),
      pen(RGB(255, 255, 255), false),   pen(RGB(0, 0, 0), false),         pen(0, true),
      Object{Kind::Bitmap},  // 9: the 1 x 1 bitmap of a new memory context
      stock_font("Terminal", 1),       stock_font("Courier", 1),          stock_font("MS Sans Serif", 2),
      stock_font("System", 2),          stock_font("System", 2),           Object{Kind::Brush},  // 15: palette slot
      stock_font("Fixedsys", 1)};
  // Slot 9 is the only stock object with pixels. GetObject reports it as a 1 x 1, 32-bit bitmap.
  stock[9].pixels = std::make_shared<Surface>(1, 1, RGB(0, 0, 0));
  for (int i = 0; i < kStockCount; ++i) {
    // The stock flag makes DeleteObject report success without erasing the object.
    stock[i].stock = true;
    s.objects[s.stock_base + i] = stock[i];
  }
  // next_handle is advanced past the stock block before the colour brushes are added, so they land
  // at stock_base + kStockCount + index, which GetSysColorBrush computes.
  s.next_handle += kStockCount;
  for (int i = 0; i < kSysColourCount; ++i) {
    Object o = brush(kSysColours[i], false);
    o.stock = true;
    s.objects[s.next_handle++] = o;
  }
}

}  // namespace

// The lambda runs once, during the first call from any thread. The stock objects therefore claim
// the first handles before add_object can hand out any other.
State& state() {
  static State* s = [] {
    auto* st = new State;  // never destroyed: handles may be used by static destructors
    make_stock(*st);
    return st;
  }();
  return *s;
}

// The lookup takes no lock itself; the callers in this file hold lock(). The returned pointer
// stays valid until that handle is erased from the map.
Object* object(HGDIOBJ h) {
  auto& objects = state().objects;
  auto it = objects.find(h);
  return it == objects.end() ? nullptr : &it->second;
}

// Handles only increase and are never reused, so a deleted handle later finds nothing. The caller
// must hold the lock.
HGDIOBJ add_object(Object o) {
  State& s = state();
  HGDIOBJ h = s.next_handle++;
  s.objects.emplace(h, std::move(o));
  return h;
}

// Handles 1 to 21 map to system colours. For example, handle 6 reads kSysColours[5], the
// COLOR_WINDOW white. Any other value is looked up as a real object.
bool brush_colour(HBRUSH brush, COLORREF& out) {
  if (brush >= 1 && brush <= kSysColourCount) {
    out = kSysColours[brush - 1];
    return true;
  }
  Object* o = object(brush);
  // A hollow brush, such as stock index 5 or a null brush, yields false, and so does a handle that
  // is not a brush.
  if (!o || o->kind != Kind::Brush || o->hollow) return false;
  out = o->color;
  return true;
}

}  // namespace platform::gdi

namespace platform {
using namespace gdi;

HPEN CreatePen(int style, int width, COLORREF color) {
  auto l = lock();
  Object o{Kind::Pen};
  o.pen_style = style;
  // A width of zero or less still gives a one-pixel pen.
  o.pen_width = std::max(width, 1);
  // The top byte is cleared so that the colour keeps to the 24-bit 0x00BBGGRR form that Surface
  // works with.
  o.color = color & 0x00FFFFFF;
  o.hollow = style == PS_NULL;
  return add_object(o);
}

HBRUSH CreateSolidBrush(COLORREF color) {
  auto l = lock();
  Object o{Kind::Brush};
  o.color = color & 0x00FFFFFF;
  return add_object(o);
}

HFONT CreateFontIndirect(const LOGFONT* lf) {
  if (!lf) return 0;
  auto l = lock();
  Object o{Kind::Font};
  o.font = *lf;
  // The face name is cut to the field, so a caller's name that fills every byte is still
  // terminated.
  o.font.lfFaceName[LF_FACESIZE - 1] = '\0';
  return add_object(o);
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                 DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                 DWORD pitchAndFamily, LPCSTR face) {
  // The struct is zeroed so that the face name stays empty when face is null.
  LOGFONT lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = static_cast<BYTE>(italic);
  lf.lfUnderline = static_cast<BYTE>(underline);
  lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
  lf.lfCharSet = static_cast<BYTE>(charSet);
  lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
  lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
  lf.lfQuality = static_cast<BYTE>(quality);
  lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  if (face) std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirect(&lf);
}

HBITMAP create_bitmap_from_pixels(int width, int height, const std::vector<COLORREF>& pixels) {
  // The pixel count must equal width * height, which is computed in size_t. For example, a 3 x 2
  // bitmap needs exactly 6 pixels; any other count returns 0.
  if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * height) return 0;
  auto l = lock();
  Object o{Kind::Bitmap};
  o.pixels = std::make_shared<Surface>(width, height, 0);
  o.pixels->px = pixels;
  return add_object(o);
}

HICON create_icon_from_pixels(int width, int height, const std::vector<COLORREF>& pixels) {
  HBITMAP b = create_bitmap_from_pixels(width, height, pixels);
  if (!b) return 0;
  auto l = lock();
  // The icon is built as a bitmap and only its kind is changed. GetObject and DeleteObject treat
  // it like a bitmap.
  object(b)->kind = Kind::Icon;
  return b;
}

HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
  // Each side is limited to 1 to 16384 pixels; outside that range the call returns 0.
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return 0;
  return create_bitmap_from_pixels(width, height, std::vector<COLORREF>(static_cast<size_t>(width) * height, 0));
}

// The planes argument is ignored. Bits are copied only at 32 bits per pixel, one COLORREF per
// pixel, top row first. Otherwise the bitmap starts black.
HBITMAP CreateBitmap(int width, int height, UINT, UINT bitsPerPixel, const void* bits) {
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return 0;
  std::vector<COLORREF> px(static_cast<size_t>(width) * height, 0);
  if (bits && bitsPerPixel == 32) std::memcpy(px.data(), bits, px.size() * sizeof(COLORREF));
  return create_bitmap_from_pixels(width, height, px);
}

HGDIOBJ GetStockObject(int index) {
  auto l = lock();
  // Slots 9 and 15 are never handed out; asking for them returns 0, as does an out-of-range index.
  if (index < 0 || index >= kStockCount || index == 9 || index == 15) return 0;
  return state().stock_base + static_cast<HANDLE>(index);
}

HBRUSH GetSysColorBrush(int index) {
  auto l = lock();
  if (index < 0 || index >= kSysColourCount) return 0;
  return state().stock_base + kStockCount + static_cast<HANDLE>(index);
}

// No lock is taken, since only the constant table is read. An out-of-range index gives 0.
DWORD GetSysColor(int index) { return index >= 0 && index < kSysColourCount ? kSysColours[index] : 0; }

// An unknown handle gives FALSE and a stock object gives TRUE untouched. An object still selected
// into a context gives FALSE. Only an object in none of these cases is erased.
BOOL DeleteObject(HGDIOBJ h) {
  auto l = lock();
  Object* o = object(h);
  if (!o) return FALSE;
  if (o->stock) return TRUE;
  if (o->selected > 0) return FALSE;
  state().objects.erase(h);
  return TRUE;
}

BOOL DestroyIcon(HICON icon) { return DeleteObject(icon); }

// Bitmaps and icons fill a BITMAP, and fonts fill a LOGFONT. Pens, brushes and unknown handles
// return 0. A null out returns the size needed, and a smaller size copies only that many bytes.
int GetObject(HGDIOBJ h, int size, void* out) {
  auto l = lock();
  Object* o = object(h);
  if (!o) return 0;
  if ((o->kind == Kind::Bitmap || o->kind == Kind::Icon) && o->pixels) {
    BITMAP bm{};
    bm.bmWidth = o->pixels->width;
    bm.bmHeight = o->pixels->height;
    // Each pixel is one 4-byte COLORREF, so a width of 10 gives 40 bytes per row.
    bm.bmWidthBytes = bm.bmWidth * 4;
    bm.bmPlanes = 1;
    bm.bmBitsPixel = 32;
    if (!out) return sizeof bm;
    int n = std::min<int>(size, sizeof bm);
    std::memcpy(out, &bm, static_cast<size_t>(std::max(n, 0)));
    return n;
  }
  if (o->kind == Kind::Font) {
    if (!out) return sizeof(LOGFONT);
    int n = std::min<int>(size, sizeof(LOGFONT));
    std::memcpy(out, &o->font, static_cast<size_t>(std::max(n, 0)));
    return n;
  }
  return 0;
}

}  // namespace platform
