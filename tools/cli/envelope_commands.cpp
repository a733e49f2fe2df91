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
#include "tools/common/command_line.h"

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

bool Open(ClientSession& session, uint16_t box_kind, const char* receive_directory, std::string& failure) {
  if (!session.Start(receive_directory)) failure = "the mail session could not start (see the messages above)";
  else if (IsPostOfficeBox(box_kind) && !session.Connect()) failure = "the post office refused the log-on";
  else return true;
  return false;
}

bool Listed(ClientSession& session, uint16_t box_kind, std::optional<int32_t> entry,
            std::vector<ClientSession::OwnedEnvelope>& chosen) {
  if (!session.Collect(box_kind, chosen)) return false;
  if (entry) std::erase_if(chosen, [&](const auto& envelope) { return envelope->entryPosition != *entry; });
  return true;
}

int Delete(const Args& args) {
  tools::CommandLine line(args, {.with_value = {"--box", "--entry"}, .flags = {}, .repeatable = {}});
  line.expect_operands(0, "no operands");
  const std::string entry_text = line.required("--entry");
  const int32_t entry = EntryPosition(entry_text);
  const std::string box = line.value("--box").value_or("own");
  const uint16_t box_kind = BoxKind(box);

  ClientSession session;
  std::string failure;
  if (!Open(session, box_kind, nullptr, failure)) return Fail(failure);
  std::vector<ClientSession::OwnedEnvelope> chosen;
  if (!Listed(session, box_kind, entry, chosen)) return Fail("the " + box + " box could not be read");
  if (chosen.empty()) return Fail("no envelope at entry " + entry_text + " of the " + box + " box");
  if (session.Delete(*chosen.front()) != 0)
    return Fail("could not delete " + EnvelopeLine(*chosen.front()) + " (see the messages above)");
  std::printf("deleted %s\n", EnvelopeLine(*chosen.front()).c_str());
  return 0;
}

}  // namespace cli
