/*
 * Converts between a live TAdrDictionary and the flat image its files hold. TakeImage walks the
 * group, gateway and individual lists, the group nodes and each gateway's top-level node into
 * records, links and per-file external lists. BuildFromImage reverses this: it creates records,
 * appends them to their lists, attaches each gateway file's externals to the first gateway with
 * that file name, then links members and completes the tree. Both directions match gateways to
 * files by GatewayFileBase, so a shared name is resolved the same way on save and on load.
 */
#include "ulmex/addressbook/dictionary_image.h"

#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "ulmex/addressbook/gateway_names.h"
#include "ulmex/addressbook/tree_lookup.h"

namespace ulmex {

namespace {

// Links the element in at the tail; a full list cannot take it, and it is deleted.
void Append(TEList& list, TElement* element) {
  // On success the list owns the element; otherwise it is freed here, so callers never free it.
  if (!list.Insert(-1, element)) delete element;
}

dicfile::MainRecord StoredForm(const TAddresse& record) {
  dicfile::MainRecord stored;
  // Each copy takes the field's full width, including any blank fill, not just the bytes up to a
  // terminator.
  std::memcpy(stored.description, record.description(), sizeof stored.description);
  stored.adrKind = record.adrKind;
  stored.id = record.id();
  stored.flag = record.flag;
  std::memcpy(stored.reserved, record.reserved, sizeof stored.reserved);
  std::memcpy(stored.name, record.name(), sizeof stored.name);
  std::memcpy(stored.host, record.host(), sizeof stored.host);
  return stored;
}

// One link per element of each group's node, groups in list order. An element whose record
// has gone is left out.
std::vector<dicfile::Link> Links(TAdrDictionary& dictionary) {
  std::vector<dicfile::Link> links;
  for (TElement* element = dictionary.groups.head; element; element = element->next) {
    auto* group = static_cast<TBaseAdr*>(element);
    TEList* node = dictionary.FindKnot(group->id());
    // A node found by id counts only when its own record is this group; otherwise the group writes
    // no links.
    if (!node || RecordOf(node) != group) continue;
    for (TElement* member = node->head; member; member = member->next)
      if (TBaseAdr* record = RecordOf(member)) links.push_back({group->id(), record->id()});
  }
  return links;
}

// Each gateway's own node: the one at the top of the tree. (Looking it up by id could give a
// group that lists the gateway as a member.) Should a gateway have several, the last one is
// the node that holds its external addressees.
std::unordered_map<const TBaseAdr*, TEList*> GatewayNodes(TAdrDictionary& dictionary) {
  std::unordered_map<const TBaseAdr*, TEList*> nodes;
  // The walk runs from the tail backwards, and emplace keeps the first entry. Example: if a
  // gateway heads nodes at positions 3 and 7, position 7 is reached first and wins.
  for (TElement* element = dictionary.tree.tail; element; element = element->prev) {
    if (element->kind != kKindList) continue;
    TBaseAdr* record = RecordOf(element);
    if (record && record->adrKind == akGateway) nodes.emplace(record, static_cast<TEList*>(element));
  }
  return nodes;
}

std::vector<dicfile::ExternalRecord> ExternalsOf(TEList* node) {
  std::vector<dicfile::ExternalRecord> records;
  for (TElement* element = node ? node->head : nullptr; element; element = element->next) {
    // A dynamic_cast of a null record or a non-external record gives null, so both are skipped.
    auto* external = dynamic_cast<const TExtAddresse*>(RecordOf(element));
    if (!external) continue;
    dicfile::ExternalRecord& stored = records.emplace_back();
    stored.gatewayId = external->gatewayId;
    stored.id = external->id();
    stored.address = external->address();
    std::memcpy(stored.description, external->description(), sizeof stored.description);
  }
  return records;
}

TAddresse* NewRecord(const dicfile::MainRecord& stored) {
  auto* record = new TAddresse;
  record->SetDescriptionBytes(std::string_view(stored.description, sizeof stored.description));
  record->adrKind = stored.adrKind;
  record->SetId(stored.id);
  record->flag = stored.flag;
  std::memcpy(record->reserved, stored.reserved, sizeof record->reserved);
  record->SetName(std::string_view(stored.name, sizeof stored.name));
  record->SetHost(std::string_view(stored.host, sizeof stored.host));
  return record;
}

TExtAddresse* NewExternal(const dicfile::ExternalRecord& stored, TAddresse& gateway) {
  auto* record = new TExtAddresse;
  // On load, flag starts at 0 and gatewayId comes from the gateway the file was read under, not
  // from the stored value.
  record->flag = 0;
  record->SetId(stored.id);
  record->gatewayId = gateway.id();
  record->gateway = &gateway;
  record->SetAddress(stored.address);
  record->SetDescriptionBytes(std::string_view(stored.description, sizeof stored.description));
  return record;
}

}  // namespace

bool TakeImage(TAdrDictionary& dictionary, DictionaryImage* image, std::string* clash) {
  DictionaryImage taken;
  taken.maxId = dictionary.MaxId();
  // Reserves capacity only; elements that fail the cast below add no record.
  taken.records.reserve(static_cast<std::size_t>(dictionary.groups.count + dictionary.gateways.count +
                                                 dictionary.individuals.count));
  for (const TAdrList* list : {&dictionary.groups, &dictionary.gateways, &dictionary.individuals})
    for (TElement* element = list->head; element; element = element->next)
      if (auto* record = dynamic_cast<const TAddresse*>(element)) taken.records.push_back(StoredForm(*record));
  taken.links = Links(dictionary);

  const auto nodes = GatewayNodes(dictionary);
  std::unordered_set<std::string> files;
  for (TElement* element = dictionary.gateways.head; element; element = element->next) {
    auto* gateway = dynamic_cast<TAddresse*>(element);
    // A gateway that is not a TAddresse, or whose name yields no file name, gets no file.
    std::string base = gateway ? GatewayFileBase(*gateway) : std::string();
    if (base.empty()) continue;
    auto node = nodes.find(gateway);
    std::vector<dicfile::ExternalRecord> externals = ExternalsOf(node == nodes.end() ? nullptr : node->second);
    // Example: gateways A then B share file name X. If B has no externals it is skipped; if it has
    // some, *clash becomes "X.dic", false is returned and *image stays untouched.
    if (!files.insert(base).second) {
      if (externals.empty()) continue;
      if (clash) *clash = base + ".dic";
      return false;
    }
    taken.gatewayFiles.push_back({std::move(base), gateway->id(), std::move(externals)});
  }
  *image = std::move(taken);
  return true;
}

void BuildFromImage(TAdrDictionary& dictionary, const DictionaryImage& image, std::vector<std::string>* shared) {
  for (const dicfile::MainRecord& stored : image.records) {
    // Any kind other than group or gateway goes to the individuals list.
    TAdrList& list = stored.adrKind == akGroup     ? dictionary.groups
                     : stored.adrKind == akGateway ? dictionary.gateways
                                                   : dictionary.individuals;
    Append(list, NewRecord(stored));
  }
  std::unordered_map<std::string, const GatewayFileImage*> files;
  for (const GatewayFileImage& file : image.gatewayFiles) files.emplace(file.base, &file);
  std::unordered_set<std::string> taken;
  for (TElement* element = dictionary.gateways.head; element; element = element->next) {
    auto* gateway = dynamic_cast<TAddresse*>(element);
    std::string base = gateway ? GatewayFileBase(*gateway) : std::string();
    if (base.empty()) continue;
    // Only the first gateway with a file name gets that file's externals; later ones only report
    // the name.
    if (!taken.insert(base).second) {
      if (shared) shared->push_back(base + ".dic");
      continue;
    }
    auto file = files.find(base);
    if (file == files.end()) continue;
    for (const dicfile::ExternalRecord& stored : file->second->externals)
      Append(dictionary.externals, NewExternal(stored, *gateway));
  }
  for (const dicfile::Link& link : image.links)
    if (!dictionary.LinkMember(link.groupId, link.memberId)) break;
  dictionary.CompleteTree();
}

}  // namespace ulmex
