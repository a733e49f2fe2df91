// The banner along the bottom of the main panel: bitmap 1 laid over the panel's face, flashed
// with bitmap 2 on a click.
#pragma once

#include "platform/windows.h"

namespace vantrel {

inline constexpr int kBannerWidth = 339;
inline constexpr int kBannerHeight = 32;
inline constexpr int kBannerLeft = 15;

// Draws image 1 at x 15, y client bottom - 34; builds both images on the first call.
void PaintBanner(platform::HWND panel, platform::HDC dc, const platform::RECT& client);
// A click strictly inside the banner shows image 2, 1, 2, 1 with at least 100 ms between.
void FlashBannerIfHit(platform::HWND panel, int x, int y);
void DeleteBanner();

}  // namespace vantrel
