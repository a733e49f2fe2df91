// Raster operations on pixel buffers. Colours are 0x00BBGGRR; the raster operations of
// BitBlt combine source and destination bit by bit on those 24 bits.
#include "gdi/surface.h"

#include <algorithm>
#include <cstdlib>

#include "platform/gdi.h"
#include "platform/resources.h"

namespace platform::gdi {

// Negative sizes become 0, which leaves an empty buffer.
Surface::Surface(int w, int h, COLORREF fill) : width(std::max(w, 0)), height(std::max(h, 0)) {
  px.assign(static_cast<size_t>(width) * height, fill);
}

// If the size is the same, the call returns early and keeps all pixels. Otherwise the overlap is
// copied into a new buffer. For example, going from 4 x 3 to 2 x 5 keeps the top-left 2 x 3, and
// rows 3 and 4 get the fill colour.
void Surface::resize(int w, int h, COLORREF fill) {
  w = std::max(w, 0);
  h = std::max(h, 0);
  if (w == width && h == height) return;
  Surface bigger(w, h, fill);
  for (int y = 0; y < std::min(h, height); ++y)
    for (int x = 0; x < std::min(w, width); ++x) bigger.px[static_cast<size_t>(y) * w + x] = get(x, y);
  *this = std::move(bigger);
}

// Right and bottom edges are exclusive. A rectangle lying wholly outside the buffer gives a length
// of max(rr - l, 0), which is 0.
void Surface::fill(RECT r, COLORREF c) {
  int l = std::max<int>(r.left, 0), t = std::max<int>(r.top, 0);
  int rr = std::min<int>(r.right, width), b = std::min<int>(r.bottom, height);
  for (int y = t; y < b; ++y) std::fill_n(px.begin() + static_cast<ptrdiff_t>(y) * width + l, std::max(rr - l, 0), c);
}

// XOR on the 24 colour bits means inverting the same rectangle twice restores it.
void Surface::invert(RECT r) {
  int l = std::max<int>(r.left, 0), t = std::max<int>(r.top, 0);
  int rr = std::min<int>(r.right, width), b = std::min<int>(r.bottom, height);
  for (int y = t; y < b; ++y)
    for (int x = l; x < rr; ++x) px[static_cast<size_t>(y) * width + x] ^= 0x00FFFFFF;
}

// This is Bresenham stepping. The loop stops before plotting (x1, y1), so a line whose ends
// coincide draws nothing.
void Surface::line(int x0, int y0, int x1, int y1, COLORREF c, int thickness) {
  int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  // The square is centred on the point. With thickness 3, half is 1 and the square covers x0 - 1
  // to x0 + 1. With thickness 4 it covers x0 - 1 to x0 + 2.
  int half = (std::max(thickness, 1) - 1) / 2;
  int size = std::max(thickness, 1);
  while (!(x0 == x1 && y0 == y1)) {
    if (size == 1)
      set(x0, y0, c);
    else
      fill(RECT{x0 - half, y0 - half, x0 - half + size, y0 - half + size}, c);
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

// Each pixel is skipped if it falls outside this surface or outside the source. With a null
// source, s is 0, so PATCOPY, DSTINVERT, BLACKNESS and WHITENESS still work.
void Surface::blit(int x, int y, int w, int h, const Surface* source, int sx, int sy, DWORD rop, COLORREF pattern) {
  for (int row = 0; row < h; ++row) {
    for (int col = 0; col < w; ++col) {
      int dx = x + col, dy = y + row;
      if (!inside(dx, dy)) continue;
      COLORREF s = 0;
      if (source) {
        if (!source->inside(sx + col, sy + row)) continue;
        s = source->get(sx + col, sy + row);
        // Transparent source pixels are skipped whatever the raster operation, including ones that
        // ignore the source.
        if (s == kTransparentPixel) continue;
      }
      COLORREF d = get(dx, dy);
      COLORREF out;
      switch (rop) {
        case SRCCOPY: out = s; break;
        case SRCPAINT: out = s | d; break;
        case SRCAND: out = s & d; break;
        case SRCINVERT: out = s ^ d; break;
        case SRCERASE: out = s & ~d; break;
        case NOTSRCCOPY: out = ~s; break;
        case DSTINVERT: out = ~d; break;
        case PATCOPY: out = pattern; break;
        case BLACKNESS: out = 0; break;
        case WHITENESS: out = 0x00FFFFFF; break;
        // Unlisted raster operations behave as SRCCOPY. The mask below clears the top byte that ~
        // sets.
        default: out = s; break;
      }
      set(dx, dy, out & 0x00FFFFFF);
    }
  }
}

}  // namespace platform::gdi
