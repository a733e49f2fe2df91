// Deletion of records from the dictionary, as the user sees them in one node of the tree:
//
//   node             record            effect, after a yes
//   root             individual        every leaf of it in the tree, then the record
//   root             group             its members (each asked about), then the group
//   root             gateway           its external addressees (each asked about); when all went,
//                                      the gateway with its node
//   a group's node   individual/ext.   only its leaf in this group
//   a group's node   group             as at the root: the sub-group record itself is deleted
//   a gateway's node any               every leaf of it, then the record from the externals
//
// A refusal ("Нет", "Отказ") keeps the record and makes the enclosing group or gateway stay.
// A group shown in several places loses all of them, after the members of each were offered.
#include <unordered_set>

#include "ulmex/addressbook/address_dictionary.h"
#include "ulmex/addressbook/delete_confirmation.h"
#include "ulmex/addressbook/tree_lookup.h"

namespace ulmex {

int16_t TAdrDictionary::DeleteFromGroup(TEList* node, TBaseAdr* record) {
  ResetConfirmState();
  deleting_.clear();
  activeNodes_.clear();
  return DeleteEntry(node, record);
}

int16_t TAdrDictionary::DeleteEntry(TEList* node, TBaseAdr* record) {
  if (!node || !record) return 1;
  if (!node->parent) {
    switch (record->adrKind) {
      case akIndividual:
        if (!ConfirmDelete(*record)) return 0;
        PurgeReferences(record);
        DestroyRecord(individuals, record);
        return 1;
      case akGroup:
        return DeleteGroup(node, record);
      case akGateway:
        return DeleteGateway(node, record);
      default:
        return 1;
    }
  }
  TBaseAdr* shown = RecordOf(node);
  if (!shown) return 1;
  if (shown->adrKind == akGroup) {
    if (record->adrKind == akIndividual || record->adrKind == akExternal) {
      if (!ConfirmDelete(*record)) return 0;
      if (TElement* leaf = FindMember(node, record)) {
        node->RemoveElement(leaf);
        modified = 1;
      }
      return 1;
    }
    if (record->adrKind == akGroup) return DeleteGroup(node, record);
    return 1;
  }
  if (shown->adrKind == akGateway) {
    if (!ConfirmDelete(*record)) return 0;
    PurgeReferences(record);
    DestroyRecord(externals, record);
    return 1;
  }
  return 1;
}

int16_t TAdrDictionary::DeleteMembers(TEList* node) {
  activeNodes_.push_back(node);
  int16_t all = 1;
  int16_t members = node->count;
  std::unordered_set<const TElement*> offered;
  node->Select(0);
  for (int16_t i = 0; i < members; ++i) {
    TElement* member = node->current;
    if (!member) break;
    // Removals can move the cursor back onto a member already offered: pass it over.
    if (!offered.insert(member).second) {
      node->Step(1);
      continue;
    }
    if (DeleteEntry(node, RecordOf(member)) != 1) all = 0;
    if (node->current == member) node->Step(1);
  }
  activeNodes_.pop_back();
  return all;
}

int16_t TAdrDictionary::DeleteGroup(TEList* node, TBaseAdr* group) {
  // Reached again through its own members: its deletion further up decides.
  if (std::find(deleting_.begin(), deleting_.end(), group) != deleting_.end()) return 1;
  deleting_.push_back(group);
  struct Done {
    std::vector<const TBaseAdr*>& deleting;
    ~Done() { deleting.pop_back(); }
  } done{deleting_};

  TElement* shownMember = FindMember(node, group);
  if (shownMember && shownMember->kind == kKindList && !DeleteMembers(static_cast<TEList*>(shownMember))) return 0;
  // The group's other nodes (a group listed under two groups), each node's members offered.
  std::unordered_set<const TElement*> offered{shownMember};
  for (;;) {
    TEList* other = nullptr;
    for (TXReference* place : group->referrers()) {
      if (place->kind == kKindList && InTree(place) && !offered.count(place)) {
        other = static_cast<TEList*>(place);
        break;
      }
    }
    if (!other) break;
    offered.insert(other);
    if (!DeleteMembers(other)) return 0;
  }
  if (!CanLeaveTree(group)) return 0;
  if (!ConfirmDelete(*group)) return 0;
  RemoveFromTree(group);
  DestroyRecord(groups, group);
  return 1;
}

int16_t TAdrDictionary::DeleteGateway(TEList* node, TBaseAdr* gateway) {
  TElement* shownMember = FindMember(node, gateway);
  if (shownMember && shownMember->kind == kKindList && !DeleteMembers(static_cast<TEList*>(shownMember))) return 0;
  if (!CanLeaveTree(gateway)) return 0;
  if (!ConfirmDelete(*gateway)) return 0;
  // Its node, and any leaf of it in a group, are deleted with it.
  RemoveFromTree(gateway);
  for (TElement* element = externals.head; element; element = element->next) {
    auto* external = dynamic_cast<TExtAddresse*>(element);
    if (external && external->gateway == gateway) external->gateway = nullptr;
  }
  DestroyRecord(gateways, gateway);
  return 1;
}

bool TAdrDictionary::HoldsActiveNode(const TElement* element) const {
  for (const TEList* active : activeNodes_)
    for (const TXReference* at = active; at; at = at->holder())
      if (at == element) return true;
  return false;
}

bool TAdrDictionary::CanLeaveTree(const TBaseAdr* record) const {
  // Removing a node that a member walk further up is still on would pull the walk's list
  // away under it; such a record (one that contains itself through another of its nodes)
  // stays.
  for (const TXReference* place : record->referrers())
    if (place->kind == kKindList && HoldsActiveNode(place)) return false;
  return true;
}

void TAdrDictionary::PurgeReferences(TBaseAdr* record) {
  if (!record) return;
  std::vector<TXReference*> leaves;
  for (TXReference* place : record->referrers())
    if (place->kind != kKindList && InTree(place)) leaves.push_back(place);
  for (TXReference* leaf : leaves) {
    leaf->holder()->RemoveElement(leaf);
    modified = 1;
  }
}

void TAdrDictionary::RemoveFromTree(TBaseAdr* record) {
  // Removing a node takes the places inside it along, so ask for the places again each time.
  while (!record->referrers().empty()) {
    TXReference* place = record->referrers().back();
    if (place->holder()->RemoveElement(place) < 0) place->Untrack();
    modified = 1;
  }
}

void TAdrDictionary::DestroyRecord(TAdrList& list, TBaseAdr* record) {
  if (list.RemoveElement(record) >= 0) modified = 1;
}

}  // namespace ulmex
