// Dialogs of the address book: the selection dialog (7200), the addressee dialog (7201, also
// the gateway form), the external-addressee dialog (7202), the group-name dialog (7203), the
// type dialog (7204) and the sort-order dialog "SORT_ADR". Positions and sizes in dialog units.
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/window.h"
#include "ulmex/resources/ulmex_resources.h"

using namespace platform;

namespace {

// Every dialog shares this frame; DS_SETFONT makes the font name and size in the template apply.
constexpr DWORD kModalStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
constexpr DWORD kButton = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kDefaultButton = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON;
constexpr DWORD kEdit = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
constexpr DWORD kLeftText = WS_CHILD | WS_VISIBLE | SS_LEFT;
// LBS_NOTIFY makes the lists report selection changes and double clicks to the dialog.
constexpr DWORD kList = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY;
// Auto radio buttons check themselves and clear the others of their group.
constexpr DWORD kRadio = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON;

// Fills what all six dialogs share; each template then sets its own controls.
DialogTemplate Modal(ResourceId id, const char* caption, int cx, int cy) {
  DialogTemplate d;
  d.id = id;
  d.style = kModalStyle;
  d.caption = caption;
  d.font_name = "MS Sans Serif";
  d.font_size = 8;
  d.cx = cx, d.cy = cy;
  return d;
}

DialogTemplate SelectionTemplate() {
  // "Выбрать" is the default button, so Enter triggers it rather than OK.
  DialogTemplate d = Modal(7200, "  Выбор адресатов", 295, 184);
  // Ids 1 and 2 are the standard OK and cancel ids; controls with id -1 are plain labels the code
  // never addresses.
  d.controls = {
      {200, "LISTBOX", kList, "", 8, 20, 95, 90},
      {201, "LISTBOX", kList, "", 113, 20, 95, 90},
      {202, "LISTBOX", kList, "", 8, 127, 200, 53},
      {206, "BUTTON", kDefaultButton, "Выбрать", 216, 20, 71, 14},
      {203, "BUTTON", kButton, "Новый адресат", 216, 40, 71, 14},
      {204, "BUTTON", kButton, "Редактировать", 216, 60, 71, 14},
      {141, "BUTTON", kButton, "Удалить", 216, 80, 71, 14},
      {1, "BUTTON", kButton, "OK", 216, 127, 71, 14},
      {2, "BUTTON", kButton, "Отказ", 216, 147, 71, 14},
      {-1, "STATIC", kLeftText, " Адресаты", 8, 8, 40, 9},
      {208, "STATIC", kLeftText, "", 50, 8, 55, 8},
      {-1, "STATIC", kLeftText, "Группы адресатов", 114, 8, 83, 9},
      {-1, "STATIC", kLeftText, " Выбранные адресаты", 8, 115, 98, 10},
      {209, "BUTTON", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, " Раскрывать группы", 114, 114, 94, 11},
      // Outside the visible area: they do nothing.
      {207, "BUTTON", kButton, "<- &CC", 300, 193, 71, 14},
      {998, "BUTTON", kButton, "Помощь", 302, 213, 50, 14},
  };
  return d;
}

DialogTemplate AddresseeTemplate() {
  // Three edit fields: the full addressee on top, and name and node side by side beneath it.
  DialogTemplate d = Modal(7201, "Адресат", 184, 94);
  d.controls = {
      {135, "EDIT", kEdit, "", 8, 18, 168, 12},
      {136, "EDIT", kEdit, "", 8, 48, 77, 12},
      {137, "EDIT", kEdit, "", 96, 48, 80, 12},
      {1, "BUTTON", kDefaultButton, "Ok", 27, 70, 50, 14},
      {2, "BUTTON", kButton, "Отказ", 107, 70, 50, 14},
      {200, "STATIC", kLeftText, "  Адресат  ", 8, 8, 164, 9},
      {201, "STATIC", kLeftText, "  Имя", 8, 38, 74, 9},
      {202, "STATIC", kLeftText, "  Узел", 102, 38, 69, 9},
  };
  return d;
}

DialogTemplate ExternalTemplate() {
  // Edit id 135 is used here for the address line, below the comment field 138.
  DialogTemplate d = Modal(7202, "Адресат  внешней  почты", 187, 93);
  d.controls = {
      {138, "EDIT", kEdit, "", 8, 18, 170, 12},
      {135, "EDIT", kEdit, "", 8, 48, 170, 12},
      {-1, "STATIC", kLeftText, "  Комментарий", 8, 8, 100, 9},
      {-1, "STATIC", kLeftText, "  Адрес", 8, 38, 100, 9},
      {1, "BUTTON", kDefaultButton, "Ok", 27, 70, 50, 14},
      {2, "BUTTON", kButton, "Отказ", 110, 70, 50, 14},
  };
  return d;
}

DialogTemplate GroupNameTemplate() {
  DialogTemplate d = Modal(7203, "Ввод  имении  группы", 166, 63);
  // One edit field for the group's name.
  d.controls = {
      {139, "EDIT", kEdit, "", 8, 18, 150, 12},
      {-1, "STATIC", kLeftText, "  Имя", 8, 8, 100, 9},
      {1, "BUTTON", kDefaultButton, "Ok", 19, 40, 50, 14},
      {2, "BUTTON", kButton, "Отказ", 96, 40, 50, 14},
  };
  return d;
}

DialogTemplate TypeTemplate() {
  DialogTemplate d = Modal(7204, "Новый  адрес", 121, 106);
  // The group box only frames the radio buttons (it reaches y 73, below the last one at 58 plus
  // 10) and takes no input.
  d.controls = {
      {-1, "BUTTON", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, "  Тип  имени  адресата", 8, 6, 105, 67},
      {130, "BUTTON", kRadio | WS_GROUP, " Индивидуальное  имя", 14, 19, 90, 10},
      {131, "BUTTON", kRadio, " Групповое  имя", 14, 32, 90, 10},
      {134, "BUTTON", kRadio, " Шлюз", 14, 45, 90, 10},
      {132, "BUTTON", kRadio, " Внешний  адресат", 14, 58, 90, 10},
      {1, "BUTTON", kDefaultButton | WS_GROUP, "Ok", 12, 83, 39, 14},
      {2, "BUTTON", kButton, "Отмена", 70, 83, 39, 14},
  };
  return d;
}

// Our own template for the sort-order procedure: the order of the selection dialog's lists.
DialogTemplate SortOrderTemplate() {
  // Named by a string rather than a number; ids 132 and 141 repeat ids of other dialogs, which
  // only have to be unique within one dialog.
  DialogTemplate d = Modal("SORT_ADR", "Порядок  адресатов", 121, 93);
  d.controls = {
      {-1, "BUTTON", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, "  Упорядочить  по", 8, 6, 105, 54},
      {140, "BUTTON", kRadio | WS_GROUP, " Описанию", 14, 19, 90, 10},
      {132, "BUTTON", kRadio, " Почтовому  имени", 14, 32, 90, 10},
      {141, "BUTTON", kRadio, " Узлу", 14, 45, 90, 10},
      {1, "BUTTON", kDefaultButton | WS_GROUP, "Ok", 12, 70, 39, 14},
      {2, "BUTTON", kButton, "Отмена", 70, 70, 39, 14},
  };
  return d;
}

}  // namespace

std::vector<DialogTemplate> AddressDialogTemplates() {
  // Returned in the order of their numbers, with the named template last.
  return {SelectionTemplate(), AddresseeTemplate(), ExternalTemplate(), GroupNameTemplate(), TypeTemplate(),
          SortOrderTemplate()};
}
