// TKnot, a node of the group tree: its `ref` is the record of the group or gateway it stands
// for, its `parent` the node above it, and it owns its elements (sub-nodes and leaves, which
// only refer to records). It tracks every reference it holds with the record referred to, so
// the dictionary finds the places of a record in the tree without walking it.
//
// TAdrList is the owning list of the records themselves (address_list.h).
#pragma once

#include "ulmex/addressbook/element_list.h"

namespace ulmex {

class TKnot : public TEList {
 public:
  TKnot(int16_t owns, TEList* parent, TElement* ref) : TEList(owns, parent, ref) {}
  ~TKnot() override;

  TElement* Insert(int16_t index, TElement* element) override;
  void Remove(int16_t index) override;
  void Clear() override;

 private:
  void UntrackAll();
};

}  // namespace ulmex
