/*
 * Turns address-book records into malloc'ed EMADDRESSITEM entries and appends them to client
 * arrays. ItemKind picks the item kind, and ItemAddressText builds the text that items are
 * compared by. MakeItem and AddRecord use both to create and append one item. ExpandGroup and
 * ListMembers walk a tree node and add each record once, through an ItemCollector that first takes
 * in the texts already in the array.
 */
#include "ulmex/addressbook/address_items.h"

#include <cstring>
#include <unordered_set>
#include <vector>

#include "common/envelope_records.h"
#include "ulmex/addressbook/tree_lookup.h"

namespace ulmex {

namespace {

// The array's address texts, so that filling a large group stays linear: ContainsItem walks
// the array, this answers from a set.
class ItemCollector {
 public:
  // Texts of items already present are seeded, so a record matching an item from an earlier call
  // is not added again.
  explicit ItemCollector(EMADDRESSITEMARRAY* array) : array_(array) {
    for (int i = 0; array && i < array->count; ++i)
      if (array->items[i] && array->items[i]->address) texts_.insert(array->items[i]->address);
  }

  // The text is recorded only after AddRecord succeeds, so when the array is full the text stays
  // free for a later attempt.
  void AddOnce(const TBaseAdr& record) {
    std::string text = ItemAddressText(record);
    if (texts_.contains(text)) return;
    if (AddRecord(array_, record)) texts_.insert(std::move(text));
  }

 private:
  EMADDRESSITEMARRAY* array_;
  std::unordered_set<std::string> texts_;
};

bool IsAddressee(const TBaseAdr& record) { return record.adrKind == akIndividual || record.adrKind == akExternal; }

}  // namespace

uint8_t ItemKind(const TBaseAdr& record) {
  switch (record.adrKind) {
    case akGroup:
      return EML_ADDR_GROUP;
    case akGateway:
      return EML_ADDR_GATEWAY;
    case akExternal:
      return EML_ADDR_EXTERNAL;
    default: {
      auto* addressee = dynamic_cast<const TAddresse*>(&record);
      // Anything else becomes an individual only when it is a TAddresse with a non-empty name;
      // otherwise, e.g. a non-TAddresse record, it counts as having no mail name.
      return addressee && addressee->name()[0] != '\0' ? EML_ADDR_INDIVIDUAL : EML_ADDR_NO_MAIL_NAME;
    }
  }
}

std::string ItemAddressText(const TBaseAdr& record) {
  std::string text;
  // The kind decides the text, so an individual with an empty name falls to the description
  // branch.
  switch (ItemKind(record)) {
    case EML_ADDR_INDIVIDUAL:
    case EML_ADDR_GATEWAY:
      if (auto* addressee = dynamic_cast<const TAddresse*>(&record))
        text = MailName(addressee->name(), addressee->host());
      break;
    case EML_ADDR_EXTERNAL:
      if (auto* external = dynamic_cast<const TExtAddresse*>(&record)) text = ExternalDisplayText(*external);
      break;
    default:
      text = record.description();
  }
  return TrimmedRight(text);
}

EMADDRESSITEM* MakeItem(const TBaseAdr& record) {
  EMADDRESSITEM* item = envelope_records::NewAddressItem();
  std::string text = ItemAddressText(record);
  item->address = envelope_records::CopyText(text.c_str());
  item->name = envelope_records::CopyText(record.description());
  item->addressBookId = record.id();
  item->kind = ItemKind(record);
  return item;
}

// Walks the array linearly, unlike ItemCollector; a null array, null items or a null address never
// match.
bool ContainsItem(const EMADDRESSITEMARRAY* array, const TBaseAdr& record) {
  if (!array || !array->items) return false;
  std::string text = ItemAddressText(record);
  for (int i = 0; i < array->count; ++i) {
    const EMADDRESSITEM* item = array->items[i];
    if (item && item->address && text == item->address) return true;
  }
  return false;
}

bool AddRecord(EMADDRESSITEMARRAY* array, const TBaseAdr& record) {
  if (!array) return false;
  EMADDRESSITEM* item = MakeItem(record);
  // On a failed append the fresh item is freed here, so the caller owns nothing on false.
  if (envelope_records::AppendAddressItem(array, item)) return true;
  envelope_records::FreeAddressItem(item);
  return false;
}

void ExpandGroup(EMADDRESSITEMARRAY* array, TEList* node) {
  if (!array || !node) return;
  ItemCollector items(array);
  // Depth first in element order, with a stack of the next element to look at per level, so a
  // deep chain of sub-groups cannot exhaust the call stack.
  std::vector<TElement*> stack{node->head};
  while (!stack.empty()) {
    TElement* element = stack.back();
    if (!element) {
      stack.pop_back();
      continue;
    }
    // The level's cursor moves past this element before any descent, so after the child level is
    // exhausted and popped the walk resumes at the sibling.
    stack.back() = element->next;
    TBaseAdr* record = RecordOf(element);
    // Elements without a record are skipped; the cursor has already advanced.
    if (!record) continue;
    if (IsAddressee(*record)) {
      items.AddOnce(*record);
    } else if (element->kind == kKindList) {
      stack.push_back(static_cast<TEList*>(element)->head);
    }
  }
}

void ListMembers(EMADDRESSITEMARRAY* array, TEList* node) {
  if (!array || !node) return;
  ItemCollector items(array);
  // Only direct elements are visited; nested lists contribute their own record, not their members.
  for (TElement* element = node->head; element; element = element->next)
    if (TBaseAdr* record = RecordOf(element)) items.AddOnce(*record);
}

}  // namespace ulmex
