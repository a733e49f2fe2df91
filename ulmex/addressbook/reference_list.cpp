/*
 * TRefList stores a TXReference node of its own for each element inserted and answers every
 * lookup, step and selection with RefOf of the node, so callers deal in referred elements while
 * the base list links nodes. Removal paths clear owns around the base calls and delete the nodes
 * themselves; referred elements are deleted only when owns is set.
 */
#include "ulmex/addressbook/reference_list.h"

namespace ulmex {

TRefList::TRefList(int16_t owns_, TEList* parent_, TElement* ref_) : TEList(owns_, parent_, ref_) {
  kind = kKindRefList;
}

TRefList::~TRefList() { DeleteNodes(); }

TElement* TRefList::Insert(int16_t index, TElement* element) {
  // A refused insert deletes the new node and leaves the element untouched.
  auto* node = new TXReference(element);
  if (!TEList::Insert(index, node)) {
    delete node;
    return nullptr;
  }
  return element;
}

void TRefList::Remove(int16_t index) {
  auto* node = static_cast<TXReference*>(TEList::At(index));
  if (!node) return;
  if (owns) {
    delete node->ref();
    node->SetRef(nullptr);
  }
  // The node is the list's own: drop it whether or not the list owns the referred elements.
  int16_t saved = owns;
  // With owns cleared the base call only unlinks; the node is deleted here instead.
  owns = 0;
  TEList::Remove(index);
  owns = saved;
  delete node;
}

void TRefList::DeleteNodes() {
  for (TElement* node = head; node;) {
    // Read before the node is deleted.
    TElement* following = node->next;
    if (owns) delete RefOf(node);
    delete node;
    node = following;
  }
  count = 0;
  curIndex = 0;
  current = head = tail = nullptr;
}

void TRefList::Clear() { DeleteNodes(); }

TElement* TRefList::Detach(int16_t index) {
  TElement* node = TEList::At(index);
  if (!node) return nullptr;
  int16_t saved = owns;
  owns = 0;
  TEList::Remove(index);
  owns = saved;
  return node;
}

TElement* TRefList::At(int16_t index) { return RefOf(TEList::At(index)); }

TElement* TRefList::Step(int direction) { return RefOf(TEList::Step(direction)); }

TElement* TRefList::Next() { return RefOf(TEList::Next()); }

TElement* TRefList::Prev() { return RefOf(TEList::Prev()); }

TElement* TRefList::First() { return RefOf(head); }

TElement* TRefList::Last() { return RefOf(tail); }

TElement* TRefList::Select(int16_t index) { return RefOf(TEList::Select(index)); }

int16_t TRefList::SelectElement(TElement* element) {
  int16_t index = IndexOf(element);
  if (index < 0) return -1;
  TEList::Select(index);
  return index;
}

// Compares referred elements by identity; an element listed twice gives its first index.
int16_t TRefList::IndexOf(TElement* element) {
  if (!element) return -1;
  int16_t index = 0;
  for (TElement* node = head; node; node = node->next, ++index)
    if (RefOf(node) == element) return index;
  return -1;
}

uint8_t TRefList::CurrentKind() {
  TElement* element = RefOf(current);
  return element ? element->kind : 0;
}

}  // namespace ulmex
