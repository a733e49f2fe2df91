// How the client prints address items: one line each (address, name, kind, address-book
// id) or a JSON array of objects with those fields. Texts of the library are in the DOS code
// page and printed in UTF-8.
#pragma once

#include <string>

#include "tools/common/json_text.h"
#include "ulmex/ulmex.h"

namespace cli {

const char* KindWord(uint8_t kind);
std::string Text(const char* cp866);
nlohmann::json ItemJson(const EMADDRESSITEM& item);
void PrintItems(const EMADDRESSITEMARRAY* array, bool json);

}  // namespace cli
