// Drawing calls: text, shapes, icons, blits and pixels, into the context's pixel buffer and,
// for window contexts, the window's drawing record. Text is measured by text_measure.h: the
// fixed cell of gdi.h unless a backend installed the metrics of the fonts it draws with.
#include <algorithm>
#include <cstring>

#include "gdi/gdi_state.h"
#include "gdi/text_measure.h"

namespace platform::gdi {
namespace {

// A context's pen, resolved once per call. `visible` is false for a missing or hollow pen, and
// nothing is then drawn with it.
struct Pen {
  bool visible;
  COLORREF color;
  int width;
};

Pen pen_of(const DeviceContext& dc) {
  Object* o = object(dc.now.pen);
  if (!o || o->hollow) return Pen{false, 0, 0};
  return Pen{true, o->color, o->pen_width};
}

// False when brush_colour gives no colour for the selected brush, and callers then fill nothing.
bool brush_of(const DeviceContext& dc, COLORREF& out) { return brush_colour(dc.now.brush, out); }

// The box is as wide as text_width and as tall as the font's line height. The background is filled
// into the surface only in OPAQUE mode, and the string itself reaches only the record.
void draw_text_line(DeviceContext& dc, int x, int y, std::string_view text) {
  const HGDIOBJ font = dc.now.font;
  RECT box{x, y, x + text_width(font, text), y + line_metrics(font).height};
  bool opaque = dc.now.bk_mode == OPAQUE;
  if (opaque)
    if (Surface* s = target(dc)) s->fill(box, dc.now.bk_color);
  record(dc, DrawCall{DrawCall::Op::Text, box, std::string(text), dc.now.text_color, dc.now.bk_color, opaque,
                      dc.now.font});
}

// "&x" marks a mnemonic and is drawn as x; "&&" is a plain "&".
std::string strip_prefixes(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // "&F" is drawn as F and "a&&b" as a&b. A lone "&" at the end is dropped.
    if (s[i] == '&' && i + 1 < s.size()) ++i;
    else if (s[i] == '&') continue;
    out += s[i];
  }
  return out;
}

std::string expand_tabs(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '\t') {
      // Tab stops fall every 8 characters of the expanded line, and a tab always adds at least one
      // blank: "ab\tc" becomes "ab", 6 blanks, then "c".
      do out += ' ';
      while (out.size() % 8 != 0);
    } else {
      out += c;
    }
  }
  return out;
}

std::vector<std::string> split_lines(std::string_view s) {
  // Starts with one empty line, so empty text still gives one line. CR LF counts as a single
  // break, and a trailing break adds an empty last line.
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' || s[i] == '\n') {
      if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
      lines.emplace_back();
    } else {
      lines.back() += s[i];
    }
  }
  return lines;
}

// Breaks a line at blanks so that each piece fits `width` pixels where a word allows.
void wrap(HGDIOBJ font, const std::string& line, int width, std::vector<std::string>& out) {
  auto fits = [&](size_t start, size_t end) {
    return text_width(font, std::string_view(line).substr(start, end - start)) <= width;
  };
  // A zero or negative width turns wrapping off, and so does a line that fits whole.
  if (width <= 0 || fits(0, line.size())) {
    out.push_back(line);
    return;
  }
  size_t start = 0;
  while (start < line.size()) {
    if (fits(start, line.size())) {
      out.push_back(line.substr(start));
      return;
    }
    size_t chars = 0;  // the most characters from start that fit
    // Sums single-character widths; chars ends as the count that fits, so the character at start +
    // chars is the first that overflows.
    for (int used = 0; start + chars < line.size(); ++chars) {
      used += text_width(font, std::string_view(line).substr(start + chars, 1));
      if (used > width) break;
    }
    // The last blank at or before the overflowing character is the cut. For "hello world" where 8
    // characters fit, chars is 8, the cut is 5, the piece is "hello" and the next start is 6.
    size_t cut = line.rfind(' ', start + chars);
    if (cut == std::string::npos || cut < start) {
      cut = line.find(' ', start + chars);  // a word longer than the width stays whole
      if (cut == std::string::npos) {
        out.push_back(line.substr(start));
        return;
      }
    }
    out.push_back(line.substr(start, cut - start));
    start = cut + 1;
    while (start < line.size() && line[start] == ' ') ++start;
  }
}

}  // namespace
}  // namespace platform::gdi

