// What ulmex receive, show and delete share: which envelopes the command line asks for (a
// number as ulmex list prints it, an entry position, or the whole box), the session that
// reaches the box, and the envelopes chosen from it with the numbers they are shown under.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/cli/client_session.h"
#include "tools/cli/envelope_output.h"
#include "tools/common/command_line.h"

namespace cli {

// The options every such command takes beside its own.
inline constexpr const char* kPositionOption = "--position";
inline constexpr const char* kEntryOption = "--entry";  // the name scripts used for --position

struct EnvelopeRequest {
  std::string box = "own";
  uint16_t box_kind = 0;
  std::optional<int> number;         // as ulmex list numbers the box
  std::optional<int32_t> position;   // an entry position (--position, or --entry)
  bool all = false;
};

// The request of a command line that holds --box, --position, --entry (and --all where
// `allow_all`) and at most one operand, the number; a usage error unless exactly one way
// of choosing is given and its value is well formed.
EnvelopeRequest RequestedEnvelopes(const tools::CommandLine& line, bool allow_all);

// A session of this workstation, logged on when the box is in the post office; 0, or the
// exit status of the failure (said on stderr).
int Open(ClientSession& session, uint16_t box_kind, const char* receive_directory);

struct ChosenEnvelope {
  ClientSession::OwnedEnvelope envelope;
  ListedAs listed;  // the number the user knows it by
};

// Lists the box and keeps the envelopes the request names, in the order listed. A number
// picks the envelope the last ulmex list of the box showed under it (or, when the box was
// never listed here, the one the box holds at that place now). 0, or the exit status of the
// failure, said on stderr: a box that cannot be read, no envelope under that number or at
// that position, or the numbered envelope gone from the box since it was listed.
int ChooseEnvelopes(ClientSession& session, const EnvelopeRequest& request, std::vector<ChosenEnvelope>& chosen);

}  // namespace cli
