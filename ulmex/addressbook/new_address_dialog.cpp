// Dialog 7204: the kind of a new address, then the editing dialog of that kind on a new
// record, which joins the dictionary when the user accepts it.
#include <memory>

#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/window.h"
#include "ulmex/addressbook/address_creation.h"
#include "ulmex/addressbook/address_edit_dialogs.h"
#include "ulmex/addressbook/gateway_names.h"
#include "ulmex/addressbook/tree_lookup.h"
#include "ulmex/diag/dialog_helpers.h"
#include "ulmex/ulmex.h"

using namespace platform;

namespace ulmex {

namespace {

constexpr int kIndividualButton = 130;
constexpr int kGroupButton = 131;
constexpr int kExternalButton = 132;
constexpr int kGatewayButton = 134;

// Ties a radio button to the kind bit it offers; the same bits make up allowedKinds.
struct KindButton {
  int id;
  unsigned kind;
};
// In the order the checked button is looked for.
constexpr KindButton kKindButtons[] = {
    {kIndividualButton, kAllowIndividual},
    {kGroupButton, kAllowGroup},
    {kGatewayButton, kAllowGateway},
    {kExternalButton, kAllowExternal},
};

// Handed to the dialog through its lparam from OpenNewAddress's stack; valid while the modal
// dialog runs.
struct NewAddressParams {
  TAdrDictionary* dictionary;
  TEList* targetNode;
  unsigned allowedKinds;
};

// A new record of the kind, filled in by its editing dialog and joined to the dictionary;
// 0 when the user cancelled or the dictionary could not take it (the record is gone then).
int CreateRecord(HWND owner, NewAddressParams& params, unsigned kind) {
  TAdrDictionary& dictionary = *params.dictionary;
  // Id 0 means none is left: nothing is created and the caller sees a cancel.
  const int32_t id = NewIdFor(dictionary);
  if (id == 0) return 0;
  if (kind == kAllowExternal) {
    auto record = std::make_unique<TExtAddresse>();
    record->SetId(id);
    // Any result but 1 is a cancel; the unique_ptr then deletes the unsaved record.
    if (OpenExternalDialog(owner, dictionary, record.get()) != 1) return 0;
    if (!JoinExternal(dictionary, record.get(), params.targetNode)) return 0;
    // Released only after a successful join, when the dictionary holds the record.
    record.release();
    return 1;
  }
  auto record = std::make_unique<TAddresse>();
  record->SetId(id);
  switch (kind) {
    case kAllowIndividual:
      record->adrKind = akIndividual;
      if (OpenAddresseeDialog(owner, dictionary, record.get()) != 1) return 0;
      if (!JoinIndividual(dictionary, record.get(), params.targetNode)) return 0;
      break;
    case kAllowGroup:
      record->adrKind = akGroup;
      if (OpenGroupNameDialog(owner, dictionary, record.get()) != 1) return 0;
      if (!JoinGroup(dictionary, record.get(), params.targetNode, true)) return 0;
      break;
    case kAllowGateway:
      record->adrKind = akGateway;
      if (OpenAddresseeDialog(owner, dictionary, record.get()) != 1) return 0;
      // Refused when another gateway's name leads to the same file.
      if (!AddGateway(dictionary, record.get())) return 0;
      break;
    default:
      return 0;
  }
  record.release();
  return 1;
}

}  // namespace

// Context 0 offers groups and gateways. Otherwise a null or root node offers individuals, groups
// and gateways, a group node individuals and groups, a gateway node only externals, and any other
// node nothing.
unsigned AllowedKindsFor(const TAdrDictionary& dictionary, const TEList* node, int context) {
  (void)dictionary;
  if (context == 0) return kAllowGroup | kAllowGateway;
  if (!node || !node->parent) return kAllowIndividual | kAllowGroup | kAllowGateway;
  const TBaseAdr* record = RecordOf(const_cast<TEList*>(node));
  if (record && record->adrKind == akGroup) return kAllowIndividual | kAllowGroup;
  if (record && record->adrKind == akGateway) return kAllowExternal;
  return 0;
}

int OpenNewAddress(HWND owner, TAdrDictionary& dictionary, TEList* node, int context) {
  // Set before the dialog opens, so it stays set when the user cancels.
  dictionary.modified = 1;
  // A null node means the root of the tree.
  if (!node) node = &dictionary.tree;
  NewAddressParams params{&dictionary, node, AllowedKindsFor(dictionary, node, context)};
  // Groups are not made inside a gateway: they go beside it.
  if (context == 0 && IsGatewayNode(node)) params.targetNode = node->parent;
  // The dialog ends with CreateRecord's 1 or 0, so only a created record gives 1.
  return RunDialog(owner, DLGTYPEADRWNDPROC, kNewAddressDialogId, reinterpret_cast<LPARAM>(&params)) == 1 ? 1 : 0;
}

}  // namespace ulmex

extern "C" BOOL DLGTYPEADRWNDPROC(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  using namespace ulmex;
  if (message == WM_INITDIALOG) {
    auto* params = reinterpret_cast<NewAddressParams*>(lparam);
    // Stored on the dialog so the OK handler finds the same params.
    SetDialogParams(dialog, params);
    CenterDialog(dialog);
    // Kinds not allowed are disabled, and every button starts unchecked: OK with none checked ends
    // with 0.
    for (const KindButton& button : kKindButtons) {
      const bool allowed = params && (params->allowedKinds & button.kind);
      EnableWindow(GetDlgItem(dialog, button.id), allowed ? TRUE : FALSE);
      CheckDlgButton(dialog, button.id, BST_UNCHECKED);
    }
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  switch (LOWORD(wparam)) {
    case IDOK: {
      auto* params = DialogParams<NewAddressParams>(dialog);
      int result = 0;
      // Only the first checked button in kKindButtons order counts; the loop stops at it even when
      // its kind is not allowed, leaving 0.
      for (const KindButton& button : kKindButtons) {
        if (IsDlgButtonChecked(dialog, button.id) != BST_CHECKED) continue;
        // The record's editing dialog is owned by this dialog.
        if (params && (params->allowedKinds & button.kind)) result = CreateRecord(dialog, *params, button.kind);
        break;
      }
      // The dialog closes whatever CreateRecord returned.
      EndDialog(dialog, result);
      return TRUE;
    }
    case IDCANCEL: EndDialog(dialog, 0); return TRUE;
    default: return FALSE;
  }
}
