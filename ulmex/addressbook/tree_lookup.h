// Searches of the group tree that work on any node by walking it. The dictionary answers the
// same questions for its own tree through the records' tracked references
// (TAdrDictionary::FindKnot, FindMember), falling back to these walks when a record is shown
// in more than one place. No search moves a list's cursor.
#pragma once

#include <cstdint>

#include "ulmex/addressbook/address_records.h"
#include "ulmex/addressbook/element_list.h"

namespace ulmex {

// The record an element of the tree refers to (a leaf's or a node's `ref`), or null.
TBaseAdr* RecordOf(TElement* element);

// The node itself when its record has the id; otherwise, depth first in element order: a
// sub-node whose record has the id, or the node that holds a leaf whose record has the id.
// Null when nothing matches.
TEList* FindKnot(TEList* node, int32_t id);

// The element of the node (leaf or sub-node) that refers to the record, or null.
TElement* FindMember(TEList* node, const TBaseAdr* record);

}  // namespace ulmex
