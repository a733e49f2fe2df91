// An owning list of address records of one kind, in insertion order (nothing sorts it), with
// indexes kept in step with the list: by id always, and by the texts the dictionary looks the
// list up by (mail name, description, external address). A lookup returns the first record in
// list order among those that match, as a walk from the head would.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "ulmex/addressbook/address_records.h"
#include "ulmex/addressbook/element_list.h"

namespace ulmex {

class TAdrList : public TEList {
 public:
  // Text indexes a list keeps besides the id index.
  enum TextIndex : unsigned {
    kByName = 1,         // FieldKey of the name of a TAddresse
    kByDescription = 2,  // the description, exactly
    kByAddress = 4,      // AddressKey of the address of a TExtAddresse
  };

  TAdrList(int16_t owns, TEList* parent, TElement* ref, unsigned textIndexes = 0);
  ~TAdrList() override;

  // Takes address records only: any other element is refused (null returned).
  TElement* Insert(int16_t index, TElement* element) override;
  void Remove(int16_t index) override;
  void Clear() override;

  TBaseAdr* FirstWithId(int32_t id) const;
  TBaseAdr* FirstWithDescription(std::string_view description) const;
  TBaseAdr* FirstWithAddress(std::string_view addressKey) const;
  // The first record whose name has this FieldKey and that the predicate accepts.
  template <class Accept>
  TBaseAdr* FirstWithName(const std::string& nameKey, Accept accept) const;
  // Every record with this id (several only in a damaged dictionary), in no particular order.
  template <class Visit>
  void ForEachWithId(int32_t id, Visit visit) const;
  // Largest id of the list; false when the list is empty.
  bool MaxId(int32_t* maxId) const;

 private:
  friend class TBaseAdr;
  using TextMap = std::unordered_multimap<std::string, TBaseAdr*>;

  void Index(TBaseAdr* record);
  void Unindex(TBaseAdr* record);
  void Forget(TBaseAdr* record);
  void PlaceInOrder(TBaseAdr* record);
  void Renumber();
  void UnindexAll();
  template <class Range>
  static TBaseAdr* FirstInOrder(Range range);

  unsigned textIndexes_;
  std::unordered_multimap<int32_t, TBaseAdr*> byId_;
  TextMap byName_;
  TextMap byDescription_;
  TextMap byAddress_;
  mutable int32_t maxId_ = 0;
  mutable bool maxKnown_ = true;
};

// The record of the list with this id, or null.
TBaseAdr* FindById(const TAdrList& list, int32_t id);

template <class Range>
TBaseAdr* TAdrList::FirstInOrder(Range range) {
  TBaseAdr* first = nullptr;
  for (auto it = range.first; it != range.second; ++it)
    if (!first || it->second->order_ < first->order_) first = it->second;
  return first;
}

template <class Accept>
TBaseAdr* TAdrList::FirstWithName(const std::string& nameKey, Accept accept) const {
  TBaseAdr* first = nullptr;
  auto range = byName_.equal_range(nameKey);
  for (auto it = range.first; it != range.second; ++it) {
    TBaseAdr* record = it->second;
    if ((!first || record->order_ < first->order_) && accept(*record)) first = record;
  }
  return first;
}

template <class Visit>
void TAdrList::ForEachWithId(int32_t id, Visit visit) const {
  auto range = byId_.equal_range(id);
  for (auto it = range.first; it != range.second; ++it) visit(it->second);
}

}  // namespace ulmex