namespace platform {
using namespace gdi;

BOOL TextOut(HDC hdc, int x, int y, LPCSTR text, int count) {
  // The count must be given and non-negative; the text is never measured with strlen.
  if (!text || count < 0) return FALSE;
  auto l = lock();
  DeviceContext* dc = context(hdc);
  if (!dc) return FALSE;
  draw_text_line(*dc, x, y, std::string_view(text, static_cast<size_t>(count)));
  return TRUE;
}

BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count, const int*) {
  auto l = lock();
  DeviceContext* dc = context(hdc);
  if (!dc) return FALSE;
  // The ETO_OPAQUE fill is drawn and recorded before the text, which fills its own box again only
  // in OPAQUE mode.
  if ((options & ETO_OPAQUE) && rect) {
    if (Surface* s = target(*dc)) s->fill(*rect, dc->now.bk_color);
    record(*dc, DrawCall{DrawCall::Op::FillRect, *rect, {}, dc->now.bk_color, dc->now.bk_color, true, 0});
  }
  if (text && count > 0) draw_text_line(*dc, x, y, std::string_view(text, count));
  return TRUE;
}

int DrawText(HDC hdc, LPCSTR text, int count, RECT* rect, UINT format) {
  if (!text || !rect) return 0;
  // A negative count means the text ends at its first NUL.
  size_t n = count < 0 ? std::strlen(text) : static_cast<size_t>(count);
  std::string s(text, n);
  if (!(format & DT_NOPREFIX)) s = strip_prefixes(s);
  std::vector<std::string> raw;
  // In single-line mode, CR and LF are dropped rather than breaking the line.
  if (format & DT_SINGLELINE) {
    std::string one;
    for (char c : s)
      if (c != '\r' && c != '\n') one += c;
    raw.push_back(one);
  } else {
    raw = split_lines(s);
  }
  auto l = lock();
  DeviceContext* dc = context(hdc);
  // With an unknown context, font 0 is measured, so DT_CALCRECT still answers. Drawing then stops
  // at the !dc check below and returns 0.
  const HGDIOBJ font = dc ? dc->now.font : 0;
  const int line_height = line_metrics(font).height;
  int width = rect->right - rect->left;
  std::vector<std::string> lines;
  for (auto& line : raw) {
    std::string piece = (format & DT_EXPANDTABS) ? expand_tabs(line) : line;
    if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE))
      wrap(font, piece, width, lines);
    else
      lines.push_back(piece);
  }
  int height = static_cast<int>(lines.size()) * line_height;
  int widest = 0;
  for (auto& line : lines) widest = std::max(widest, text_width(font, line));
  if (format & DT_CALCRECT) {
    rect->bottom = rect->top + height;
    // With DT_WORDBREAK the right edge never narrows below the given width; otherwise it moves to
    // the widest line.
    rect->right = rect->left + ((format & DT_WORDBREAK) ? std::max(width, widest) : widest);
    return height;
  }
  if (!dc) return 0;
  int y = rect->top;
  if (format & DT_SINGLELINE) {
    // Vertical placement applies only to single-line text, with integer division. A rect 20 high
    // with a line height of 16 gives y = top + 2.
    if (format & DT_VCENTER) y = rect->top + (rect->bottom - rect->top - line_height) / 2;
    else if (format & DT_BOTTOM) y = rect->bottom - line_height;
  }
  for (auto& line : lines) {
    int w = text_width(font, line);
    int x = rect->left;
    if (format & DT_CENTER) x = rect->left + (width - w) / 2;
    else if (format & DT_RIGHT) x = rect->right - w;
    draw_text_line(*dc, x, y, line);
    y += line_height;
  }
  return height;
}

