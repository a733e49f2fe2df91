// The options dialog's hidden screen effect: coloured pixels sprinkled over an 800 x 600 area.
// A desktop program cannot paint over other programs' windows, so the pixels land in a
// frameless 800 x 600 window of our own, which is destroyed when the dialog closes.
#pragma once

#include <cstdint>

#include "platform/windows.h"

namespace vantrel {

inline constexpr int kEffectWidth = 800, kEffectHeight = 600;
inline constexpr int kEffectPixelsPerTick = 10000;

// The colour of pattern 0, 1 or 2 at x, y (each component modulo 256).
platform::COLORREF EffectColour(int pattern, int32_t x, int32_t y);

class ScreenEffect {
 public:
  // The gesture: step 1 is a right-button release with Ctrl held, step 2 a left-button release
  // with Ctrl and Shift held, both in the top-left 35 x 35 pixels of the dialog's client area.
  // True when this mouse message completed the gesture.
  bool OnMouse(platform::UINT message, platform::WPARAM keys, int x, int y);
  // Starts the effect on the dialog's timer; the pattern moves on by one with every start.
  void Start(platform::HWND dialog);
  void OnTimer();
  void Stop();
  bool running() const { return window_ != 0; }
  platform::HWND window() const { return window_; }
  void set_pattern(int pattern) { pattern_ = pattern % 3; }
  int pattern() const { return pattern_; }

  static constexpr platform::UINT kTimerId = 77;

 private:
  int step_ = 0;
  int pattern_ = 0;
  uint32_t seed_ = 1;
  platform::HWND dialog_ = 0;
  platform::HWND window_ = 0;
};

}  // namespace vantrel
