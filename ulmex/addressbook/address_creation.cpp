/*
 * Links a newly made record into the dictionary: into the owning list of its kind, and into the
 * group tree as a leaf or node. Each function sets the record's kind first. Steps that fail after
 * the list took the record are undone in reverse, so a false return leaves the record in no list
 * and no tree.
 */
#include "ulmex/addressbook/address_creation.h"

#include "ulmex/addressbook/tree_lookup.h"

namespace ulmex {

namespace {

// Appends a leaf for the record at the node's tail. On failure only the leaf is deleted, never the
// record.
bool AppendLeaf(TEList* node, TBaseAdr* record) {
  auto* leaf = new TXReference(record);
  if (node->Insert(-1, leaf)) return true;
  delete leaf;
  return false;
}

}  // namespace

bool IsGatewayNode(const TEList* node) {
  // RecordOf takes a non-const node, hence the cast. The parent test keeps the root out.
  const TBaseAdr* record = node ? RecordOf(const_cast<TEList*>(node)) : nullptr;
  return node && node->parent && record && record->adrKind == akGateway;
}

bool JoinIndividual(TAdrDictionary& dictionary, TAddresse* record, TEList* node) {
  record->adrKind = akIndividual;
  if (!dictionary.individuals.Insert(-1, record)) return false;
  bool linked = AppendLeaf(&dictionary.tree, record);
  // At the root a single leaf is enough. Under another node the record is shown twice: at the root
  // and in that node.
  if (linked && node && node != &dictionary.tree) linked = AppendLeaf(node, record);
  if (!linked) {
    // Removes any leaf already linked, the root's included, before the record leaves the list.
    dictionary.PurgeReferences(record);
    dictionary.individuals.DetachElement(record);
    return false;
  }
  return true;
}

bool JoinGroup(TAdrDictionary& dictionary, TAddresse* record, TEList* node, bool first) {
  record->adrKind = akGroup;
  if (!node) node = &dictionary.tree;
  auto* knot = new TKnot(1, node, record);
  if (!node->Insert(first ? 0 : -1, knot)) {
    delete knot;
    return false;
  }
  if (dictionary.groups.Insert(-1, record)) return true;
  node->RemoveElement(knot);
  return false;
}

bool JoinExternal(TAdrDictionary& dictionary, TExtAddresse* record, TEList* gatewayNode) {
  auto* gateway = gatewayNode ? dynamic_cast<TAddresse*>(RecordOf(gatewayNode)) : nullptr;
  // Only a node whose record is a gateway can hold external addressees.
  if (!gateway || gateway->adrKind != akGateway) return false;
  record->adrKind = akExternal;
  record->gatewayId = gateway->id();
  record->gateway = gateway;
  if (!dictionary.externals.Insert(-1, record)) return false;
  // The leaf goes under the given gateway node only, never under the root.
  if (AppendLeaf(gatewayNode, record)) return true;
  dictionary.externals.DetachElement(record);
  return false;
}

}  // namespace ulmex
