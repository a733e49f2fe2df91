/*
 * Runs a hidden animation over the options dialog. OnMouse watches for a two-click gesture in the
 * top-left corner, and Start opens a black popup and a 10 ms timer on the dialog. Each OnTimer
 * paints scattered pixels coloured by the current pattern. The dialog must route its button-up and
 * timer messages here and call Stop on destroy.
 */
#include "vantrel/screen_effect.h"

#include "vantrel/notifier_state.h"

using namespace platform;

namespace vantrel {
namespace {

// Side, in pixels from the client origin, of the square where the gesture counts.
constexpr int kCorner = 35;
constexpr const char* kEffectClass = "VantrelScreenEffect";

LRESULT EffectWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    BeginPaint(window, &ps);  // the pixels stay as the timer leaves them
    EndPaint(window, &ps);
    return 0;
  }
  return DefWindowProc(window, message, wparam, lparam);
}

}  // namespace

COLORREF EffectColour(int pattern, int32_t x, int32_t y) {
  int32_t r, g, b;
  switch (pattern) {
    case 0:
      r = x * x, g = x * y, b = y * y;
      break;
    case 1:
      r = x * x / (y + 1);
      g = (x * x + y * y) * 255 / (x + 1) / (y + 1);
      b = y * y / (x + 1);
      break;
    default:
      r = x, g = x + y, b = y;
      break;
  }
  // Each channel keeps only its low byte, so values wrap: pattern 0 at x = 20, y = 3 gives r = 400
  // & 0xFF = 144, g = 60, b = 9.
  return RGB(r & 0xFF, g & 0xFF, b & 0xFF);
}

bool ScreenEffect::OnMouse(UINT message, WPARAM keys, int x, int y) {
  const bool in_corner = x >= 0 && y >= 0 && x < kCorner && y < kCorner;
  if (message == WM_RBUTTONUP) {
    // A right release in the corner with Ctrl arms the gesture; any other right release disarms
    // it.
    step_ = in_corner && (keys & MK_CONTROL) ? 1 : 0;
    return false;
  }
  if (message != WM_LBUTTONUP) return false;
  // Only the next left release, with Ctrl and Shift in the corner, fires the effect; every left
  // release disarms.
  const bool done = step_ == 1 && in_corner && (keys & MK_CONTROL) && (keys & MK_SHIFT);
  step_ = 0;
  return done;
}

void ScreenEffect::Start(HWND dialog) {
  if (running()) Stop();
  WNDCLASS wc = {};
  if (!GetClassInfo(Notifier().instance, kEffectClass, &wc)) {
    wc.lpfnWndProc = EffectWindowProc;
    wc.hInstance = Notifier().instance;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = kEffectClass;
    RegisterClass(&wc);
  }
  dialog_ = dialog;
  window_ = CreateWindow(kEffectClass, "", WS_POPUP | WS_VISIBLE, 0, 0, kEffectWidth, kEffectHeight, dialog, 0,
                         Notifier().instance, nullptr);
  // ORing in 1 keeps the seed nonzero, since xorshift would stay at zero forever.
  seed_ = GetTickCount() | 1;
  SetTimer(dialog, kTimerId, 10, nullptr);
}

void ScreenEffect::OnTimer() {
  if (!running()) return;
  const HDC dc = GetDC(window_);
  for (int i = 0; i < kEffectPixelsPerTick; ++i) {
    // xorshift: cheap and good enough to scatter pixels
    seed_ ^= seed_ << 13, seed_ ^= seed_ >> 17, seed_ ^= seed_ << 5;
    const int32_t x = static_cast<int32_t>(seed_ % kEffectWidth);
    const int32_t y = static_cast<int32_t>((seed_ >> 10) % kEffectHeight);
    SetPixel(dc, x, y, EffectColour(pattern_, x, y));
  }
  ReleaseDC(window_, dc);
}

void ScreenEffect::Stop() {
  if (dialog_ != 0) KillTimer(dialog_, kTimerId);
  if (window_ != 0 && IsWindow(window_)) DestroyWindow(window_);
  window_ = 0;
  dialog_ = 0;
  // Each stop moves to the next pattern, so the next run looks different.
  pattern_ = (pattern_ + 1) % 3;
}

}  // namespace vantrel
