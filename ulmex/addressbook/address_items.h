// Address items (EMADDRESSITEM) made from the records of the address book, and the arrays of
// them that the address functions hand to clients: members of a group, listed or expanded.
#pragma once

#include <string>

#include "ulmex/addressbook/address_records.h"
#include "ulmex/addressbook/element_list.h"
#include "ulmex/envelope.h"

namespace ulmex {

// The address text of the record's item: the mail name of an individual addressee or a
// gateway, the description of a group or of an addressee without a mail name, the gateway's
// mail name, "\" and the address of an external addressee; trailing blanks, tabs and line
// feeds removed.
std::string ItemAddressText(const TBaseAdr& record);
// The item kind (EML_ADDR_*) of the record.
uint8_t ItemKind(const TBaseAdr& record);

// A new item (malloc'ed, freed with the array functions) made from the record: its address
// text, its description as name text, its id; stamp, state and reserved fields zero.
EMADDRESSITEM* MakeItem(const TBaseAdr& record);
// True when some item of the array has exactly the record's address text (case included).
bool ContainsItem(const EMADDRESSITEMARRAY* array, const TBaseAdr& record);
// Appends MakeItem (record); false when the array is full (nothing appended).
bool AddRecord(EMADDRESSITEMARRAY* array, const TBaseAdr& record);

// Appends every individual and external addressee at every depth below the node, in order,
// each address text once (texts already in the array count too). Gateways are left out.
void ExpandGroup(EMADDRESSITEMARRAY* array, TEList* node);
// Appends the record of every element of the node (sub-groups and gateways as one item
// each), each address text once.
void ListMembers(EMADDRESSITEMARRAY* array, TEList* node);

}  // namespace ulmex