BOOL GetTextExtentPoint(HDC hdc, LPCSTR text, int count, SIZE* size) {
  if (!size) return FALSE;
  auto l = lock();
  DeviceContext* dc = context(hdc);
  if (!dc) return FALSE;
  const HGDIOBJ font = dc->now.font;
  // Null or empty text still reports the full line height, with width 0.
  size->cx = text && count > 0 ? text_width(font, std::string_view(text, static_cast<size_t>(count))) : 0;
  size->cy = line_metrics(font).height;
  return TRUE;
}

DWORD GetTextExtent(HDC hdc, LPCSTR text, int count) {
  SIZE s{};
  if (!GetTextExtentPoint(hdc, text, count, &s)) return 0;
  // Width in the low word, height in the high word. Failure gives 0.
  return static_cast<DWORD>(MAKELONG(s.cx, s.cy));
}

BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* tm) {
  if (!tm) return FALSE;
  auto l = lock();
  DeviceContext* dc = context(hdc);
  if (!dc) return FALSE;
  *tm = TEXTMETRIC{};
  const LineMetrics line = line_metrics(dc->now.font);
  tm->tmHeight = line.height;
  tm->tmAscent = line.ascent;
  // The descent is what remains of the line height below the ascent.
  tm->tmDescent = line.height - line.ascent;
  tm->tmAveCharWidth = line.average_width;
  tm->tmMaxCharWidth = line.max_width;
  tm->tmWeight = 400;
  tm->tmFirstChar = 0x20;
  tm->tmLastChar = 0xFF;
  tm->tmDefaultChar = '?';
  tm->tmBreakChar = ' ';
  tm->tmCharSet = 204;  // Cyrillic
  tm->tmDigitizedAspectX = tm->tmDigitizedAspectY = 96;
  // Pitch and family come from the selected font's LOGFONT when it is a known object; otherwise
  // they stay 0 from the reset above.
  if (Object* f = object(dc->now.font)) tm->tmPitchAndFamily = f->font.lfPitchAndFamily;
  return TRUE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  auto l = lock();
  DeviceContext* dc = context(hdc);
  if (!dc) return FALSE;
  RECT r{left, top, right, bottom};
  COLORREF fill = 0;
  // The brush fills the whole rectangle first, then the pen is drawn as four bands of pen width
  // lying inside its edges. The record uses CLR_INVALID for a missing pen or fill.
  bool filled = brush_of(*dc, fill);
  Pen pen = pen_of(*dc);
  if (Surface* s = target(*dc)) {
    if (filled) s->fill(r, fill);
    if (pen.visible) {
      int w = pen.width;
      s->fill(RECT{left, top, right, top + w}, pen.color);
      s->fill(RECT{left, bottom - w, right, bottom}, pen.color);
      s->fill(RECT{left, top, left + w, bottom}, pen.color);
      s->fill(RECT{right - w, top, right, bottom}, pen.color);
    }
  }
  record(*dc, DrawCall{DrawCall::Op::Rectangle, r, {}, pen.visible ? pen.color : CLR_INVALID,
                       filled ? fill : CLR_INVALID, filled, dc->now.brush});
  return TRUE;
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  if (!rect) return 0;
  auto l = lock();
  DeviceContext* dc = context(hdc);
  COLORREF c;
  if (!dc || !brush_colour(brush, c)) return 0;
  if (Surface* s = target(*dc)) s->fill(*rect, c);
  record(*dc, DrawCall{DrawCall::Op::FillRect, *rect, {}, c, c, true, brush});
  return 1;
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  if (!rect) return 0;
  auto l = lock();
  DeviceContext* dc = context(hdc);
  COLORREF c;
  if (!dc || !brush_colour(brush, c)) return 0;
  if (Surface* s = target(*dc)) {
    const RECT& r = *rect;
    // A frame one pixel wide, lying inside the rectangle on all four sides.
    s->fill(RECT{r.left, r.top, r.right, r.top + 1}, c);
    s->fill(RECT{r.left, r.bottom - 1, r.right, r.bottom}, c);
    s->fill(RECT{r.left, r.top, r.left + 1, r.bottom}, c);
    s->fill(RECT{r.right - 1, r.top, r.right, r.bottom}, c);
  }
  record(*dc, DrawCall{DrawCall::Op::FrameRect, *rect, {}, c, c, false, brush});
  return 1;
}

