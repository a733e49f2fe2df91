// The element of the address book's intrusive containers, and the element that refers to
// another one. An element carries its own links, so it sits in at most one list at a time.
//
// Reference tracking: a list that tracks references (the group tree's nodes) registers every
// TXReference it holds with the element that reference points at, when that element is a
// TReferenceTarget (the address records). A record thus knows every place of the tree that
// shows it, which lets the tree be searched by record without walking it, and a record that
// is destroyed clears the references still pointing at it instead of leaving them dangling.
#pragma once

#include <cstdint>
#include <vector>

namespace ulmex {

class TEList;
class TXReference;

// Kind byte of an element: the only run-time type test the address book's walkers use.
enum ElementKind : uint8_t {
  kKindList = 1,          // TEList and its subclasses except TRefList
  kKindRefList = 2,       // TRefList
  kKindElement = 10,      // plain element, and every TXReference leaf
  kKindAddresse = 11,     // TAddresse
  kKindExtAddresse = 12,  // TExtAddresse
  kKindDictionary = 16,   // TAdrDictionary
  kKindBaseAdr = 17,      // bare TBaseAdr
};

class TElement {
 public:
  TElement() = default;
  TElement(const TElement&) = delete;
  TElement& operator=(const TElement&) = delete;
  virtual ~TElement() = default;

  TElement* next = nullptr;
  TElement* prev = nullptr;
  uint8_t kind = kKindElement;
};

// An element that the tree's nodes can point at, and that keeps the list of those pointers.
class TReferenceTarget {
 public:
  TReferenceTarget() = default;
  TReferenceTarget(const TReferenceTarget&) = delete;
  TReferenceTarget& operator=(const TReferenceTarget&) = delete;
  // Clears `ref` of every tracked reference still pointing here.
  virtual ~TReferenceTarget();

  // The references to this element that sit in tracking lists, in no particular order.
  const std::vector<TXReference*>& referrers() const { return referrers_; }

 private:
  friend class TXReference;
  std::vector<TXReference*> referrers_;
};

class TXReference : public TElement {
 public:
  explicit TXReference(TElement* ref = nullptr) : ref_(ref) {}
  ~TXReference() override;

  // The element referred to; never owned.
  TElement* ref() const { return ref_; }
  void SetRef(TElement* ref);

  // The tracking list that holds this reference, or null.
  TEList* holder() const { return holder_; }

  // Called by a tracking list when it links this reference in or out.
  void TrackIn(TEList* holder);
  void Untrack();

 private:
  friend class TReferenceTarget;
  void Register();
  void Unregister();

  TElement* ref_ = nullptr;
  TEList* holder_ = nullptr;
};

// The reference part of an element, or null when it is not a TXReference.
inline TXReference* AsReference(TElement* element) { return dynamic_cast<TXReference*>(element); }
// What an element of a tree refers to: its `ref`, or null for a plain element.
inline TElement* RefOf(TElement* element) {
  TXReference* reference = AsReference(element);
  return reference ? reference->ref() : nullptr;
}

}  // namespace ulmex
