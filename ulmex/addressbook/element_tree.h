// A walking view over one list of a tree: it copies the links of the list it is attached to
// and keeps its own cursor, so a walk never moves the cursor of the list itself. Down and Up
// move the view into the current sub-list or back to the list's parent. Over a reference list
// the view yields the referred elements, not the list's nodes.
//
// Changes (Insert, Remove, Clear, Detach) go to the list and then re-attach the view, which
// puts its cursor back on the head.
#pragma once

#include "ulmex/addressbook/element_list.h"

namespace ulmex {

class ETree : public TEList {
 public:
  explicit ETree(TEList* root);

  // Views the list: copies its count, head, tail and parent, puts the cursor on the head.
  // A null list gives an empty view.
  void Attach(TEList* list);
  static bool IsList(const TElement* element) { return IsListKind(element); }
  // Attaches the current element when it is a list; 1 when it did.
  int Down();
  // Attaches the parent of the list being walked when it has one; 1 when it did.
  int Up();

  TElement* Insert(int16_t index, TElement* element) override;
  void Remove(int16_t index) override;
  void Clear() override;
  // Detaches from the list itself, which keeps an owning list from deleting what it returns.
  TElement* Detach(int16_t index) override;
  TElement* At(int16_t index) override;
  TElement* Step(int direction) override;
  TElement* Next() override;
  TElement* Prev() override;
  TElement* First() override;
  TElement* Last() override;
  TElement* Select(int16_t index) override;
  int16_t SelectElement(TElement* element) override;
  int16_t IndexOf(TElement* element) override;
  uint8_t CurrentKind() override;

  TEList* root = nullptr;
  TEList* list = nullptr;

 private:
  // Over a reference list, the element a node refers to; otherwise the node itself.
  TElement* Seen(TElement* node) const;
};

}  // namespace ulmex
