// The small modal dialogs that edit one address record: the addressee dialog 7201 (in its
// gateway form for a gateway), the external-addressee dialog 7202 and the group-name dialog
// 7203; the type dialog 7204 that creates a record of a chosen kind and links it into the
// tree; and the sort-order dialog "SORT_ADR" that chooses the order of the selection
// dialog's lists.
//
// The openers run a dialog over the owner on one record of the dictionary and return 1 for
// OK, 0 for cancel. Each dialog keeps what it works on with its own window.
#pragma once

#include <cstdint>

#include "platform/types.h"
#include "ulmex/addressbook/address_dictionary.h"

namespace ulmex {

constexpr int kAddresseeDialogId = 7201;
constexpr int kExternalDialogId = 7202;
constexpr int kGroupNameDialogId = 7203;
constexpr int kNewAddressDialogId = 7204;
constexpr const char* kSortOrderTemplate = "SORT_ADR";

// Kinds the type dialog may create (its allowedKinds).
enum AllowedKind : unsigned {
  kAllowIndividual = 1,
  kAllowGroup = 2,
  kAllowGateway = 4,
  kAllowExternal = 8,
};

// 7201 on an individual addressee or a gateway of the dictionary.
int OpenAddresseeDialog(platform::HWND owner, TAdrDictionary& dictionary, TAddresse* record);
// 7202 on an external addressee.
int OpenExternalDialog(platform::HWND owner, TAdrDictionary& dictionary, TExtAddresse* record);
// 7203 on a group.
int OpenGroupNameDialog(platform::HWND owner, TAdrDictionary& dictionary, TAddresse* record);

// The kinds the type dialog offers for a node of the tree: with context 0 groups and gateways;
// otherwise at the root individuals, groups and gateways, in a group's node individuals and
// groups, in a gateway's node external addressees.
unsigned AllowedKindsFor(const TAdrDictionary& dictionary, const TEList* node, int context);
// 7204: the user chooses a kind and fills in a new record of it, which joins the dictionary
// under the node (a gateway at the root, an external addressee under its gateway). Returns
// the editing dialog's result; 0 when nothing was chosen or the record was refused.
int OpenNewAddress(platform::HWND owner, TAdrDictionary& dictionary, TEList* node, int context);

// An id for a new record of the dictionary: ordered with the other programs of the
// workstation for theDictionary. 0 when the ids are used up.
int32_t NewIdFor(TAdrDictionary& dictionary);

// The order of the selection dialog's lists.
enum AddressOrder : int {
  kOrderAsStored = -1,    // the order of the dictionary
  kOrderByDescription = 0,
  kOrderByMailName = 1,   // the address text: NAME.NODE, GATEWAY.NODE\address, a group's name
  kOrderByNode = 2,       // node, then mail name
};
AddressOrder CurrentAddressOrder();
void SetAddressOrder(AddressOrder order);
// "SORT_ADR" with the choice 0..2 checked (a larger one counts as 0): the choice the user
// made, or the given one when the dialog was cancelled.
int ChooseSortOrder(platform::HWND owner, int choice);

}  // namespace ulmex
