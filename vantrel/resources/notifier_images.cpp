// The notifier's pictures: the program icon (1), the list-line icons of mail envelopes (118)
// and document envelopes (119), and the two variants of the banner (bitmaps 1 and 2,
// 339 x 32, white pixels count as transparent when the panel lays them over its face).
#include <array>
#include <string>

#include "platform/types.h"
#include "vantrel/resources/vantrel_resources.h"

using namespace platform;

namespace vantrel {
namespace {

// A closed envelope; `body` is the colour of its paper's edges.
ImageResource EnvelopeIcon(int id, COLORREF edge, COLORREF seal) {
  ImageResource icon;
  icon.id = id;
  icon.palette = {{'.', kTransparentPixel}, {'#', edge}, {'o', RGB(255, 255, 240)}, {'*', seal}};
  icon.rows = {
      "................",
      "................",
      "................",
      "################",
      "##oooooooooooo##",
      "#o#oooooooooo#o#",
      "#oo#oooooooo#oo#",
      "#ooo#oooooo#ooo#",
      "#oooo#oooo#oooo#",
      "#ooooo#**#ooooo#",
      "#oooooo**oooooo#",
      "#oooooooooooooo#",
      "#oooooooooooooo#",
      "################",
      "................",
      "................",
  };
  return icon;
}

ImageResource ProgramIcon() {
  ImageResource icon;
  icon.id = 1;
  icon.palette = {{'.', kTransparentPixel}, {'#', RGB(0, 0, 128)}, {'o', RGB(255, 255, 255)},
                  {'r', RGB(192, 0, 0)}, {'y', RGB(255, 255, 0)}};
  icon.rows = {
      "..........rr....",
      ".........ryyr...",
      "........ryyyyr..",
      ".........rrrr...",
      "################",
      "##oooooooooooo##",
      "#o#oooooooooo#o#",
      "#oo#oooooooo#oo#",
      "#ooo#oooooo#ooo#",
      "#oooo#oooo#oooo#",
      "#ooooo#oo#ooooo#",
      "#oooooo##oooooo#",
      "#oooooooooooooo#",
      "#oooooooooooooo#",
      "################",
      "................",
  };
  return icon;
}

// Capital letters of the program's name, 5 x 7.
const std::array<std::array<const char*, 7>, 7> kLetters = {{
    {"#...#", "#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."},  // V
    {"..#..", ".#.#.", "#...#", "#...#", "#####", "#...#", "#...#"},  // A
    {"#...#", "##..#", "#.#.#", "#.#.#", "#..##", "#...#", "#...#"},  // N
    {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."},  // T
    {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"},  // R
    {"#####", "#....", "#....", "####.", "#....", "#....", "#####"},  // E
    {"#....", "#....", "#....", "#....", "#....", "#....", "#####"},  // L
}};

constexpr int kBannerWidth = 339;
constexpr int kBannerHeight = 32;

// A band of envelopes along the bottom and the name in large letters; `lit` swaps the colours
// of letters and envelopes, which makes the flash of a click.
ImageResource Banner(int id, bool lit) {
  ImageResource banner;
  banner.id = id;
  banner.palette = {{'.', RGB(255, 255, 255)},
                    {'L', lit ? RGB(255, 128, 0) : RGB(0, 0, 128)},
                    {'S', lit ? RGB(128, 64, 0) : RGB(128, 128, 128)},
                    {'E', lit ? RGB(0, 0, 160) : RGB(0, 128, 0)},
                    {'F', lit ? RGB(255, 255, 0) : RGB(255, 255, 192)}};
  std::vector<std::string> rows(kBannerHeight, std::string(kBannerWidth, '.'));
  constexpr int kScale = 3, kTop = 4, kLeft = 6;
  for (size_t letter = 0; letter < kLetters.size(); ++letter) {
    const int x0 = kLeft + static_cast<int>(letter) * 6 * kScale;
    for (int r = 0; r < 7; ++r) {
      for (int c = 0; c < 5; ++c) {
        if (kLetters[letter][static_cast<size_t>(r)][c] != '#') continue;
        for (int dy = 0; dy < kScale; ++dy) {
          for (int dx = 0; dx < kScale; ++dx) {
            rows[static_cast<size_t>(kTop + r * kScale + dy)][static_cast<size_t>(x0 + c * kScale + dx)] = 'L';
            // A shadow one pixel to the right and below.
            auto& shadow = rows[static_cast<size_t>(kTop + r * kScale + dy + 1)][static_cast<size_t>(x0 + c * kScale + dx + 1)];
            if (shadow == '.') shadow = 'S';
          }
        }
      }
    }
  }
  // Envelopes marching to the right of the name.
  for (int x0 = 140; x0 + 22 <= kBannerWidth; x0 += 28) {
    const int y0 = 8 + ((x0 / 28) % 2) * 6;
    for (int y = 0; y < 14; ++y) {
      for (int x = 0; x < 22; ++x) {
        const bool edge = y == 0 || y == 13 || x == 0 || x == 21;
        const bool flap = (y == x / 2 && x < 11) || (y == (21 - x) / 2 && x >= 11);
        rows[static_cast<size_t>(y0 + y)][static_cast<size_t>(x0 + x)] = edge || flap ? 'E' : 'F';
      }
    }
  }
  banner.rows = std::move(rows);
  return banner;
}

}  // namespace

std::vector<ImageResource> NotifierIcons() {
  return {ProgramIcon(), EnvelopeIcon(118, RGB(0, 0, 0), RGB(192, 0, 0)),
          EnvelopeIcon(119, RGB(0, 128, 0), RGB(0, 0, 128))};
}

std::vector<ImageResource> BannerBitmaps() { return {Banner(1, false), Banner(2, true)}; }

}  // namespace vantrel
