/*
 * Implements an intrusive doubly linked list with head, tail, count and a cursor, current and its
 * position curIndex. The cursor may also stand before the head (curIndex -1) or after the tail
 * (curIndex equal to count) with current null, and Insert and Remove shift curIndex so it keeps
 * naming the same element. When owns is non-zero, Remove and ClearLinks delete what they unlink;
 * Detach clears it for one removal.
 */
#include "ulmex/addressbook/element_list.h"

#include <cstdlib>

namespace ulmex {

TEList::TEList(int16_t owns_, TEList* parent_, TElement* ref_) : TXReference(ref_), owns(owns_), parent(parent_) {
  kind = kKindList;
}

TEList::~TEList() { ClearLinks(); }

TElement* TEList::NodeAt(int16_t index) const {
  // Walk from whichever known position is nearest: head, tail or the cursor.
  int distance_head = index;
  int distance_tail = count - 1 - index;
  int distance_cursor = current ? std::abs(index - curIndex) : count;
  TElement* node;
  // Example: count 10, cursor at 5, index 7 gives distances 7, 2 and 2; the cursor must be
  // strictly nearer, so the walk starts at the tail. index must lie in 0..count-1.
  if (distance_cursor < distance_head && distance_cursor < distance_tail) {
    node = current;
    for (int i = curIndex; i < index; ++i) node = node->next;
    for (int i = curIndex; i > index; --i) node = node->prev;
  } else if (distance_head <= distance_tail) {
    node = head;
    for (int i = 0; i < index; ++i) node = node->next;
  } else {
    node = tail;
    for (int i = count - 1; i > index; --i) node = node->prev;
  }
  return node;
}

TElement* TEList::Insert(int16_t index, TElement* element) {
  // Returns null for a null element or a full list; the element's old links are overwritten, so it
  // must not sit in another list. An out-of-range index appends.
  if (!element || count >= kMaxCount) return nullptr;
  element->next = nullptr;
  element->prev = nullptr;
  if (count == 0) {
    head = tail = current = element;
    count = 1;
    curIndex = 0;
    return element;
  }
  if (index < 0 || index >= count) {
    tail->next = element;
    element->prev = tail;
    tail = element;
    // A cursor after the tail stays after the new tail.
    if (curIndex >= count) curIndex = static_cast<int16_t>(count + 1);
  } else if (index == 0) {
    element->next = head;
    head->prev = element;
    head = element;
    // A cursor before the head stays before the new head.
    if (curIndex >= 0) ++curIndex;
  } else {
    TElement* before = NodeAt(index);
    element->prev = before->prev;
    element->next = before;
    before->prev->next = element;
    before->prev = element;
    if (index <= curIndex) ++curIndex;
  }
  ++count;
  return element;
}

void TEList::Remove(int16_t index) {
  if (index < 0 || index >= count) return;
  TElement* element = NodeAt(index);
  if (count == 1) {
    count = 0;
    curIndex = 0;
    current = head = tail = nullptr;
  } else {
    if (element == head) {
      head = element->next;
      head->prev = nullptr;
    } else if (element == tail) {
      tail = element->prev;
      tail->next = nullptr;
    } else {
      element->prev->next = element->next;
      element->next->prev = element->prev;
    }
    // Removing the cursor's element moves the cursor to the next element, or to the previous one
    // at the tail: count 3, cursor 2, removing 2 leaves cursor 1.
    if (index == curIndex) {
      if (index < count - 1) {
        current = element->next;
      } else {
        current = element->prev;
        --curIndex;
      }
    } else if (index < curIndex) {
      --curIndex;
    }
    --count;
  }
  element->next = nullptr;
  element->prev = nullptr;
  // Deleted only when the list owns its elements; otherwise the unlinked element belongs to the
  // caller.
  if (owns) delete element;
}

int16_t TEList::RemoveElement(TElement* element) {
  int16_t index = IndexOf(element);
  if (index < 0) return -1;
  Remove(index);
  return index;
}

void TEList::ClearLinks() {
  TElement* element = head;
  while (element) {
    TElement* following = element->next;
    if (owns) delete element;
    element = following;
  }
  count = 0;
  curIndex = 0;
  current = head = tail = nullptr;
}

void TEList::Clear() { ClearLinks(); }

TElement* TEList::Detach(int16_t index) {
  if (index < 0 || index >= count) return nullptr;
  int16_t saved = owns;
  // owns is cleared for this one removal so the element is returned instead of deleted.
  owns = 0;
  TElement* element = TEList::At(index);
  Remove(index);
  owns = saved;
  return element;
}

TElement* TEList::DetachElement(TElement* element) {
  int16_t index = IndexOf(element);
  if (index < 0) return nullptr;
  return Detach(index);
}

TElement* TEList::At(int16_t index) {
  if (index < 0 || index >= count) return nullptr;
  return NodeAt(index);
}

// Returns the element the cursor stood on before. Forward from the tail leaves the cursor after it
// with current null; backward from the head leaves it at -1.
TElement* TEList::Step(int direction) {
  TElement* was = current;
  if (direction > 0) {
    if (curIndex < count) {
      current = current ? current->next : head;
      ++curIndex;
    } else {
      current = nullptr;
      curIndex = count;
    }
  } else if (direction < 0) {
    if (curIndex > 0) {
      current = current ? current->prev : tail;
      --curIndex;
    } else {
      current = nullptr;
      curIndex = -1;
    }
  }
  return was;
}

TElement* TEList::Next() {
  if (!current) return nullptr;
  // Moves only when there is a neighbour, so Next and Prev never leave the list and return null
  // only when the cursor is already outside it.
  if (current->next) TEList::Step(1);
  return current;
}

TElement* TEList::Prev() {
  if (!current) return nullptr;
  if (current->prev) TEList::Step(-1);
  return current;
}

TElement* TEList::First() { return head; }

TElement* TEList::Last() { return tail; }

TElement* TEList::Select(int16_t index) {
  if (index < 0 || index >= count) return nullptr;
  current = NodeAt(index);
  curIndex = index;
  return current;
}

int16_t TEList::SelectElement(TElement* element) {
  int16_t index = IndexOf(element);
  if (index < 0) return -1;
  Select(index);
  return index;
}

int16_t TEList::IndexOf(TElement* element) {
  if (!element) return -1;
  int16_t index = 0;
  for (TElement* node = head; node; node = node->next, ++index)
    if (node == element) return index;
  return -1;
}

uint8_t TEList::CurrentKind() { return current ? current->kind : 0; }

// With listsOnly non-zero it counts just the direct sublists; otherwise every element here plus
// those of nested lists: 3 elements, one a list of 2, give 5. Only kind kKindList is followed.
int32_t CountTree(TEList* list, int listsOnly) {
  if (!list) return 0;
  // A reference list is counted through the elements its nodes refer to.
  bool through_refs = list->kind == kKindRefList;
  int32_t total = listsOnly ? 0 : list->count;
  for (TElement* node = list->head; node; node = node->next) {
    TElement* element = through_refs ? RefOf(node) : node;
    if (!element || element->kind != kKindList) continue;
    total += listsOnly ? 1 : CountTree(static_cast<TEList*>(element), 0);
  }
  return total;
}

}  // namespace ulmex
