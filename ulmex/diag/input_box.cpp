// The input box: it sizes itself from the prompt and the font, draws its own raised and
// sunken frames, and copies the entered text back cut to the caller's buffer.
#include "ulmex/diag/input_box.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/window.h"
#include "ulmex/diag/dialog_helpers.h"
#include "ulmex/ulmex.h"

using namespace platform;
using ulmex::ComputeInputBoxLayout;
using ulmex::InputBoxLayout;
using ulmex::kInputBoxEdit;

namespace {

// Gaps between the box edges and the title strip, used by ComputeInputBoxLayout.
constexpr int kMarginX = 6;
constexpr int kMarginY = 5;

// Lives on ListSearch's stack during the modal run and is kept with the window in WM_INITDIALOG.
// That handler fills layout and prompt_width, and PaintBox reads them.
struct InputBoxParams {
  const char* prompt;
  char* buffer;
  int16_t buffer_size;
  HWND owner;
  InputBoxLayout layout{};
  int prompt_width = 0;
};

// Colours derived from a white base.
constexpr COLORREF kBase = RGB(255, 255, 255);
// ANDs each channel with the mask, so white gives (192, 192, 192) with 0xC0 and (128, 128, 128)
// with 0x80.
constexpr COLORREF Masked(COLORREF c, BYTE mask) {
  return RGB((c & 0xFF) & mask, ((c >> 8) & 0xFF) & mask, ((c >> 16) & 0xFF) & mask);
}
constexpr COLORREF kLight = kBase;
constexpr COLORREF kFace = Masked(kBase, 0xC0);
constexpr COLORREF kShadow = Masked(kBase, 0x80);
constexpr COLORREF kDark = RGB(0, 0, 0);

void FillArea(HDC dc, const RECT& r, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// A line from (x0, y0) to (x1, y1), the end point excluded as the platform draws lines.
void Line(HDC dc, COLORREF colour, int x0, int y0, int x1, int y1) {
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  // The old pen is selected back before the new one is deleted, so the device context never holds
  // a deleted pen.
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
  SelectObject(dc, old);
  DeleteObject(pen);
}

// Left and top edges in one colour, bottom and right in another, `inset` pixels inside r.
void Bevel(HDC dc, const RECT& r, int inset, COLORREF top_left, COLORREF bottom_right) {
  // rr and b are the last column and row inside the inset. For a client 100 wide with inset 1, l
  // is 1 and rr is 98.
  const int l = r.left + inset, t = r.top + inset, rr = r.right - 1 - inset, b = r.bottom - 1 - inset;
  Line(dc, top_left, l, b, l, t);
  // These segments run to rr + 1 and b + 1 because the end point is excluded. The top-right and
  // bottom-right corners are therefore drawn, and the bottom edge stops short of the corner the
  // right edge already set.
  Line(dc, top_left, l, t, rr + 1, t);
  Line(dc, bottom_right, rr, t, rr, b + 1);
  Line(dc, bottom_right, l, b, rr, b);
}

void PaintBox(HWND dialog, const InputBoxParams& box) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(dialog, &ps);
  RECT client;
  GetClientRect(dialog, &client);
  // 1. Raised panel.
  FillArea(dc, client, kFace);
  // Two bevels at insets 0 and 1 make a two-pixel raised edge.
  Bevel(dc, client, 0, kLight, kShadow);
  Bevel(dc, client, 1, kLight, kShadow);
  // 2. Sunken title strip.
  const RECT& title = box.layout.title;
  FillArea(dc, title, kFace);
  HBRUSH light = CreateSolidBrush(kLight);
  // A light frame, with shadow drawn over its left and top sides, makes the strip look sunken.
  FrameRect(dc, &title, light);
  DeleteObject(light);
  Line(dc, kShadow, title.left, title.bottom - 1, title.left, title.top);
  Line(dc, kShadow, title.left, title.top, title.right, title.top);
  // 3. The prompt, centred in the strip and clipped to it, in the active caption's colours.
  const RECT inner{title.left + 1, title.top + 1, title.right - 1, title.bottom - 1};
  // This is the same dialog font OnInitDialog measured the prompt with, so prompt_width matches
  // what is drawn.
  HGDIOBJ old_font = SelectObject(dc, static_cast<HGDIOBJ>(SendMessage(dialog, WM_GETFONT, 0, 0)));
  SetTextColor(dc, GetSysColor(COLOR_CAPTIONTEXT));
  SetBkColor(dc, GetSysColor(COLOR_ACTIVECAPTION));
  const char* prompt = box.prompt != nullptr ? box.prompt : "";
  // For a title from 6 to 300, inner.left is 7 and centre is 7 + 147 - 5 = 149; a prompt 100 wide
  // starts at 99. ETO_CLIPPED keeps a longer prompt inside the strip.
  const int centre = inner.left + (title.right - title.left) / 2 - 5;
  ExtTextOut(dc, centre - box.prompt_width / 2, inner.top + 1, ETO_CLIPPED, &inner, prompt,
             static_cast<UINT>(std::strlen(prompt)), nullptr);
  SelectObject(dc, old_font);
  // 4. Two-line sunken frame around the edit area.
  Bevel(dc, box.layout.edit_area, 0, kShadow, kLight);
  Bevel(dc, box.layout.edit_area, 1, kDark, kFace);
  EndPaint(dialog, &ps);
}

BOOL OnInitDialog(HWND dialog, InputBoxParams* box) {
  // Stored first, so every later message finds the parameters through DialogParams.
  SetDialogParams(dialog, box);
  HWND edit = GetDlgItem(dialog, kInputBoxEdit);
  HDC dc = GetDC(dialog);
  HGDIOBJ old_font = SelectObject(dc, static_cast<HGDIOBJ>(SendMessage(dialog, WM_GETFONT, 0, 0)));
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  const char* prompt = box->prompt != nullptr ? box->prompt : "";
  SIZE extent{};
  GetTextExtentPoint(dc, prompt, static_cast<int>(std::strlen(prompt)), &extent);
  SelectObject(dc, old_font);
  ReleaseDC(dialog, dc);

  box->prompt_width = extent.cx;
  box->layout = ComputeInputBoxLayout(tm.tmAveCharWidth, tm.tmHeight, extent.cx, extent.cy);
  const InputBoxLayout& layout = box->layout;
  // The size is set at 0, 0 before CenterDialog, which centres by the current rectangle.
  MoveWindow(dialog, 0, 0, layout.width, layout.height, FALSE);
  CenterDialog(dialog);
  const RECT& area = layout.edit_area;
  // The edit sits 2 pixels right and 3 down inside the area and is 4 narrower and 5 shorter,
  // clearing the frame lines PaintBox draws.
  MoveWindow(edit, area.left + 2, area.top + 3, area.right - area.left - 4, area.bottom - area.top - 5, TRUE);
  SetWindowText(edit, box->buffer != nullptr ? box->buffer : "");
  SetFocus(edit);
  const LPARAM end = GetWindowTextLength(edit);
  // Selecting from end to end leaves no selection and puts the caret after the preset text.
  SendMessage(edit, EM_SETSEL, static_cast<WPARAM>(end), end);
  // Returning FALSE keeps the focus set above; TRUE would let the dialog manager choose it.
  return FALSE;  // the focus is set
}

// Copies at most buffer_size - 1 bytes plus a zero; with buffer_size 5, "abcdefg" becomes "abcd".
// A null buffer or a size of 0 or less leaves the buffer alone, but the box still ends with 1.
void Accept(HWND dialog, const InputBoxParams& box) {
  if (box.buffer != nullptr && box.buffer_size > 0) {
    HWND edit = GetDlgItem(dialog, kInputBoxEdit);
    std::string text(static_cast<size_t>(GetWindowTextLength(edit)) + 1, '\0');
    GetWindowText(edit, text.data(), static_cast<int>(text.size()));
    // Trims to the text actually copied, in case it is shorter than the length reported.
    text.resize(std::strlen(text.c_str()));
    const size_t kept = std::min(text.size(), static_cast<size_t>(box.buffer_size - 1));
    std::memcpy(box.buffer, text.data(), kept);
    box.buffer[kept] = '\0';
  }
  EndDialog(dialog, 1);
}

}  // namespace

