/*
 * TKnot keeps each reference it holds registered with its record: TrackIn after a successful
 * insert, and Untrack before an element is removed, cleared or destroyed.
 */
#include "ulmex/addressbook/group_knot.h"

namespace ulmex {

TKnot::~TKnot() { UntrackAll(); }

void TKnot::UntrackAll() {
  for (TElement* element = head; element; element = element->next)
    if (TXReference* reference = AsReference(element)) reference->Untrack();
}

TElement* TKnot::Insert(int16_t index, TElement* element) {
  if (!TEList::Insert(index, element)) return nullptr;
  if (TXReference* reference = AsReference(element)) reference->TrackIn(this);
  return element;
}

void TKnot::Remove(int16_t index) {
  // Looked up first, before TEList::Remove can delete it.
  TElement* element = TEList::At(index);
  if (!element) return;
  if (TXReference* reference = AsReference(element)) reference->Untrack();
  TEList::Remove(index);
}

void TKnot::Clear() {
  UntrackAll();
  TEList::Clear();
}

}  // namespace ulmex
