// The library's small input box: one line of text under a title strip that shows a prompt,
// with OK and Cancel. Its template, "LIST_SEARCH", comes from the owner window's module and
// must hold the edit control 101 and the buttons IDOK and IDCANCEL.
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace ulmex {

constexpr const char* kInputBoxTemplate = "LIST_SEARCH";
constexpr int kInputBoxEdit = 101;

// Shows the box with the buffer's text; on OK the entered text is copied back, cut to
// buffer_size - 1 characters and a zero. 1 when accepted, 0 when cancelled (buffer unchanged).
int16_t ListSearch(platform::HWND owner, const char* prompt, char* buffer, int16_t buffer_size);

// The box's layout in pixels, from the dialog font's average character width and height and
// the prompt's extent.
struct InputBoxLayout {
  int width, height;  // the box
  platform::RECT title;  // the title strip
  platform::RECT edit_area;
};
InputBoxLayout ComputeInputBoxLayout(int char_width, int text_height, int prompt_width, int prompt_height);

}  // namespace ulmex
