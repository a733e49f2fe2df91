/*
 * Keeps an element list of address records together with multimap indexes by id, description, name
 * key and address key, and gives each record a sortable order key and an owner pointer. Insert
 * links the record first, then sets its order from its neighbours, then indexes it. Remove
 * unindexes before unlinking. Indexes hold plain pointers, so records must leave through Remove,
 * Forget or Clear. The largest id is cached and recomputed lazily after the holder of the maximum
 * leaves.
 */
#include "ulmex/addressbook/address_list.h"

#include <algorithm>

namespace ulmex {

namespace {

// Keys may repeat, so only the entry pointing at this very record is erased, and at most one.
template <class Map, class Key>
void EraseEntry(Map& map, const Key& key, TBaseAdr* record) {
  auto range = map.equal_range(key);
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second == record) {
      map.erase(it);
      return;
    }
  }
}

// Gap left between order keys when the list is renumbered, so that later insertions in the
// middle seldom need another renumbering.
constexpr int64_t kOrderGap = 1024;

}  // namespace

TAdrList::TAdrList(int16_t owns_, TEList* parent_, TElement* ref_, unsigned textIndexes)
    : TEList(owns_, parent_, ref_), textIndexes_(textIndexes) {}

TAdrList::~TAdrList() { UnindexAll(); }

void TAdrList::Index(TBaseAdr* record) {
  // While the cache is valid it is extended; into an empty index the new id becomes the maximum
  // outright.
  if (maxKnown_) maxId_ = byId_.empty() ? record->id() : std::max(maxId_, record->id());
  byId_.emplace(record->id(), record);
  if (textIndexes_ & kByDescription) byDescription_.emplace(record->description(), record);
  if (auto* addresse = dynamic_cast<TAddresse*>(record); addresse && (textIndexes_ & kByName))
    byName_.emplace(FieldKey(addresse->name(), kNameWidth), record);
  if (auto* external = dynamic_cast<TExtAddresse*>(record); external && (textIndexes_ & kByAddress))
    byAddress_.emplace(AddressKey(external->address()), record);
}

void TAdrList::Unindex(TBaseAdr* record) {
  // Losing the current maximum only marks the cache stale; MaxId rescans on demand.
  if (maxKnown_ && record->id() == maxId_) maxKnown_ = false;
  EraseEntry(byId_, record->id(), record);
  if (textIndexes_ & kByDescription) EraseEntry(byDescription_, std::string(record->description()), record);
  if (auto* addresse = dynamic_cast<TAddresse*>(record); addresse && (textIndexes_ & kByName))
    EraseEntry(byName_, FieldKey(addresse->name(), kNameWidth), record);
  if (auto* external = dynamic_cast<TExtAddresse*>(record); external && (textIndexes_ & kByAddress))
    EraseEntry(byAddress_, AddressKey(external->address()), record);
}

void TAdrList::UnindexAll() {
  // Detaches every record's owner, then leaves an empty, valid cache with maximum 0.
  for (TElement* element = head; element; element = element->next) static_cast<TBaseAdr*>(element)->owner_ = nullptr;
  byId_.clear();
  byName_.clear();
  byDescription_.clear();
  byAddress_.clear();
  maxId_ = 0;
  maxKnown_ = true;
}

// Inserted records get a key between their neighbours. Example: before 1024 and after 2048 give
// 1536. At the end the key is before+1, at the front after-1 (it can go negative), and alone 0.
// Adjacent keys such as 5 and 6 leave no room, so the whole list is renumbered.
void TAdrList::PlaceInOrder(TBaseAdr* record) {
  auto* before = static_cast<TBaseAdr*>(record->prev);
  auto* after = static_cast<TBaseAdr*>(record->next);
  if (!after) {
    record->order_ = before ? before->order_ + 1 : 0;
  } else if (!before) {
    record->order_ = after->order_ - 1;
  } else if (after->order_ - before->order_ > 1) {
    record->order_ = before->order_ + (after->order_ - before->order_) / 2;
  } else {
    Renumber();
  }
}

void TAdrList::Renumber() {
  int64_t order = 0;
  // The record already linked gets its key here too: 0, 1024, 2048 … from the head.
  for (TElement* element = head; element; element = element->next, order += kOrderGap)
    static_cast<TBaseAdr*>(element)->order_ = order;
}

TElement* TAdrList::Insert(int16_t index, TElement* element) {
  auto* record = dynamic_cast<TBaseAdr*>(element);
  // Rejects elements that are not address records; linking must precede PlaceInOrder, which reads
  // prev and next.
  if (!record || !TEList::Insert(index, element)) return nullptr;
  record->owner_ = this;
  PlaceInOrder(record);
  Index(record);
  return element;
}

void TAdrList::Remove(int16_t index) {
  // A bad index yields no record and nothing happens.
  auto* record = static_cast<TBaseAdr*>(TEList::At(index));
  if (!record) return;
  // The record is unindexed while its fields can still be read, before the base list removes it.
  Unindex(record);
  record->owner_ = nullptr;
  TEList::Remove(index);
}

void TAdrList::Clear() {
  UnindexAll();
  TEList::Clear();
}

void TAdrList::Forget(TBaseAdr* record) {
  // Ownership is switched off for the one removal and then restored, so the record is unlinked and
  // unindexed but the list's ownership is not applied to it.
  int16_t saved = owns;
  owns = 0;
  Remove(IndexOf(record));
  owns = saved;
}

// All entries with the id are handed to FirstInOrder, which picks the one returned.
TBaseAdr* TAdrList::FirstWithId(int32_t id) const { return FirstInOrder(byId_.equal_range(id)); }

TBaseAdr* TAdrList::FirstWithDescription(std::string_view description) const {
  return FirstInOrder(byDescription_.equal_range(std::string(description)));
}

TBaseAdr* TAdrList::FirstWithAddress(std::string_view addressKey) const {
  return FirstInOrder(byAddress_.equal_range(std::string(addressKey)));
}

bool TAdrList::MaxId(int32_t* maxId) const {
  // An empty list answers false and leaves *maxId untouched.
  if (byId_.empty()) return false;
  if (!maxKnown_) {
    maxId_ = byId_.begin()->first;
    for (const auto& entry : byId_) maxId_ = std::max(maxId_, entry.first);
    maxKnown_ = true;
  }
  *maxId = maxId_;
  return true;
}

TBaseAdr* FindById(const TAdrList& list, int32_t id) { return list.FirstWithId(id); }

}  // namespace ulmex
