// Dialogs 7201, 7202 and 7203: one record's texts, checked on OK (address_validation.h); a
// refusal is shown in the library's message box and sends the focus to its field.
#include "ulmex/addressbook/address_edit_dialogs.h"

#include <string>

#include "platform/codepage.h"
#include "platform/dialog.h"
#include "platform/resources.h"
#include "platform/window.h"
#include "ulmex/addressbook/address_validation.h"
#include "ulmex/addressbook/the_dictionary.h"
#include "ulmex/core/library_state.h"
#include "ulmex/diag/dialog_helpers.h"
#include "ulmex/diag/message_box.h"
#include "ulmex/ulmex.h"

using namespace platform;

namespace ulmex {

namespace {

constexpr uint16_t kInformationOk = 0x2040;  // task-modal, information icon, "Ok"

// Controls.
constexpr int kDescriptionEdit = 135;  // 7201: description; 7202: the external address
constexpr int kNameEdit = 136;
constexpr int kHostEdit = 137;
constexpr int kCommentEdit = 138;
constexpr int kGroupNameEdit = 139;
// Labels the dialog relabels when the record is a gateway.
constexpr int kAddresseeLabel = 200;
constexpr int kNameLabel = 201;
constexpr int kHostLabel = 202;

// Most characters read from each field; a longer text is cut there, and still refused.
constexpr int kDescriptionRead = 58;
constexpr int kNameRead = 16;
constexpr int kHostRead = 12;
// In 7202 the external address is typed into the description control, kDescriptionEdit.
constexpr int kAddressRead = 240;
constexpr int kCommentRead = 57;

// Built on Run's stack and handed to the dialog as its lparam. The dialog procedures read it back
// through DialogParams.
struct EditParams {
  TAdrDictionary* dictionary;
  TBaseAdr* record;
};

// The buffer holds most characters plus the terminator. GetDlgItemText returns the count it
// copied, and the string is cut to that. With most = 16 the buffer is 17 bytes, so a 20-character
// entry comes back as its first 16.
std::string FieldText(HWND dialog, int id, int most) {
  std::string text(static_cast<size_t>(most) + 1, '\0');
  const UINT length = GetDlgItemText(dialog, id, text.data(), static_cast<int>(text.size()));
  text.resize(length);
  return text;
}

// Both address and description map to kDescriptionEdit, because 7202 uses that control for the
// address. The return after the switch covers a value outside the listed enumerators.
int ControlOf(AddressField field) {
  switch (field) {
    case AddressField::description: return kDescriptionEdit;
    case AddressField::name: return kNameEdit;
    case AddressField::host: return kHostEdit;
    case AddressField::comment: return kCommentEdit;
    case AddressField::address: return kDescriptionEdit;
    case AddressField::groupName: return kGroupNameEdit;
  }
  return kDescriptionEdit;
}

// The message of the refusal in the library's message box; the focus then goes to its field.
void Refuse(HWND dialog, const Refusal& refusal) {
  char text[300];
  // If the string resource cannot be loaded, the box is still shown, with an empty text.
  if (platform::LoadString(LibraryInstance(), refusal.text, text, sizeof text) <= 0) text[0] = '\0';
  // Passing the text through "%s" keeps a '%' in the message from being read as a format.
  ShowMessage(kInformationOk, cp1251_literal("QZ:Электронная почта"), "%s", text);
  SetFocus(GetDlgItem(dialog, ControlOf(refusal.field)));
}

// Run turns the result 1 into success. The dictionary is marked for saving only here, after the
// checks passed and the record was changed.
void Accepted(HWND dialog, EditParams& params) {
  params.dictionary->modified = 1;
  EndDialog(dialog, 1);
}

EditParams* Begin(HWND dialog, LPARAM lparam) {
  auto* params = reinterpret_cast<EditParams*>(lparam);
  // Stores the parameters so that later WM_COMMAND messages can find them.
  SetDialogParams(dialog, params);
  CenterDialog(dialog);
  return params;
}

int Run(HWND owner, DLGPROC procedure, int templateId, TAdrDictionary& dictionary, TBaseAdr* record) {
  // A null record opens no dialog and counts as cancelled.
  if (!record) return 0;
  EditParams params{&dictionary, record};
  const int result = RunDialog(owner, procedure, templateId, reinterpret_cast<LPARAM>(&params));
  // Any result other than 1, such as Cancel's 0 or a failure, is reported as 0.
  return result == 1 ? 1 : 0;
}

}  // namespace

int OpenAddresseeDialog(HWND owner, TAdrDictionary& dictionary, TAddresse* record) {
  return Run(owner, DLGADRWNDPROC, kAddresseeDialogId, dictionary, record);
}

int OpenExternalDialog(HWND owner, TAdrDictionary& dictionary, TExtAddresse* record) {
  return Run(owner, DLGEXTADRWNDPROC, kExternalDialogId, dictionary, record);
}

int OpenGroupNameDialog(HWND owner, TAdrDictionary& dictionary, TAddresse* record) {
  return Run(owner, DLGGROUPNAMEWNDPROC, kGroupNameDialogId, dictionary, record);
}

// The dictionary theDictionary returns takes its ids through NewRecordId. Any other dictionary
// takes them from its own NewId.
int32_t NewIdFor(TAdrDictionary& dictionary) {
  return &dictionary == theDictionary() ? NewRecordId() : dictionary.NewId();
}

}  // namespace ulmex

