// New records join the dictionary: each into the list of its kind and into the group tree
// where the user made it. Shared by the type dialog, the selection dialog and the library's
// editing exports. Each returns false, and leaves the record the caller's, when the lists
// cannot take it.
#pragma once

#include "ulmex/addressbook/address_dictionary.h"

namespace ulmex {

// An individual addressee: a leaf at the root and, under another node, one more leaf there.
bool JoinIndividual(TAdrDictionary& dictionary, TAddresse* record, TEList* node);
// A group: a node of its own under the given node, first or last among its elements.
bool JoinGroup(TAdrDictionary& dictionary, TAddresse* record, TEList* node, bool first);
// An external addressee under its gateway's node; it takes that gateway.
bool JoinExternal(TAdrDictionary& dictionary, TExtAddresse* record, TEList* gatewayNode);

// True for the node of a gateway (not the root, whose record is a group).
bool IsGatewayNode(const TEList* node);

}  // namespace ulmex
