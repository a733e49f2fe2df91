// A list of references: it wraps every element given to it in a node of its own (a
// TXReference), so one element can be listed in many reference lists at once. Callers see
// only the referred elements; Detach and DetachElement hand out the node itself.
//
// Nodes belong to the list and are deleted whenever it drops them; the referred elements are
// deleted with them only when `owns` is set.
#pragma once

#include "ulmex/addressbook/element_list.h"

namespace ulmex {

class TRefList : public TEList {
 public:
  TRefList(int16_t owns, TEList* parent, TElement* ref);
  ~TRefList() override;

  // Wraps the element in a new node; returns the element, null when nothing was inserted.
  TElement* Insert(int16_t index, TElement* element) override;
  void Remove(int16_t index) override;
  void Clear() override;
  // Unlinks the node at the index and returns it; the caller owns it from then on.
  TElement* Detach(int16_t index) override;
  TElement* At(int16_t index) override;
  TElement* Step(int direction) override;
  TElement* Next() override;
  TElement* Prev() override;
  TElement* First() override;
  TElement* Last() override;
  TElement* Select(int16_t index) override;
  int16_t SelectElement(TElement* element) override;
  // Index of the node that refers to the element.
  int16_t IndexOf(TElement* element) override;
  uint8_t CurrentKind() override;

 private:
  void DeleteNodes();
};

}  // namespace ulmex
