// The intrusive doubly linked list of the address book, itself an element so that lists nest
// into trees, with a cursor (`current` at index `curIndex`) that the walkers of the address
// book steer through Select and Step.
//
// Cursor rules: `curIndex` −1 is before the head and `count` after the tail, `current` null
// in both; an empty list has `curIndex` 0. Inserting or removing keeps `current` on the same
// element, and a cursor before the head or after the tail stays there.
//
// Ownership: a list with `owns` set deletes the elements it removes, clears or still holds
// when it is destroyed; without it, it only unlinks them.
#pragma once

#include <cstdint>

#include "ulmex/addressbook/element.h"

namespace ulmex {

class TEList : public TXReference {
 public:
  // Indices are 16-bit: a list holds at most this many elements.
  static constexpr int16_t kMaxCount = INT16_MAX;

  TEList(int16_t owns, TEList* parent, TElement* ref);
  // Empties the list with TEList's own Clear.
  ~TEList() override;

  // Links the element in before the element at the index; an index outside 0..count−1
  // appends. Returns the element, or null (nothing linked) for a null element or a full list.
  virtual TElement* Insert(int16_t index, TElement* element);
  // Unlinks the element at the index, deleting it when `owns` is set; a bad index does nothing.
  virtual void Remove(int16_t index);
  // Removes the element; returns its former index, −1 when it is not in the list.
  virtual int16_t RemoveElement(TElement* element);
  virtual void Clear();
  // Unlinks the element at the index without deleting it and returns it (null for a bad index).
  virtual TElement* Detach(int16_t index);
  virtual TElement* DetachElement(TElement* element);
  // The element at the index; null outside 0..count−1. The cursor does not move.
  virtual TElement* At(int16_t index);
  // Returns the element that was current and moves the cursor one place in the direction
  // (> 0 forward, < 0 back); direction 0 only returns `current`.
  virtual TElement* Step(int direction);
  // With a current element that has a successor (predecessor), steps to it; returns `current`.
  virtual TElement* Next();
  virtual TElement* Prev();
  virtual TElement* First();
  virtual TElement* Last();
  // Makes the element at the index current and returns it; null and no move for a bad index.
  virtual TElement* Select(int16_t index);
  // Makes the element current and returns its index; −1 and no move when it is absent.
  virtual int16_t SelectElement(TElement* element);
  // Index of the element, searched by identity from the head; −1 when absent or null.
  virtual int16_t IndexOf(TElement* element);
  // `kind` of the current element, 0 without one.
  virtual uint8_t CurrentKind();

  int16_t count = 0;
  int16_t curIndex = 0;
  int16_t owns = 0;
  TElement* current = nullptr;
  TElement* head = nullptr;
  TElement* tail = nullptr;
  TEList* parent = nullptr;

 protected:
  // The element at a valid index, walked to from the nearest of head, tail and cursor.
  TElement* NodeAt(int16_t index) const;
  // Forgets every element (deleting them when `owns` is set) and resets the fields.
  void ClearLinks();
};

// Number of elements of the list at every depth (each nested list counted as an element of its
// parent and once more through its contents); with listsOnly, the number of direct sub-lists.
// Wider than a list index: a tree may hold more elements than one list can. The cursor of the
// list is left where it was.
int32_t CountTree(TEList* list, int listsOnly);

// True for the kinds that mark lists (1 and 2).
inline bool IsListKind(const TElement* element) {
  return element && (element->kind == kKindList || element->kind == kKindRefList);
}

}  // namespace ulmex
