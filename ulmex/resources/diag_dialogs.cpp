// Dialogs of the diagnostics: the message box (7500) and the confirmation dialog (7205).
// Positions and sizes in dialog units.
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/window.h"
#include "ulmex/resources/ulmex_resources.h"

using namespace platform;

namespace {

constexpr DWORD kModalStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
constexpr DWORD kButton = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kDefaultButton = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON;
// Lacks WS_VISIBLE, so every button with this style starts hidden; otherwise it matches kButton.
constexpr DWORD kHiddenButton = WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON;

DialogTemplate MessageBoxTemplate() {
  DialogTemplate d;
  d.id = 7500;
  d.style = kModalStyle;
  d.font_name = "MS Sans Serif";
  d.font_size = 8;
  // Every button sits at y 60 and is 14 high, so it ends at 74, inside the 80-unit height.
  d.x = 56, d.y = 53, d.cx = 207, d.cy = 80;
  // Button 14 and frame 11 lack WS_VISIBLE; the centered text static 12 spans x 34 to 199, to the
  // right of the frame at x 9 to 20.
  d.controls = {
      {1, "BUTTON", kDefaultButton, "Ok", 42, 60, 50, 14},
      {14, "BUTTON", kHiddenButton, "Нет", 78, 60, 50, 14},
      {2, "BUTTON", kButton, "Отмена", 115, 60, 50, 14},
      // 13 and 15 are never shown: they mark the outer places of a three-button row.
      {13, "BUTTON", kHiddenButton, "Да", 20, 60, 50, 14},
      {15, "BUTTON", kHiddenButton, "Отмена", 136, 60, 50, 14},
      {12, "STATIC", WS_CHILD | WS_VISIBLE | SS_CENTER, "", 34, 8, 165, 43},
      // Marks where the icon is drawn.
      {11, "STATIC", WS_CHILD | SS_BLACKFRAME, "", 9, 11, 11, 13},
  };
  return d;
}

DialogTemplate ConfirmTemplate() {
  DialogTemplate d;
  d.id = 7205;
  // Unlike 7500, this dialog carries WS_VISIBLE and a caption of its own, and it leaves x and y
  // unset.
  d.style = kModalStyle | WS_VISIBLE;
  d.caption = "Подтверждение";
  d.font_name = "MS Sans Serif";
  d.font_size = 8;
  d.cx = 180, d.cy = 92;
  // Four 35-wide buttons step 42 units apart (9, 51, 93, 135), so the last ends at 170 inside the
  // 180-wide dialog; the group box (y 4 to 59) frames the text and the 16x16 CONFIRM icon above
  // them.
  d.controls = {
      {6, "BUTTON", kDefaultButton, "Да", 9, 69, 35, 14},
      {7, "BUTTON", kButton, "Нет", 51, 69, 35, 14},
      {101, "BUTTON", kButton, "Все", 93, 69, 35, 14},
      {2, "BUTTON", kButton, "Отказ", 135, 69, 35, 14},
      {100, "STATIC", WS_CHILD | WS_VISIBLE | SS_CENTER, "", 31, 14, 135, 40},
      {-1, "BUTTON", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, "", 8, 4, 164, 55},
      {-1, "STATIC", WS_CHILD | WS_VISIBLE | SS_ICON, "CONFIRM", 13, 18, 16, 16},
  };
  return d;
}

}  // namespace

// The message box comes first and the confirmation dialog second; the table then appends the
// address dialogs after both.
std::vector<DialogTemplate> DiagDialogTemplates() { return {MessageBoxTemplate(), ConfirmTemplate()}; }
