// ulmex delete
#include <cstdio>
#include <string>
#include <vector>

#include "tools/cli/client_session.h"
#include "tools/cli/commands.h"
#include "tools/cli/envelope_choice.h"
#include "tools/cli/envelope_output.h"
#include "tools/cli/library_messages.h"
#include "tools/cli/refusal_reasons.h"
#include "tools/common/command_line.h"
#include "tools/common/json_text.h"

namespace cli {

// Deletes the envelope chosen by --box with a number, --position or --entry; false keeps --all out
// of the request, and Open gets no receive directory.
int Delete(const Args& args) {
  tools::CommandLine line(
      args, {.with_value = {"--box", kPositionOption, kEntryOption}, .flags = {"--json"}, .repeatable = {}});
  const EnvelopeRequest request = RequestedEnvelopes(line, false);

  ClientSession session;
  if (const int failed = Open(session, request.box_kind, nullptr)) return failed;
  std::vector<ChosenEnvelope> chosen;
  if (const int failed = ChooseEnvelopes(session, request, chosen)) return failed;
  const ChosenEnvelope& envelope = chosen.front();
  // Counts the library's texts before the delete, so that LibraryTextsFrom(said) hands
  // RefusalReason only the texts this delete produced.
  const size_t said = LibraryTextCount();
  if (session.Delete(*envelope.envelope) != 0) {
    const std::string reason =
        RefusalReason(session, request.box_kind, *envelope.envelope, LibraryTextsFrom(said));
    return Fail("could not delete " + EnvelopeLine(*envelope.envelope, envelope.listed) +
                (reason.empty() ? SeeAbove() : ": " + reason));
  }
  // With --json the object also carries the listed number and, where the box has one, the entry
  // kind.
  if (line.flag("--json"))
    tools::PrintJson({{"result", "deleted"}, {"envelope", EnvelopeJson(*envelope.envelope, &envelope.listed)}});
  else
    std::printf("deleted %s\n", EnvelopeLine(*envelope.envelope, envelope.listed).c_str());
  return kDone;
}

}  // namespace cli
