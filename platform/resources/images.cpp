// Icons and bitmaps from modules' image tables, and the stock icons.
//
// A module's icon is made once and shared, as the platform shares loaded icons; a bitmap is
// new for every LoadBitmap, and the caller deletes it. The stock icons (application, hand,
// question, exclamation, asterisk) are drawn here from simple shapes and 5 x 7 glyphs.
#include <cmath>
#include <map>
#include <mutex>

#include "platform/gdi.h"
#include "platform/resources.h"
#include "resources/resource_lookup.h"

namespace platform {
namespace {

constexpr int kIconSize = 32;

std::vector<COLORREF> pixels_of(const ImageResource& image, int& width, int& height, COLORREF unknown) {
  height = static_cast<int>(image.rows.size());
  width = height ? static_cast<int>(image.rows[0].size()) : 0;
  std::map<char, COLORREF> palette(image.palette.begin(), image.palette.end());
  std::vector<COLORREF> px(static_cast<size_t>(width) * height, unknown);
  for (int y = 0; y < height; ++y) {
    const std::string& row = image.rows[static_cast<size_t>(y)];
    for (int x = 0; x < width && x < static_cast<int>(row.size()); ++x) {
      auto it = palette.find(row[static_cast<size_t>(x)]);
      px[static_cast<size_t>(y) * width + x] = it == palette.end() ? unknown : it->second;
    }
  }
  return px;
}

// 5 x 7 glyphs, drawn at twice their size in the middle of a stock icon.
const char* const kQuestion[7] = {".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."};
const char* const kExclamation[7] = {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."};
const char* const kInformation[7] = {"..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###."};
const char* const kCross[7] = {".....", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "....."};

std::vector<COLORREF> stock_icon(int id) {
  std::vector<COLORREF> px(kIconSize * kIconSize, kTransparentPixel);
  auto put = [&](int x, int y, COLORREF c) {
    if (x >= 0 && y >= 0 && x < kIconSize && y < kIconSize) px[static_cast<size_t>(y) * kIconSize + x] = c;
  };
  auto glyph = [&](const char* const rows[7], COLORREF c, int top) {
    for (int gy = 0; gy < 7; ++gy)
      for (int gx = 0; gx < 5; ++gx)
        if (rows[gy][gx] == '#')
          for (int d = 0; d < 4; ++d) put(11 + gx * 2 + d % 2, top + gy * 2 + d / 2, c);
  };
  auto disc = [&](COLORREF fill, COLORREF rim) {
    for (int y = 0; y < kIconSize; ++y)
      for (int x = 0; x < kIconSize; ++x) {
        double r = std::hypot(x - 15.5, y - 15.5);
        if (r <= 14.5) put(x, y, r > 13.0 ? rim : fill);
      }
  };
  const COLORREF black = RGB(0, 0, 0), white = RGB(255, 255, 255), blue = RGB(0, 0, 255);
  switch (id) {
    case 32513:  // hand (stop)
      disc(RGB(255, 0, 0), RGB(128, 0, 0));
      glyph(kCross, white, 9);
      break;
    case 32514:  // question
      disc(white, blue);
      glyph(kQuestion, blue, 9);
      break;
    case 32515:  // exclamation
      for (int y = 2; y < 30; ++y) {
        int half = (y - 2) / 2 + 1;
        for (int x = 16 - half; x < 16 + half; ++x) put(x, y, (x == 16 - half || x == 15 + half || y == 29) ? black : RGB(255, 255, 0));
      }
      glyph(kExclamation, black, 12);
      break;
    case 32516:  // asterisk (information)
      disc(white, blue);
      glyph(kInformation, blue, 9);
      break;
    default:  // application: a window with a title bar
      for (int y = 4; y < 28; ++y)
        for (int x = 2; x < 30; ++x)
          put(x, y, (y < 9) ? RGB(0, 0, 128) : (x == 2 || x == 29 || y == 27) ? black : white);
      break;
  }
  return px;
}

struct IconCache {
  std::mutex mutex;
  std::map<std::pair<HINSTANCE, std::string>, HICON> icons;
};

IconCache& cache() {
  static IconCache* c = new IconCache;
  return *c;
}

std::string cache_key(LPCSTR name) {
  if (IS_INTRESOURCE(name)) return "#" + std::to_string(reinterpret_cast<uintptr_t>(name));
  std::string s = name;
  for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

}  // namespace

HICON LoadIcon(HINSTANCE hInstance, LPCSTR name) {
  if (!name) return 0;
  IconCache& c = cache();
  std::lock_guard l(c.mutex);
  auto key = std::make_pair(hInstance, cache_key(name));
  if (auto it = c.icons.find(key); it != c.icons.end()) return it->second;
  HICON icon = 0;
  if (hInstance == 0) {
    if (!IS_INTRESOURCE(name)) return 0;
    auto id = static_cast<int>(reinterpret_cast<uintptr_t>(name));
    if (id < 32512 || id > 32516) return 0;
    icon = create_icon_from_pixels(kIconSize, kIconSize, stock_icon(id));
  } else {
    const ImageResource* r = find_resource(module_resources(hInstance), &ResourceTable::icons, name);
    if (!r) return 0;
    int w, h;
    std::vector<COLORREF> px = pixels_of(*r, w, h, kTransparentPixel);
    icon = create_icon_from_pixels(w, h, px);
  }
  if (icon) c.icons[key] = icon;
  return icon;
}

HBITMAP LoadBitmap(HINSTANCE hInstance, LPCSTR name) {
  const ImageResource* r = find_resource(module_resources(hInstance), &ResourceTable::bitmaps, name);
  if (!r) return 0;
  int w, h;
  std::vector<COLORREF> px = pixels_of(*r, w, h, RGB(0, 0, 0));
  // A bitmap has no transparency: such palette entries come out white.
  for (auto& p : px)
    if (p == kTransparentPixel) p = RGB(255, 255, 255);
  return create_bitmap_from_pixels(w, h, px);
}

}  // namespace platform
