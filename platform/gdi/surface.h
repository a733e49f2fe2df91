// A pixel buffer (COLORREF per pixel, rows top first) with the raster operations the drawing
// calls need. Every operation clips to the buffer.
#pragma once

#include <vector>

#include "platform/types.h"

namespace platform::gdi {

struct Surface {
  int width = 0;
  int height = 0;
  std::vector<COLORREF> px;

  Surface() = default;
  Surface(int w, int h, COLORREF fill);
  // Keeps the top-left content that still fits.
  void resize(int w, int h, COLORREF fill);
  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  COLORREF get(int x, int y) const { return px[static_cast<size_t>(y) * width + x]; }
  void set(int x, int y, COLORREF c) {
    if (inside(x, y)) px[static_cast<size_t>(y) * width + x] = c;
  }
  void fill(RECT r, COLORREF c);
  void invert(RECT r);
  // A line without its end point, as the platform draws it, `thickness` pixels wide.
  void line(int x0, int y0, int x1, int y1, COLORREF c, int thickness);
  // Copies with a raster operation; transparent source pixels (icons) are skipped.
  void blit(int x, int y, int w, int h, const Surface* source, int sx, int sy, DWORD rop, COLORREF pattern);
};

}  // namespace platform::gdi