using ulmex::EditParams;

extern "C" BOOL DLGADRWNDPROC(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  using namespace ulmex;
  if (message == WM_INITDIALOG) {
    EditParams* params = Begin(dialog, lparam);
    // A record that is not a TAddresse leaves the fields empty.
    auto* record = params ? dynamic_cast<TAddresse*>(params->record) : nullptr;
    if (record) {
      SetDlgItemText(dialog, kDescriptionEdit, WinText(record->description()).c_str());
      SetDlgItemText(dialog, kNameEdit, record->name());
      SetDlgItemText(dialog, kHostEdit, record->host());
      // The same dialog edits gateways. Only its caption and labels change, and the same three
      // fields are read.
      if (record->adrKind == akGateway) {
        SetWindowText(dialog, cp1251_literal("Ввод/Редактирование имени Шлюза"));
        SetDlgItemText(dialog, kAddresseeLabel, cp1251_literal("Название Шлюза"));
        SetDlgItemText(dialog, kNameLabel, cp1251_literal("Почтовый ящик"));
        SetDlgItemText(dialog, kHostLabel, cp1251_literal("Узел"));
      }
    }
    return TRUE;
  }
  // Messages other than WM_INITDIALOG and WM_COMMAND go to the default dialog handling.
  if (message != WM_COMMAND) return FALSE;
  auto* params = DialogParams<EditParams>(dialog);
  switch (LOWORD(wparam)) {
    case IDOK: {
      auto* record = params ? dynamic_cast<TAddresse*>(params->record) : nullptr;
      // Without a fitting record, OK leaves the dialog open and changes nothing.
      if (!record) return TRUE;
      const std::string description = FieldText(dialog, kDescriptionEdit, kDescriptionRead);
      const std::string name = FieldText(dialog, kNameEdit, kNameRead);
      const std::string host = FieldText(dialog, kHostEdit, kHostRead);
      // The gateway-name check runs only when the three fields have passed their own checks.
      std::optional<Refusal> refusal = CheckAddressee(description, name, host);
      // A gateway's name names its file: two gateways must not share one.
      if (!refusal && record->adrKind == akGateway) refusal = CheckGatewayName(*params->dictionary, name, record);
      // After a refusal the dialog stays open and the record keeps its old texts.
      if (refusal) {
        Refuse(dialog, *refusal);
        return TRUE;
      }
      // The record is changed only once every check has passed.
      ApplyAddressee(*record, description, name, host);
      Accepted(dialog, *params);
      return TRUE;
    }
    case IDCANCEL: EndDialog(dialog, 0); return TRUE;
    default: return FALSE;
  }
}

extern "C" BOOL DLGEXTADRWNDPROC(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  using namespace ulmex;
  if (message == WM_INITDIALOG) {
    EditParams* params = Begin(dialog, lparam);
    auto* record = params ? dynamic_cast<TExtAddresse*>(params->record) : nullptr;
    if (record) {
      // The external addressee's description goes to the comment control, and its address to
      // kDescriptionEdit.
      SetDlgItemText(dialog, kCommentEdit, WinText(record->description()).c_str());
      SetDlgItemText(dialog, kDescriptionEdit, WinText(record->address()).c_str());
    }
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  auto* params = DialogParams<EditParams>(dialog);
  switch (LOWORD(wparam)) {
    case IDOK: {
      auto* record = params ? dynamic_cast<TExtAddresse*>(params->record) : nullptr;
      if (!record) return TRUE;
      const std::string address = FieldText(dialog, kDescriptionEdit, kAddressRead);
      const std::string comment = FieldText(dialog, kCommentEdit, kCommentRead);
      // Both texts are checked together; the refusal names the field that gets the focus.
      if (std::optional<Refusal> refusal = CheckExternal(comment, address)) {
        Refuse(dialog, *refusal);
        return TRUE;
      }
      ApplyExternal(*record, comment, address);
      Accepted(dialog, *params);
      return TRUE;
    }
    case IDCANCEL: EndDialog(dialog, 0); return TRUE;
    default: return FALSE;
  }
}

extern "C" BOOL DLGGROUPNAMEWNDPROC(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  using namespace ulmex;
  if (message == WM_INITDIALOG) {
    EditParams* params = Begin(dialog, lparam);
    // The initial text is taken from any record kind. OK, however, accepts only a TAddresse.
    if (params && params->record) SetDlgItemText(dialog, kGroupNameEdit, WinText(params->record->description()).c_str());
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  auto* params = DialogParams<EditParams>(dialog);
  switch (LOWORD(wparam)) {
    case IDOK: {
      auto* record = params ? dynamic_cast<TAddresse*>(params->record) : nullptr;
      if (!record) return TRUE;
      // The group name is stored as the record's description, so it is read with the description's
      // limit.
      const std::string name = FieldText(dialog, kGroupNameEdit, kDescriptionRead);
      if (std::optional<Refusal> refusal = CheckGroupName(name)) {
        Refuse(dialog, *refusal);
        return TRUE;
      }
      // Only the group name is changed; the record's other texts stay as they were.
      ApplyGroupName(*record, name);
      Accepted(dialog, *params);
      return TRUE;
    }
    case IDCANCEL: EndDialog(dialog, 0); return TRUE;
    default: return FALSE;
  }
}
