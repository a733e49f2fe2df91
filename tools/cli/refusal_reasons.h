// Why the library refused to receive or delete an envelope, in one line for the user: from
// what the library said during the call, or else from the box as it is now (an envelope
// that another program of the workstation received or deleted first).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/cli/client_session.h"

namespace cli {

// The reason the library's texts (LibraryTextsFrom) give, or an empty string.
std::string ReasonFromLibrary(const std::vector<std::string>& texts);

// The reason for a refused call on the listed envelope: the library's, else "another program
// ... first" when the box no longer lists it so, else an empty string.
std::string RefusalReason(ClientSession& session, uint16_t box_kind, const EMENVELOPE& listed,
                          const std::vector<std::string>& texts);

}  // namespace cli