// For example, with cw 7, th 16, pw 100 and ph 16: width is max(123, 140) = 140 and title is {6,
// 5, 133, 25}. The edit area is {11, 33, 129, 61} and height is 8 + 33 + 28 + 2 = 71.
InputBoxLayout ulmex::ComputeInputBoxLayout(int cw, int th, int pw, int ph) {
  InputBoxLayout l{};
  // The box is at least 17 characters wide, or wide enough for the prompt plus four characters and
  // both margins.
  l.width = std::max(17 * cw + 4, 4 * cw + pw + 2 * kMarginX);
  l.title = RECT{kMarginX, kMarginY, kMarginX + l.width - 2 * kMarginX - 1, kMarginY + ph + 4};
  const int edit_x = cw + 4;
  const int edit_y = th / 2 + kMarginY + (ph + 4);
  const int edit_w = l.width - 8 - 2 * cw;
  const int edit_h = th + 12;
  l.edit_area = RECT{edit_x, edit_y, edit_x + edit_w, edit_y + edit_h};
  l.height = th / 2 + edit_y + edit_h + 2;
  return l;
}

extern "C" BOOL DLGINPUTSTRINGWNDPROC(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) return OnInitDialog(dialog, reinterpret_cast<InputBoxParams*>(lparam));
  // Messages that arrive before WM_INITDIALOG see no parameters and go to default handling.
  InputBoxParams* box = DialogParams<InputBoxParams>(dialog);
  if (box == nullptr) return FALSE;
  switch (message) {
    case WM_PAINT:
      PaintBox(dialog, *box);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK) {
        Accept(dialog, *box);
        return TRUE;
      }
      if (LOWORD(wparam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

int16_t ulmex::ListSearch(HWND owner, const char* prompt, char* buffer, int16_t buffer_size) {
  InputBoxParams box{prompt, buffer, buffer_size, owner};
  const HWND focus = GetFocus();
  // The template comes from the owner's module, not DiagModule, so the owner must belong to a
  // module holding "LIST_SEARCH".
  const auto instance = static_cast<HINSTANCE>(GetWindowLongPtr(owner, GWLP_HINSTANCE));
  const int result = DialogBoxParam(instance, kInputBoxTemplate, owner, DLGINPUTSTRINGWNDPROC,
                                    reinterpret_cast<LPARAM>(&box));
  SetFocus(focus);
  // Any other result, 0 for cancel or -1 when the dialog cannot be created, is reported as 0.
  return result == 1 ? 1 : 0;
}
