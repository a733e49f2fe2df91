// Helpers with which the library's own dialogs centre themselves and run modally.
#pragma once

#include <cstdint>

#include "platform/dialog.h"

// Moves the window, without repainting, so that its outer rectangle is centred on the
// screen; width and height count both edges (right - left + 1).
void CenterDialog(platform::HWND window);
// Runs a dialog template of the library's resources modally with the owner and gives the
// focus back to the window that had it; returns the dialog's result. The parameter reaches
// the procedure as lParam of WM_INITDIALOG.
int RunDialog(platform::HWND owner, platform::DLGPROC procedure, int template_id, platform::LPARAM param = 0);

// A caption and a format text from the library's string table; a missing string reads as
// empty. The sizes are those of the library's message buffers.
struct CaptionAndFormat {
  char caption[100];
  char format[300];
};
CaptionAndFormat LoadCaptionAndFormat(uint16_t caption_id, uint16_t format_id);

// Keeps a pointer to a dialog's own parameters with its window, so two dialogs open at once
// (one from inside the other's message loop) never share them.
template <typename T>
void SetDialogParams(platform::HWND dialog, T* params) {
  platform::SetWindowLongPtr(dialog, DWLP_USER, reinterpret_cast<platform::LONG_PTR>(params));
}
template <typename T>
T* DialogParams(platform::HWND dialog) {
  return reinterpret_cast<T*>(platform::GetWindowLongPtr(dialog, DWLP_USER));
}
