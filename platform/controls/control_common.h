// Helpers every control window procedure shares: its state object kept in the window's
// extra bytes, notifications to the parent, the message-text buffer rules, and the fixed
// text metrics of the headless layer.
#pragma once

#include <cstring>
#include <string>
#include <string_view>

#include "platform/controls.h"
#include "platform/window.h"

namespace platform::controls {

// Extra bytes of every control class: one pointer to the control's state.
constexpr int kStateSlot = 0;
constexpr int kExtraBytes = static_cast<int>(sizeof(void*));

template <class State>
State* state_of(HWND hwnd) {
  return reinterpret_cast<State*>(GetWindowLongPtr(hwnd, kStateSlot));
}

// Creates the state with the first message and deletes it on WM_NCDESTROY.
template <class State>
State* attach_state(HWND hwnd, UINT msg) {
  if (msg != WM_NCDESTROY && !state_of<State>(hwnd))
    SetWindowLongPtr(hwnd, kStateSlot, reinterpret_cast<LONG_PTR>(new State()));
  State* s = state_of<State>(hwnd);
  if (msg == WM_NCDESTROY && s) {
    SetWindowLongPtr(hwnd, kStateSlot, 0);
    delete s;
    return nullptr;
  }
  return s;
}

inline DWORD style_of(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }

// WM_COMMAND to the parent: id in the low word, the code in the high word, the control in
// lParam.
inline void notify_parent(HWND hwnd, int code) {
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  WPARAM wp = static_cast<WPARAM>(static_cast<WORD>(GetDlgCtrlID(hwnd))) |
              (static_cast<WPARAM>(static_cast<WORD>(code)) << 16);
  SendMessage(parent, WM_COMMAND, wp, static_cast<LPARAM>(hwnd));
}

// Copies text into a caller's buffer of `size` bytes, cut to size - 1 and terminated;
// answers the bytes copied (WM_GETTEXT and friends).
inline LRESULT copy_out(std::string_view text, char* buffer, size_t size) {
  if (!buffer || size == 0) return 0;
  size_t n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<LRESULT>(n);
}

inline std::string_view text_arg(LPARAM lp) {
  const char* s = reinterpret_cast<const char*>(lp);
  return s ? std::string_view(s) : std::string_view();
}

// Text metrics of the headless layer: every character of a font is as wide as the font's
// average character. A window without WM_SETFONT uses the system font.
struct FontMetrics {
  int char_width;
  int height;
};
constexpr FontMetrics kSystemFont{8, 16};
constexpr FontMetrics kDialogFont{6, 13};
inline FontMetrics metrics_of(HFONT font) { return font ? kDialogFont : kSystemFont; }
inline int text_width(HFONT font, std::string_view text) {
  return static_cast<int>(text.size()) * metrics_of(font).char_width;
}

// Registration of one class of the layer (instance 0: found from every module).
void register_layer_class(const char* name, WNDPROC proc, UINT style, HBRUSH background = 0);

}  // namespace platform::controls
