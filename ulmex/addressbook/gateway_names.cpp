#include "ulmex/addressbook/gateway_names.h"

#include <cstring>

#include "formats/text_scan.h"

namespace ulmex {

std::string GatewayFileBase(std::string_view name) {
  // The name as a record holds it: up to its first zero, at most 7 characters, Latin letters
  // in upper case.
  TAddresse record;
  record.SetName(name);
  return GatewayFileBase(record);
}

std::string GatewayFileBase(const TAddresse& gateway) {
  char name[kNameWidth + 1];
  std::memcpy(name, gateway.name(), sizeof name);
  TrimRight(name);
  if (std::strpbrk(name, "\\/:")) return std::string();
  return std::string("@") + name;
}

const TAddresse* GatewayWithFileOf(const TAdrDictionary& dictionary, std::string_view name, const TBaseAdr* except) {
  const std::string base = GatewayFileBase(name);
  if (base.empty()) return nullptr;
  for (TElement* element = dictionary.gateways.head; element; element = element->next) {
    auto* gateway = dynamic_cast<const TAddresse*>(element);
    if (gateway && gateway != except && GatewayFileBase(*gateway) == base) return gateway;
  }
  return nullptr;
}

bool AddGateway(TAdrDictionary& dictionary, TAddresse* gateway) {
  if (!gateway || GatewayWithFileOf(dictionary, gateway->name(), gateway)) return false;
  gateway->adrKind = akGateway;
  auto* node = new TKnot(1, &dictionary.tree, gateway);
  if (!dictionary.tree.Insert(-1, node)) {
    delete node;
    return false;
  }
  if (dictionary.gateways.Insert(-1, gateway)) return true;
  dictionary.tree.RemoveElement(node);  // the tree's nodes only refer to their records
  return false;
}

}  // namespace ulmex