BOOL InvertRect(HDC hdc, const RECT* rect) {
  if (!rect) return FALSE;
  auto l = lock();
  DeviceContext* dc = context(hdc);
  if (!dc) return FALSE;
  if (Surface* s = target(*dc)) s->invert(*rect);
  record(*dc, DrawCall{DrawCall::Op::InvertRect, *rect, {}, 0, 0, false, 0});
  return TRUE;
}

BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous) {
  auto l = lock();
  DeviceContext* dc = context(hdc);
  if (!dc) return FALSE;
  if (previous) *previous = dc->now.position;
  dc->now.position = POINT{x, y};
  return TRUE;
}

DWORD MoveTo(HDC hdc, int x, int y) {
  POINT p{0, 0};
  // Previous position packed x low, y high. It stays 0,0 when the context is unknown.
  MoveToEx(hdc, x, y, &p);
  return static_cast<DWORD>(MAKELONG(p.x, p.y));
}

BOOL LineTo(HDC hdc, int x, int y) {
  auto l = lock();
  DeviceContext* dc = context(hdc);
  if (!dc) return FALSE;
  POINT from = dc->now.position;
  Pen pen = pen_of(*dc);
  if (pen.visible) {
    if (Surface* s = target(*dc)) s->line(from.x, from.y, x, y, pen.color, pen.width);
  }
  // The line is recorded even with an invisible pen, and the current position always moves to its
  // end.
  record(*dc, DrawCall{DrawCall::Op::Line, RECT{from.x, from.y, x, y}, {}, pen.visible ? pen.color : CLR_INVALID, 0,
                       false, dc->now.pen});
  dc->now.position = POINT{x, y};
  return TRUE;
}

BOOL DrawFocusRect(HDC hdc, const RECT* rect) {
  if (!rect) return FALSE;
  auto l = lock();
  DeviceContext* dc = context(hdc);
  if (!dc) return FALSE;
  if (Surface* s = target(*dc)) {
    // A dotted frame drawn by inverting every other pixel, so drawing it twice removes it.
    const RECT& r = *rect;
    // Top and bottom rows are inverted every other pixel from the left. The bottom row is skipped
    // when the rect is one pixel high, so no pixel is inverted twice.
    for (int x = r.left; x < r.right; x += 2) {
      s->invert(RECT{x, r.top, x + 1, r.top + 1});
      if (r.bottom - 1 > r.top) s->invert(RECT{x, r.bottom - 1, x + 1, r.bottom});
    }
    // Sides start at top + 2 and stop before the bottom row, which keeps the dotted phase and
    // leaves the corners to the rows.
    for (int y = r.top + 2; y < r.bottom - 1; y += 2) {
      s->invert(RECT{r.left, y, r.left + 1, y + 1});
      if (r.right - 1 > r.left) s->invert(RECT{r.right - 1, y, r.right, y + 1});
    }
  }
  record(*dc, DrawCall{DrawCall::Op::FocusRect, *rect, {}, 0, 0, false, 0});
  return TRUE;
}

BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) {
  auto l = lock();
  DeviceContext* dc = context(hdc);
  Object* o = object(icon);
  // Only an icon object with pixels is drawn. It is copied at full size with SRCCOPY.
  if (!dc || !o || o->kind != Kind::Icon || !o->pixels) return FALSE;
  if (Surface* s = target(*dc)) s->blit(x, y, o->pixels->width, o->pixels->height, o->pixels.get(), 0, 0, SRCCOPY, 0);
  record(*dc, DrawCall{DrawCall::Op::Icon, RECT{x, y, x + o->pixels->width, y + o->pixels->height}, {}, 0, 0, false,
                       icon});
  return TRUE;
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop) {
  auto l = lock();
  DeviceContext* d = context(dest);
  if (!d || width < 0 || height < 0) return FALSE;
  // These four raster operations read no source, so a null or unknown source is accepted for them.
  bool needs_source = rop != BLACKNESS && rop != WHITENESS && rop != PATCOPY && rop != DSTINVERT;
  DeviceContext* s = source ? context(source) : nullptr;
  if (needs_source && !s) return FALSE;
  Surface* from = s && needs_source ? target(*s) : nullptr;
  Surface* to = target(*d);
  COLORREF pattern = 0;
  // The pattern colour is the destination's brush colour, and stays 0 when that brush has none.
  brush_of(*d, pattern);
  if (to && (from || !needs_source)) {
    // Blitting from a snapshot keeps the reads from seeing pixels the same blit has already
    // written.
    if (from == to) {
      Surface copy = *from;  // overlapping copy within one buffer
      to->blit(x, y, width, height, &copy, sx, sy, rop, pattern);
    } else {
      to->blit(x, y, width, height, from, sx, sy, rop, pattern);
    }
  }
  // The blit is recorded even when nothing could be drawn. The record names the source bitmap only
  // when the source is a memory context.
  record(*d, DrawCall{DrawCall::Op::BitBlt, RECT{x, y, x + width, y + height}, {}, 0, 0, false,
                      s && s->kind == DcKind::Memory ? s->now.bitmap : 0});
  return TRUE;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
  auto l = lock();
  DeviceContext* dc = context(hdc);
  if (!dc) return CLR_INVALID;
  Surface* s = target(*dc);
  // No surface, as for a screen context, or a point outside the surface gives CLR_INVALID and
  // records nothing.
  if (!s || !s->inside(x, y)) return CLR_INVALID;
  s->set(x, y, color & 0x00FFFFFF);
  record(*dc, DrawCall{DrawCall::Op::Pixel, RECT{x, y, x + 1, y + 1}, {}, color & 0x00FFFFFF, 0, false, 0});
  return color & 0x00FFFFFF;
}

COLORREF GetPixel(HDC hdc, int x, int y) {
  auto l = lock();
  DeviceContext* dc = context(hdc);
  if (!dc) return CLR_INVALID;
  Surface* s = target(*dc);
  if (!s || !s->inside(x, y)) return CLR_INVALID;
  return s->get(x, y);
}

// ---- Rectangles ----

BOOL SetRect(RECT* r, int left, int top, int right, int bottom) {
  if (!r) return FALSE;
  *r = RECT{left, top, right, bottom};
  return TRUE;
}

BOOL SetRectEmpty(RECT* r) { return SetRect(r, 0, 0, 0, 0); }

BOOL CopyRect(RECT* dest, const RECT* source) {
  if (!dest || !source) return FALSE;
  *dest = *source;
  return TRUE;
}

BOOL InflateRect(RECT* r, int dx, int dy) {
  if (!r) return FALSE;
  // Negative dx or dy shrinks the rectangle.
  r->left -= dx;
  r->right += dx;
  r->top -= dy;
  r->bottom += dy;
  return TRUE;
}

BOOL OffsetRect(RECT* r, int dx, int dy) {
  if (!r) return FALSE;
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
  return TRUE;
}

// A null rectangle counts as empty, and so does a zero or negative width or height.
BOOL IsRectEmpty(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top; }

BOOL PtInRect(const RECT* r, POINT p) {
  // Right and bottom edges are excluded: {0,0,10,10} holds (9,9) but not (10,10).
  return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}

BOOL IntersectRect(RECT* dest, const RECT* a, const RECT* b) {
  if (!dest || !a || !b) return FALSE;
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  // Without overlap, dest is zeroed and the result is FALSE.
  if (IsRectEmpty(&r)) {
    *dest = RECT{};
    return FALSE;
  }
  *dest = r;
  return TRUE;
}

BOOL UnionRect(RECT* dest, const RECT* a, const RECT* b) {
  if (!dest || !a || !b) return FALSE;
  // When a is empty, dest gets b, and the result is FALSE only when b is empty too.
  if (IsRectEmpty(a)) return CopyRect(dest, b) && !IsRectEmpty(b);
  if (IsRectEmpty(b)) return CopyRect(dest, a);
  *dest = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
               std::max(a->bottom, b->bottom)};
  return TRUE;
}

BOOL EqualRect(const RECT* a, const RECT* b) {
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

}  // namespace platform
