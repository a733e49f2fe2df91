#include "ulmex/addressbook/tree_lookup.h"

#include <vector>

#include "ulmex/addressbook/group_knot.h"

namespace ulmex {

TBaseAdr* RecordOf(TElement* element) { return dynamic_cast<TBaseAdr*>(RefOf(element)); }

namespace {

bool HasId(TElement* element, int32_t id) {
  TBaseAdr* record = RecordOf(element);
  return record && record->id() == id;
}

}  // namespace

TEList* FindKnot(TEList* node, int32_t id) {
  if (!node) return nullptr;
  if (HasId(node, id)) return node;
  // Depth first with an explicit stack: a deep chain of sub-groups must not exhaust the
  // call stack. Each entry is a node and the next element of it to look at.
  struct Position {
    TEList* node;
    TElement* element;
  };
  std::vector<Position> stack{{node, node->head}};
  while (!stack.empty()) {
    Position& at = stack.back();
    TElement* element = at.element;
    if (!element) {
      stack.pop_back();
      continue;
    }
    at.element = element->next;
    if (element->kind == kKindList) {
      auto* sub = static_cast<TEList*>(element);
      if (HasId(sub, id)) return sub;
      stack.push_back({sub, sub->head});
    } else if (HasId(element, id)) {
      return at.node;
    }
  }
  return nullptr;
}

TElement* FindMember(TEList* node, const TBaseAdr* record) {
  if (!node || !record) return nullptr;
  if (dynamic_cast<TKnot*>(node)) {
    // A node of the tree tracks its references: look among the record's places.
    TXReference* only = nullptr;
    int places = 0;
    for (TXReference* reference : record->referrers()) {
      if (reference->holder() != node) continue;
      only = reference;
      ++places;
    }
    if (places <= 1) return only;
  }
  for (TElement* element = node->head; element; element = element->next)
    if (RefOf(element) == record) return element;
  return nullptr;
}

}  // namespace ulmex
