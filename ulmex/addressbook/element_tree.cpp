/*
 * ETree walks one list at a time through copies of its links: Attach copies count, head, tail and
 * parent into the view's own fields, so the inherited cursor methods move only the view's cursor.
 * Changes go to the attached list and then re-attach, because the copies go stale. Down and Up
 * re-attach to a sub-list or to the parent, and Seen turns reference-list nodes into the elements
 * they refer to.
 */
#include "ulmex/addressbook/element_tree.h"

namespace ulmex {

// Owns 0: destroying the view never deletes the viewed elements.
ETree::ETree(TEList* root_) : TEList(0, nullptr, nullptr), root(root_) { Attach(root_); }

void ETree::Attach(TEList* list_) {
  list = list_;
  count = list_ ? list_->count : 0;
  head = list_ ? list_->head : nullptr;
  tail = list_ ? list_->tail : nullptr;
  parent = list_ ? list_->parent : nullptr;
  curIndex = 0;
  current = head;
  owns = 0;
}

int ETree::Down() {
  if (!IsList(current)) return 0;
  Attach(static_cast<TEList*>(current));
  return 1;
}

int ETree::Up() {
  if (!list || !list->parent) return 0;
  Attach(list->parent);
  return 1;
}

TElement* ETree::Seen(TElement* node) const {
  if (!node || !list || list->kind != kKindRefList) return node;
  return RefOf(node);
}

TElement* ETree::Insert(int16_t index, TElement* element) {
  if (!list) return nullptr;
  TElement* inserted = list->Insert(index, element);
  // Recopies the changed links; the cursor goes back to the head.
  Attach(list);
  return inserted;
}

void ETree::Remove(int16_t index) {
  if (!list) return;
  list->Remove(index);
  Attach(list);
}

void ETree::Clear() {
  if (!list) return;
  list->Clear();
  Attach(list);
}

TElement* ETree::Detach(int16_t index) {
  if (!list) return nullptr;
  TElement* element = list->Detach(index);
  Attach(list);
  return element;
}

TElement* ETree::At(int16_t index) { return list ? list->At(index) : nullptr; }

TElement* ETree::Step(int direction) { return Seen(TEList::Step(direction)); }

TElement* ETree::Next() { return Seen(TEList::Next()); }

TElement* ETree::Prev() { return Seen(TEList::Prev()); }

TElement* ETree::First() { return Seen(head); }

TElement* ETree::Last() { return Seen(tail); }

TElement* ETree::Select(int16_t index) { return Seen(TEList::Select(index)); }

// The list finds the index (a TRefList searches by referred element); then the view's own cursor
// moves there.
int16_t ETree::SelectElement(TElement* element) {
  int16_t index = IndexOf(element);
  if (index < 0) return -1;
  TEList::Select(index);
  return index;
}

int16_t ETree::IndexOf(TElement* element) { return list ? list->IndexOf(element) : -1; }

uint8_t ETree::CurrentKind() {
  TElement* seen = Seen(current);
  return seen ? seen->kind : 0;
}

}  // namespace ulmex
