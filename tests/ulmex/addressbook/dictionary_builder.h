// Builds small dictionaries for the address-book tests: records go into their lists the way a
// dictionary file fills them, and the tree is made from links as the file's links make it.
#pragma once

#include <string>
#include <vector>

#include "fixtures/address_records.h"
#include "platform/codepage.h"
#include "ulmex/addressbook/address_dictionary.h"
#include "ulmex/addressbook/tree_lookup.h"

namespace ulmex::testing {

using fixtures::AddAddresse;

inline TAddresse* AddIndividual(TAdrDictionary& d, int32_t id, const std::string& name, const std::string& host,
                                const std::string& description = "") {
  return AddAddresse(d.individuals, akIndividual, id, name, host, description.empty() ? name : description);
}

inline TAddresse* AddGroup(TAdrDictionary& d, int32_t id, const std::string& description) {
  return AddAddresse(d.groups, akGroup, id, "", "", description);
}

inline TAddresse* AddGateway(TAdrDictionary& d, int32_t id, const std::string& name, const std::string& host,
                             const std::string& description) {
  return AddAddresse(d.gateways, akGateway, id, name, host, description);
}

inline TExtAddresse* AddExternal(TAdrDictionary& d, int32_t id, TAddresse* gateway, const std::string& address) {
  auto* record = new TExtAddresse;
  record->SetId(id);
  record->gatewayId = gateway->id();
  record->gateway = gateway;
  record->SetAddress(address);
  record->SetDescription(address);
  d.externals.Insert(-1, record);
  return record;
}

// Descriptions of the records an element list shows, in order ("" for a missing record).
inline std::vector<std::string> Shown(const TEList* node) {
  std::vector<std::string> texts;
  for (TElement* e = node ? node->head : nullptr; e; e = e->next) {
    TBaseAdr* record = RecordOf(e);
    texts.push_back(record ? record->description() : "");
  }
  return texts;
}

}  // namespace ulmex::testing
