/*
 * Builds address records from typed text for the library to read: each text and record is owned
 * here, and array() presents their pointers in the library's array type.
 */
#include "tools/cli/address_items.h"

#include "platform/codepage.h"

namespace cli {

void ClientAddressItems::Add(const std::string& typed_utf8) {
  // Held by unique_ptr so the pointers taken below stay valid when texts_ grows.
  texts_.push_back(std::make_unique<std::string>(platform::cp866(typed_utf8)));
  auto item = std::make_unique<EMADDRESSITEM>();
  item->address = texts_.back()->data();
  item->name = texts_.back()->data();
  item->kind = typed_utf8.find('\\') == std::string::npos ? EML_ADDR_INDIVIDUAL : EML_ADDR_EXTERNAL;
  table_.push_back(item.get());
  items_.push_back(std::move(item));
}

EMADDRESSITEMARRAY* ClientAddressItems::array() {
  array_.capacity = array_.count = static_cast<int16_t>(table_.size());
  array_.items = table_.empty() ? nullptr : table_.data();
  return &array_;
}

}  // namespace cli
