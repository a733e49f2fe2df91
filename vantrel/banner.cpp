// The banner: two images of the panel's pixels under the banner with the non-white pixels of
// bitmaps 1 and 2 set over them, built on the first paint.
#include "vantrel/banner.h"

#include "vantrel/notifier_state.h"

using namespace platform;

namespace vantrel {
namespace {

// Each index pairs a memory DC with the bitmap selected into it and the bitmap the DC held before,
// which DeleteBanner selects back before freeing. Index 0 is the image shown normally and index 1
// the flash image.
struct BannerImages {
  HDC image[2] = {0, 0};
  HBITMAP bitmap[2] = {0, 0};
  HGDIOBJ old_bitmap[2] = {0, 0};
};
// An image[0] of 0 means the images have not been built yet.
BannerImages banner;

// With client.bottom 400 the banner's top is 400 - 2 - 32 = 366, so it covers y 366 to 397.
int BannerTop(const RECT& client) { return client.bottom - 2 - kBannerHeight; }

void BuildImages(HDC dc, const RECT& client) {
  for (int i = 0; i < 2; ++i) {
    banner.image[i] = CreateCompatibleDC(dc);
    banner.bitmap[i] = CreateCompatibleBitmap(dc, kBannerWidth, kBannerHeight);
    banner.old_bitmap[i] = SelectObject(banner.image[i], banner.bitmap[i]);
    // The panel's own pixels go in first, so that the bitmap's white pixels leave the panel's face
    // showing through.
    BitBlt(banner.image[i], 0, 0, kBannerWidth, kBannerHeight, dc, kBannerLeft, BannerTop(client), SRCCOPY);
    const HBITMAP art = LoadBitmap(Notifier().instance, MAKEINTRESOURCE(i + 1));
    // Without the resource, the image stays a plain copy of the panel.
    if (art == 0) continue;
    const HDC art_dc = CreateCompatibleDC(dc);
    const HGDIOBJ old = SelectObject(art_dc, art);
    for (int y = kBannerHeight - 1; y >= 0; --y) {
      for (int x = 0; x < kBannerWidth; ++x) {
        const COLORREF pixel = GetPixel(art_dc, x, y);
        // Pure white is treated as transparent.
        if (pixel != RGB(255, 255, 255)) SetPixel(banner.image[i], x, y, pixel);
      }
    }
    SelectObject(art_dc, old);
    DeleteDC(art_dc);
    // The resource bitmap and its DC serve only this pass, while the images are kept until
    // DeleteBanner.
    DeleteObject(art);
  }
}

void Show(HWND panel, int which) {
  const HDC dc = GetDC(panel);
  RECT client;
  GetClientRect(panel, &client);
  BitBlt(dc, kBannerLeft, BannerTop(client), kBannerWidth, kBannerHeight, banner.image[which], 0, 0, SRCCOPY);
  ReleaseDC(panel, dc);
}

// Busy wait on the tick count, as the flash always did; the clock may be a test's.
void WaitAtLeast(DWORD ms) {
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < ms) platform::sleep_ms(5);
}

}  // namespace

void PaintBanner(HWND, HDC dc, const RECT& client) {
  if (banner.image[0] == 0) BuildImages(dc, client);
  BitBlt(dc, kBannerLeft, BannerTop(client), kBannerWidth, kBannerHeight, banner.image[0], 0, 0, SRCCOPY);
}

void FlashBannerIfHit(HWND panel, int x, int y) {
  RECT client;
  GetClientRect(panel, &client);
  const int top = BannerTop(client);
  // A click on the edges does not count: x must lie between 16 and 353, and y strictly between top
  // and client.bottom - 2.
  if (!(x > kBannerLeft && x < kBannerLeft + kBannerWidth && y > top && y < client.bottom - 2)) return;
  if (banner.image[0] == 0) return;  // never painted yet
  // Steps 0 to 3 show images 1, 0, 1, 0 with a wait before each of the last three, so the flash
  // ends on the normal image after at least 300 ms.
  for (int step = 0; step < 4; ++step) {
    if (step > 0) WaitAtLeast(100);
    Show(panel, step % 2 == 0 ? 1 : 0);
  }
}

void DeleteBanner() {
  for (int i = 0; i < 2; ++i) {
    if (banner.image[i] == 0) continue;
    SelectObject(banner.image[i], banner.old_bitmap[i]);
    DeleteDC(banner.image[i]);
    DeleteObject(banner.bitmap[i]);
  }
  // Resetting the images makes the next PaintBanner build them again.
  banner = BannerImages{};
}

}  // namespace vantrel
