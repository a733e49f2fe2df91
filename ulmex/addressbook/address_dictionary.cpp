#include "ulmex/addressbook/address_dictionary.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "ulmex/addressbook/tree_lookup.h"

namespace ulmex {

namespace {

// Links the element in at the tail; an element the list cannot take (it is full) is deleted.
bool Append(TEList& list, TElement* element) {
  if (list.Insert(-1, element)) return true;
  delete element;
  return false;
}

// True when the element is the node or lies below it.
bool IsWithin(const TXReference* element, const TEList* node) {
  for (const TXReference* at = element; at; at = at->holder())
    if (at == node) return true;
  return false;
}

}  // namespace

TAdrDictionary::TAdrDictionary()
    : individuals(1, nullptr, nullptr, TAdrList::kByName),
      externals(1, nullptr, nullptr, TAdrList::kByAddress),
      groups(1, nullptr, nullptr, TAdrList::kByDescription),
      gateways(1, nullptr, nullptr, TAdrList::kByName | TAdrList::kByDescription),
      tree(1, nullptr, &rootRecord),
      ownNodeKey_(FieldKey("", kHostWidth)) {
  kind = kKindDictionary;
  rootRecord.adrKind = akGroup;
  rootRecord.SetDescription("*");
}

TAdrDictionary::~TAdrDictionary() {
  // The tree is destroyed first: it refers to the records the lists own.
  tree.Clear();
}

void TAdrDictionary::RecountRecords() {
  individualCount = individuals.count;
  externalCount = externals.count;
  groupCount = groups.count;
  gatewayCount = gateways.count;
}

void TAdrDictionary::SetOwnNode(std::string_view host) { ownNodeKey_ = FieldKey(host, kHostWidth); }

TAddresse* TAdrDictionary::FindAddressee(const char* name, const char* host) const {
  if (!name || !host) return nullptr;
  std::string hostKey = FieldKey(host, kHostWidth);
  bool ownNode = hostKey == ownNodeKey_;
  auto matches = [&](const TBaseAdr& record) {
    const char* recordHost = static_cast<const TAddresse&>(record).host();
    return FieldKey(recordHost, kHostWidth) == hostKey || (recordHost[0] == ' ' && ownNode);
  };
  return static_cast<TAddresse*>(individuals.FirstWithName(FieldKey(name, kNameWidth), matches));
}

TAddresse* TAdrDictionary::FindGateway(const char* name, const char* host) const {
  if (!name || !host) return nullptr;
  std::string hostKey = FieldKey(host, kHostWidth);
  bool ownNode = hostKey == ownNodeKey_;
  auto matches = [&](const TBaseAdr& record) {
    const char* recordHost = static_cast<const TAddresse&>(record).host();
    return FieldKey(recordHost, kHostWidth) == hostKey || (recordHost[0] == ' ' && ownNode);
  };
  return static_cast<TAddresse*>(gateways.FirstWithName(FieldKey(name, kNameWidth), matches));
}

TExtAddresse* TAdrDictionary::FindExternal(const char* address) const {
  if (!address) return nullptr;
  return static_cast<TExtAddresse*>(externals.FirstWithAddress(AddressKey(address)));
}

TBaseAdr* TAdrDictionary::FindGroupRecord(const char* text) const {
  if (!text) return nullptr;
  if (TBaseAdr* group = groups.FirstWithDescription(text)) return group;
  return gateways.FirstWithDescription(text);
}

TEList* TAdrDictionary::FindGroup(const char* text) {
  TBaseAdr* record = FindGroupRecord(text);
  if (!record) return nullptr;
  TEList* node = FindKnot(record->id());
  if (!node || node->ref() == record) return node;
  // The id search met a group that lists the record (a gateway as a member) before the
  // record's own node: the group's members are not the ones asked for.
  return OwnNode(record);
}

TEList* TAdrDictionary::OwnNode(TBaseAdr* record) {
  TEList* only = nullptr;
  int nodes = 0;
  for (TXReference* reference : record->referrers()) {
    if (reference->kind != kKindList || !InTree(reference)) continue;
    only = static_cast<TEList*>(reference);
    ++nodes;
  }
  if (nodes <= 1) return only;
  // Several nodes: the first in the tree's order, depth first.
  std::vector<TElement*> stack{tree.head};
  while (!stack.empty()) {
    TElement* element = stack.back();
    if (!element) {
      stack.pop_back();
      continue;
    }
    stack.back() = element->next;
    if (element->kind != kKindList) continue;
    auto* node = static_cast<TEList*>(element);
    if (node->ref() == record) return node;
    stack.push_back(node->head);
  }
  return nullptr;
}

bool TAdrDictionary::InTree(const TXReference* reference) const { return IsWithin(reference, &tree); }

TEList* TAdrDictionary::FindKnot(int32_t id) {
  if (rootRecord.id() == id) return &tree;
  // The places in the tree of the records with this id.
  TXReference* place = nullptr;
  int places = 0;
  auto count = [&](TBaseAdr* record) {
    for (TXReference* reference : record->referrers()) {
      if (!InTree(reference)) continue;
      place = reference;
      ++places;
    }
  };
  for (const TAdrList* list : {&individuals, &externals, &groups, &gateways}) list->ForEachWithId(id, count);
  if (places == 0) return nullptr;
  // Shown in several places: which comes first depends on the tree's order, so walk it.
  if (places > 1) return ulmex::FindKnot(&tree, id);
  return place->kind == kKindList ? static_cast<TEList*>(place) : place->holder();
}

int32_t TAdrDictionary::MaxId() const {
  int32_t result = 0;
  bool any = false;
  for (const TAdrList* list : {&individuals, &externals, &groups, &gateways}) {
    int32_t listMax;
    if (!list->MaxId(&listMax)) continue;
    result = any ? std::max(result, listMax) : listMax;
    any = true;
  }
  return result;
}

int32_t TAdrDictionary::NewId() {
  const int32_t highest = HighWater();
  if (highest == std::numeric_limits<int32_t>::max()) return 0;
  highWater_ = highest + 1;
  return highWater_;
}

void TAdrDictionary::RaiseHighWater(int32_t mark) { highWater_ = std::max(highWater_, mark); }

int32_t TAdrDictionary::HighWater() const { return std::max(highWater_, MaxId()); }

bool TAdrDictionary::LinkMember(int32_t groupId, int32_t memberId) {
  TEList* groupNode = FindKnot(groupId);
  if (!groupNode) {
    TBaseAdr* group = groups.FirstWithId(groupId);
    if (!group) group = gateways.FirstWithId(groupId);
    if (!group) return false;
    auto* node = new TKnot(1, &tree, group);
    if (!Append(tree, node)) return true;
    groupNode = node;
  }

  TBaseAdr* member = individuals.FirstWithId(memberId);
  if (!member) {
    if (TBaseAdr* subGroup = groups.FirstWithId(memberId)) {
      TEList* subNode = FindKnot(memberId);
      // A group can hold neither itself nor a group it lies in, wherever its node lies.
      if (subNode && IsWithin(groupNode, subNode)) return true;
      if (subNode && subNode->parent == &tree) {
        if (tree.DetachElement(subNode)) {
          if (groupNode->Insert(-1, subNode)) {
            subNode->parent = groupNode;
          } else {
            tree.Insert(-1, subNode);
          }
          return true;
        }
      }
      Append(*groupNode, new TKnot(1, groupNode, subGroup));
      return true;
    }
    member = externals.FirstWithId(memberId);
    if (!member) member = gateways.FirstWithId(memberId);
    if (!member) return false;
  }
  Append(*groupNode, new TXReference(member));
  return true;
}

void TAdrDictionary::CompleteTree() {
  for (TElement* element = groups.head; element; element = element->next) {
    auto* group = static_cast<TBaseAdr*>(element);
    if (!FindKnot(group->id())) Append(tree, new TKnot(1, &tree, group));
  }
  for (TElement* element = individuals.head; element; element = element->next) Append(tree, new TXReference(element));

  // External addressees by gateway id, each list in the order of `externals`.
  std::unordered_map<int32_t, std::vector<TElement*>> byGateway;
  for (TElement* element = externals.head; element; element = element->next)
    if (auto* external = dynamic_cast<TExtAddresse*>(element)) byGateway[external->gatewayId].push_back(element);
  for (TElement* element = gateways.head; element; element = element->next) {
    auto* gateway = static_cast<TBaseAdr*>(element);
    auto* node = new TKnot(1, &tree, gateway);
    if (!Append(tree, node)) continue;
    auto found = byGateway.find(gateway->id());
    if (found == byGateway.end()) continue;
    // An addressee read from a gateway's file is that gateway's, even where another gateway
    // has the same id (a damaged file): it goes under its own gateway alone.
    for (TElement* element : found->second) {
      const TBaseAdr* own = static_cast<TExtAddresse*>(element)->gateway;
      if (!own || own == gateway) Append(*node, new TXReference(element));
    }
  }
}

}  // namespace ulmex
