/*
 * Turns address items into printable form: KindWord and Text give each field's words, and
 * PrintItems writes either one line per item or, after the loop, a single JSON array.
 */
#include "tools/cli/address_output.h"

#include <cstdio>

namespace cli {

const char* KindWord(uint8_t kind) {
  switch (kind) {
    case EML_ADDR_INDIVIDUAL: return "individual";
    case EML_ADDR_GROUP: return "group";
    case EML_ADDR_GATEWAY: return "gateway";
    case EML_ADDR_EXTERNAL: return "external";
    // Every kind value outside the four named ones prints as no-mail-name.
    default: return "no-mail-name";
  }
}

// A null text becomes an empty string rather than reaching DosText.
std::string Text(const char* cp866) { return cp866 ? tools::DosText(cp866) : std::string(); }

nlohmann::json ItemJson(const EMADDRESSITEM& item) {
  return {{"address", Text(item.address)}, {"name", Text(item.name)}, {"kind", KindWord(item.kind)},
          {"addressBookId", item.addressBookId}};
}

void PrintItems(const EMADDRESSITEMARRAY* array, bool json) {
  nlohmann::json all = nlohmann::json::array();
  for (int i = 0; array != nullptr && i < array->count; ++i) {
    const EMADDRESSITEM& item = *array->items[i];
    if (json)
      all.push_back(ItemJson(item));
    else
      std::printf("%s  %s  %s  %d\n", Text(item.address).c_str(), Text(item.name).c_str(), KindWord(item.kind),
                  item.addressBookId);
  }
  if (json) tools::PrintJson(all);
}

}  // namespace cli
