// Resources of the send-letter dialog: dialog 130 and its texts (2000..2099). Positions and
// sizes in dialog units.
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/window.h"
#include "vantrel/notifier_state.h"
#include "vantrel/resources/vantrel_resources.h"
#include "vantrel/send_letter_ids.h"

using namespace platform;

namespace vantrel {

// Builds the single template of dialog 130: an address combo box, a subject field and a multi-line
// text field. Buttons give command 1 to send, 2 to refuse, and help.
std::vector<DialogTemplate> SendLetterDialogTemplates() {
  DialogTemplate d;
  d.id = kSendLetterDialog;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  d.caption = "Посылка письма";
  d.font_name = "MS Sans Serif";
  d.font_size = 8;
  // Placement and size in dialog units, which scale with the 8-point font named by DS_SETFONT.
  d.x = 42, d.y = 40, d.cx = 215, d.cy = 163;
  constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
  constexpr DWORD kButton = kChild | WS_TABSTOP | BS_PUSHBUTTON;
  // The combo box's height of 80 includes its drop-down list. ES_WANTRETURN makes Enter break
  // lines in the text field instead of pressing the default Send button.
  d.controls = {
      // The labels carry ids of their own: the Qt backend takes a dialog whose control 0xFFFF
      // is a STATIC for a message box.
      {kLetterAddressLabel, "STATIC", kChild | SS_RIGHT | SS_NOPREFIX, "Адрес:", 4, 8, 26, 9},
      {kLetterAddress, "COMBOBOX", kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL, "", 34, 6,
       175, 80},
      {kLetterSubjectLabel, "STATIC", kChild | SS_RIGHT | SS_NOPREFIX, "Тема:", 4, 24, 26, 9},
      {kLetterSubject, "EDIT", kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, "", 34, 22, 175, 12},
      {kLetterText, "EDIT",
       kChild | WS_BORDER | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN, "", 6, 40, 203,
       98},
      {1, "BUTTON", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, "Отправить", 6, 144, 60, 14},
      {2, "BUTTON", kButton, "Отказаться", 77, 144, 60, 14},
      {kHelpButton, "BUTTON", kButton, "Помощь", 149, 144, 60, 14},
  };
  // A list of one, appended by BuildTable to the other parts' dialogs.
  return {d};
}

// Texts 2000..2099 of the send-letter dialog, stored in UTF-8 and handed out in code page 1251
// like the notifier's texts.
std::vector<StringResource> SendLetterStrings() {
  return {
      {kStrBadAddress, "Неверный адрес"},
      {kStrEmptySubject, "Заголовок конверта должен иметь ненулевую длину"},
      {kStrLetterNotSent, "Письмо не отправлено"},
      {kStrMailProgramRunning,
       "Запущена QZ:Почта или QZ:Документооборот: пока они работают, Vantrel не обращается к почте. "
       "Отправьте письмо из запущенной программы или закройте её и нажмите \"Отправить\" ещё раз."},
      {kStrLibraryUnavailable,
       "Не удалось начать работу с почтовой библиотекой ulmex.dll (библиотека не найдена или почта "
       "не настроена). Письмо не отправлено."},
      {kStrTextFileFailed, "Не удалось записать текст письма во временный файл. Письмо не отправлено."},
      {kStrSendFailed,
       "Почтовая библиотека не смогла передать конверт в почтовое отделение. Письмо не отправлено; "
       "его копия осталась в локальном почтовом ящике, откуда её можно отправить из QZ:Почты."},
      {kStrSavedForLater,
       "Связи с почтовым отделением нет. Письмо сохранено в локальном почтовом ящике и будет "
       "отправлено позже из QZ:Почты."},
      {kStrSavedCaption, "Письмо сохранено"},
  };
}

}  // namespace vantrel
