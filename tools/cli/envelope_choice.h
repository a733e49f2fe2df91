// What ulmex receive and ulmex delete share: the entry position of the command line, the
// session that reaches the box, and the envelopes chosen from it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/cli/client_session.h"

namespace cli {

// --entry's value; a usage error for anything but a position as ulmex list prints it.
int32_t EntryPosition(const std::string& text);
// A session of this workstation, logged on when the box is in the post office; 0, or the
// exit status of the failure (said on stderr).
int Open(ClientSession& session, uint16_t box_kind, const char* receive_directory);
// Every envelope of the box, or only the one at `entry`; false when the box cannot be read.
bool Listed(ClientSession& session, uint16_t box_kind, std::optional<int32_t> entry,
            std::vector<ClientSession::OwnedEnvelope>& chosen);

}  // namespace cli
