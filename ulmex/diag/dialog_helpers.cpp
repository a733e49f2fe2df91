/*
 * Centres, runs and fills the library's dialogs, all using resources from the module handed to
 * SetDiagHost.
 */
#include "ulmex/diag/dialog_helpers.h"

#include "platform/resources.h"
#include "platform/window.h"
#include "ulmex/diag/diag_host.h"

using namespace platform;

void CenterDialog(HWND window) {
  RECT r;
  GetWindowRect(window, &r);
  // For example, a rectangle from 10 to 210 gives width 201; on an 800-pixel screen x is (800 -
  // 201) / 2 = 299.
  const int width = r.right - r.left + 1;
  const int height = r.bottom - r.top + 1;
  const int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
  const int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  MoveWindow(window, x, y, width, height, FALSE);
}

int RunDialog(HWND owner, DLGPROC procedure, int template_id, LPARAM param) {
  // The focus is taken before the modal loop moves it and is restored afterwards.
  const HWND focus = GetFocus();
  const int result = DialogBoxParam(DiagModule(), MAKEINTRESOURCE(template_id), owner, procedure, param);
  SetFocus(focus);
  return result;
}

CaptionAndFormat LoadCaptionAndFormat(uint16_t caption_id, uint16_t format_id) {
  CaptionAndFormat texts;
  // A result of zero or less means the string is missing, so the buffer is cleared.
  if (platform::LoadString(DiagModule(), caption_id, texts.caption, sizeof texts.caption) <= 0) texts.caption[0] = '\0';
  if (platform::LoadString(DiagModule(), format_id, texts.format, sizeof texts.format) <= 0) texts.format[0] = '\0';
  return texts;
}
