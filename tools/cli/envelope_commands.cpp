// ulmex delete, and what it shares with ulmex receive (envelope_choice.h).
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "tools/cli/box_names.h"
#include "tools/cli/client_session.h"
#include "tools/cli/commands.h"
#include "tools/cli/envelope_choice.h"
#include "tools/cli/envelope_output.h"
#include "tools/cli/library_messages.h"
#include "tools/cli/refusal_reasons.h"
#include "tools/common/command_line.h"
#include "tools/common/json_text.h"

namespace cli {

int32_t EntryPosition(const std::string& text) {
  size_t used = 0;
  long position = -1;
  try {
    position = std::stol(text, &used);
  } catch (const std::exception&) {
  }
  if (used != text.size() || position < 0 || position > INT32_MAX)
    throw tools::UsageError("--entry takes an entry position as ulmex list prints it, not " + text);
  return static_cast<int32_t>(position);
}

// A session of this workstation, logged on when the box is in the post office; 0, or the
// exit status of the failure (said on stderr).
int Open(ClientSession& session, uint16_t box_kind, const char* receive_directory) {
  if (!session.Start(receive_directory)) return StartFailed();
  if (IsPostOfficeBox(box_kind) && !session.Connect()) return LogOnRefused();
  return kDone;
}

bool Listed(ClientSession& session, uint16_t box_kind, std::optional<int32_t> entry,
            std::vector<ClientSession::OwnedEnvelope>& chosen) {
  // Only the chosen envelope is kept while a large box is read.
  ClientSession::EnvelopeFilter at_entry;
  if (entry) at_entry = [&](const EMENVELOPE& envelope) { return envelope.entryPosition == *entry; };
  return session.Collect(box_kind, chosen, at_entry);
}

int Delete(const Args& args) {
  tools::CommandLine line(args, {.with_value = {"--box", "--entry"}, .flags = {"--json"}, .repeatable = {}});
  line.expect_operands(0, "no operands");
  const std::string entry_text = line.required("--entry");
  const int32_t entry = EntryPosition(entry_text);
  const std::string box = line.value("--box").value_or("own");
  const uint16_t box_kind = BoxKind(box);

  ClientSession session;
  if (const int failed = Open(session, box_kind, nullptr)) return failed;
  std::vector<ClientSession::OwnedEnvelope> chosen;
  if (!Listed(session, box_kind, entry, chosen)) return Fail("the " + box + " box could not be read");
  if (chosen.empty()) return Fail("no envelope at entry " + entry_text + " of the " + box + " box");
  const size_t said = LibraryTextCount();
  if (session.Delete(*chosen.front()) != 0) {
    const std::string reason = RefusalReason(session, box_kind, *chosen.front(), LibraryTextsFrom(said));
    return Fail("could not delete " + EnvelopeLine(*chosen.front()) + (reason.empty() ? SeeAbove() : ": " + reason));
  }
  if (line.flag("--json"))
    tools::PrintJson({{"result", "deleted"}, {"envelope", EnvelopeJson(*chosen.front())}});
  else
    std::printf("deleted %s\n", EnvelopeLine(*chosen.front()).c_str());
  return kDone;
}

}  // namespace cli
