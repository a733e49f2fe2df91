// The sort-order dialog ("SORT_ADR") and the order it chooses for the selection dialog's
// lists: by description, by mail name or by node. Until a choice is made the lists keep the
// dictionary's order.
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/window.h"
#include "ulmex/addressbook/address_edit_dialogs.h"
#include "ulmex/core/library_state.h"
#include "ulmex/diag/dialog_helpers.h"
#include "ulmex/ulmex.h"

using namespace platform;

namespace ulmex {

namespace {

// The radio buttons of choices 1 to 3.
constexpr int kChoiceButtons[] = {140, 132, 141};

// The choice the dialog opens with, 1 to 3 (the procedure is exported: a client that runs the
// template itself sets it through the opener).
int sortOrder = 1;
AddressOrder addressOrder = kOrderAsStored;

}  // namespace

AddressOrder CurrentAddressOrder() { return addressOrder; }

void SetAddressOrder(AddressOrder order) {
  addressOrder = order >= kOrderAsStored && order <= kOrderByNode ? order : kOrderAsStored;
}

int ChooseSortOrder(HWND owner, int choice) {
  sortOrder = (choice < 0 || choice > 2) ? 1 : choice + 1;
  const HWND focus = GetFocus();
  const int result = DialogBoxParam(LibraryInstance(), kSortOrderTemplate, owner, DLGSORTADRESSEWNDPROC, 0);
  SetFocus(focus);
  if (result < 1 || result > 3) return choice;
  SetAddressOrder(static_cast<AddressOrder>(result - 1));
  return result - 1;
}

}  // namespace ulmex

extern "C" BOOL DLGSORTADRESSEWNDPROC(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  using namespace ulmex;
  if (message == WM_INITDIALOG) {
    CenterDialog(dialog);
    for (int i = 0; i < 3; ++i)
      CheckDlgButton(dialog, kChoiceButtons[i], sortOrder == i + 1 ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  switch (LOWORD(wparam)) {
    case IDOK: {
      int chosen = 0;
      for (int i = 0; i < 3 && chosen == 0; ++i)
        if (IsDlgButtonChecked(dialog, kChoiceButtons[i]) == BST_CHECKED) chosen = i + 1;
      EndDialog(dialog, chosen);
      return TRUE;
    }
    case IDCANCEL: EndDialog(dialog, 0); return TRUE;
    default: return FALSE;
  }
}
