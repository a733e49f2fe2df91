// The boxes as the client's command lines name them.
#pragma once

#include <cstdint>
#include <string>

namespace cli {

// The listing selector of own, broadcast, sent, local, local-in, local-out or
// local-broadcast; any other name is a usage error.
uint16_t BoxKind(const std::string& name);
// Boxes of the post office need the log-on; the local box is read without it.
bool IsPostOfficeBox(uint16_t box_kind);

}  // namespace cli
