// The options dialog (101). Positions and sizes in dialog units.
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/window.h"
#include "vantrel/notifier_state.h"
#include "vantrel/resources/vantrel_resources.h"

using namespace platform;

namespace vantrel {

std::vector<DialogTemplate> OptionsDialogTemplates() {
  DialogTemplate d;
  d.id = kOptionsDialog;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  d.caption = "Настройки Vantrel";
  d.font_name = "MS Sans Serif";
  d.font_size = 8;
  d.x = 13, d.y = 27, d.cx = 194, d.cy = 190;
  constexpr DWORD kText = WS_CHILD | WS_VISIBLE;
  constexpr DWORD kCheck = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
  constexpr DWORD kButton = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
  d.controls = {
      // The labels have ids of their own: the Qt backend takes a dialog whose control 0xFFFF
      // is a STATIC for a message box.
      {120, "STATIC", kText | SS_ICON, "#1", 4, 6, 16, 16},
      {121, "STATIC", kText | SS_RIGHT | SS_NOPREFIX, "Опрашивать почтовый ящик каждые", 14, 10, 134, 9},
      {102, "EDIT", kText | WS_BORDER | WS_TABSTOP | ES_CENTER, "", 150, 8, 20, 12},
      {122, "STATIC", kText | SS_LEFT, "мин.", 173, 10, 19, 9},
      {128, "STATIC", kText | SS_CENTER, "", 8, 26, 178, 9},
      {106, "BUTTON", kCheck, "Проверка прихода конвертов QZ:Почты", 8, 40, 178, 11},
      {108, "BUTTON", kText | BS_GROUPBOX, "Действия при приходе документа", 6, 56, 182, 108},
      {104, "BUTTON", kCheck, "Текстовое сообщение о приходе конверта", 12, 68, 170, 11},
      {105, "BUTTON", kCheck, "Запуск соответствующей программы", 12, 82, 170, 11},
      {110, "BUTTON", kCheck, "Запуск QZ:Почты для DOS", 12, 96, 150, 11},
      {111, "BUTTON", kButton, "...", 166, 95, 16, 12},
      {109, "BUTTON", kCheck, "Проигрывание wav - файла", 12, 112, 170, 11},
      {103, "EDIT", kText | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, "", 12, 128, 150, 12},
      {107, "BUTTON", kButton, "...", 166, 128, 16, 12},
      // Beyond the alerts above: a notification of the desktop, on unless turned off here.
      {112, "BUTTON", kCheck, "Уведомление на рабочем столе", 12, 146, 170, 11},
      {1, "BUTTON", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, "OK", 8, 170, 54, 14},
      {2, "BUTTON", kButton, "Отменить", 70, 170, 54, 14},
      {kHelpButton, "BUTTON", kButton, "Помощь", 132, 170, 54, 14},
  };
  return {d};
}

}  // namespace vantrel
