// ulmex whoami, ulmex list
#include <cstdio>
#include <optional>
#include <vector>

#include "tools/cli/box_names.h"
#include "tools/cli/client_session.h"
#include "tools/cli/commands.h"
#include "tools/cli/envelope_numbers.h"
#include "tools/cli/envelope_output.h"
#include "tools/cli/library_messages.h"
#include "tools/cli/terminal_text.h"
#include "tools/common/command_line.h"
#include "tools/common/json_text.h"

namespace cli {

// Prints the message on stderr after "ulmex: " and hands back the status given, so a command can
// end with return Fail(...) in a single statement.
int Fail(const std::string& message, int status) {
  std::fprintf(stderr, "ulmex: %s\n", message.c_str());
  return status;
}

// Only starts the session, with no log-on, so a refused start is classed by StartFailed from the
// library's messages. The name goes into 32 zero-filled bytes and is converted with WinText before
// it is printed.
int WhoAmI(const Args& args) {
  tools::CommandLine line(args, {});
  line.expect_operands(0, "no operands");
  ClientSession session;
  if (!session.Start()) return StartFailed();
  char name[32] = {};
  EMLWhoAmI(name, sizeof name);
  std::printf("%s\n", tools::WinText(name).c_str());
  return 0;
}

int List(const Args& args) {
  tools::CommandLine line(args, {.with_value = {"--box"}, .flags = {"--json"}, .repeatable = {}});
  line.expect_operands(0, "no operands");
  const std::string box = line.value("--box").value_or("own");
  const uint16_t box_kind = BoxKind(box);

  ClientSession session;
  // Boxes of the post office need both a started session and a log-on, and each refusal has its
  // own exit class. Local boxes go through StartForLocalBox, which may put a local-only session in
  // its place. The status it returns ends the command only when no session started at all.
  if (IsPostOfficeBox(box_kind)) {
    if (!session.Start()) return StartFailed();
    if (!session.Connect()) return LogOnRefused();
  } else {
    // The local boxes are read without the post office.
    bool started = false;
    const int status = StartForLocalBox(session, started);
    if (!started) return status;
  }
  // Each envelope is printed as it is listed: the client's memory does not grow with the box.
  const bool json = line.flag("--json");
  std::optional<tools::JsonArrayPrinter> array;
  if (json) array.emplace();
  // Damaged envelopes do not stop the listing: they are counted here and reported only after every
  // envelope is printed and the numbers are saved.
  size_t damaged = 0;
  std::vector<ListedIdentity> numbered;
  EntryKinds kinds(box_kind);
  const bool listed = session.List(box_kind, [&](const EMENVELOPE& envelope) {
    damaged += HasDamagedRecord(envelope) ? 1 : 0;
    numbered.push_back(ListedIdentity::Of(envelope));
    // Numbers are 1-based positions in the order listed: after the first envelope is pushed,
    // numbered.size() is 1, so it is shown as number 1.
    const ListedAs as{static_cast<int>(numbered.size()), kinds.Next(envelope)};
    if (json)
      array->AddWritten([&](std::string& out) { AppendEnvelopeJson(out, envelope, 1, &as); });
    else
      std::printf("%s\n", EnvelopeLine(envelope, as).c_str());
  });
  // The JSON array is closed before any failure message, including when session.List stopped
  // early.
  if (array) array->Finish();
  if (!listed) return Fail("the " + box + " box could not be read");
  // The numbers shown are the ones receive, show and delete take from now on.
  std::string error;
  // Failing to keep the numbers only warns: the exit status is still decided by the damage count
  // below.
  if (!SaveListing(box, numbered, error))
    std::fprintf(stderr, "ulmex: warning: the numbers of this listing could not be kept (%s): receive, show and "
                 "delete will number the box as they find it\n", error.c_str());
  // Damaged records turn an otherwise complete listing into a failure, reported with the count and
  // the box name.
  if (damaged > 0)
    return Fail(std::to_string(damaged) + " envelope(s) of the " + box +
                " box cannot be read: their records are damaged (ulmex-po check shows the damage)");
  return kDone;
}

}  // namespace cli
