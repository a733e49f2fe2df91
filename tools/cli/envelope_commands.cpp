// ulmex receive, ulmex delete: the commands that act on listed envelopes.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/dos_files.h"
#include "platform/dos_paths.h"
#include "tools/cli/box_names.h"
#include "tools/cli/client_session.h"
#include "tools/cli/commands.h"
#include "tools/cli/envelope_output.h"
#include "tools/cli/library_messages.h"
#include "tools/common/command_line.h"
#include "tools/common/json_text.h"

namespace cli {
namespace {

namespace fs = std::filesystem;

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

// The receive directory as the library sees it; created when missing.
std::string ReceiveDirectory(const std::string& host) {
  std::error_code error;
  fs::create_directories(host, error);
  const fs::path absolute = fs::canonical(host, error);
  if (error || !fs::is_directory(absolute)) throw tools::UsageError("not a directory: " + host);
  // A directory outside every drive is reached through a drive this process maps for itself.
  auto dos = platform::reach_host_path(absolute.string());
  // Received files get names of 12 characters inside it.
  if (!dos || dos->size() + 1 + 12 >= MAXPATH) throw tools::UsageError("the directory is not reachable from this workstation: " + host);
  return *dos;
}

// A session of this workstation, logged on when the box is in the post office; 0, or the
// exit status of the failure (said on stderr).
int Open(ClientSession& session, uint16_t box_kind, const char* receive_directory) {
  if (!session.Start(receive_directory)) return StartFailed();
  if (IsPostOfficeBox(box_kind) && !session.Connect()) return LogOnRefused();
  return kDone;
}

// Every envelope of the box, or only the one at `entry`; false when the box cannot be read.
bool Listed(ClientSession& session, uint16_t box_kind, std::optional<int32_t> entry,
            std::vector<ClientSession::OwnedEnvelope>& chosen) {
  // Only the chosen envelope is kept while a large box is read.
  ClientSession::EnvelopeFilter at_entry;
  if (entry) at_entry = [&](const EMENVELOPE& envelope) { return envelope.entryPosition == *entry; };
  return session.Collect(box_kind, chosen, at_entry);
}

std::string HostFile(const char* stored) {
  std::string host;
  if (stored != nullptr && platform::dos_to_host(stored, host) == 0) return host;
  return stored ? tools::DosText(stored) : "-";
}

void PrintReceived(const EMENVELOPE& envelope) {
  std::printf("received %s\n", EnvelopeLine(envelope).c_str());
  for (int i = 0; envelope.files != nullptr && i < envelope.files->count; ++i) {
    const EMFILEITEM& file = *envelope.files->items[i];
    std::printf("  %s  %s\n", file.name ? tools::DosText(file.name).c_str() : "-", HostFile(file.storedFile).c_str());
  }
}

}  // namespace

int Receive(const Args& args) {
  tools::CommandLine line(args, {.with_value = {"--box", "--entry", "--into"}, .flags = {"--all"}, .repeatable = {}});
  line.expect_operands(0, "no operands");
  const bool all = line.flag("--all");
  const std::optional<std::string> entry_text = line.value("--entry");
  if (all == entry_text.has_value()) throw tools::UsageError("give --entry POS or --all");
  const std::optional<int32_t> entry = entry_text ? std::optional(EntryPosition(*entry_text)) : std::nullopt;
  const std::string box = line.value("--box").value_or("own");
  const uint16_t box_kind = BoxKind(box);
  const std::string into = ReceiveDirectory(line.required("--into"));
  if (platform::access(into.c_str(), 2) != 0) return Fail("cannot write into " + line.required("--into"));

  ClientSession session;
  if (const int failed = Open(session, box_kind, into.c_str())) return failed;
  std::vector<ClientSession::OwnedEnvelope> chosen;
  if (!Listed(session, box_kind, entry, chosen)) return Fail("the " + box + " box could not be read");
  if (entry && chosen.empty()) return Fail("no envelope at entry " + *entry_text + " of the " + box + " box");
  // With --all, one envelope that fails does not keep the others back. A letter that is
  // not received whole stays where it was.
  int status = 0;
  for (const auto& envelope : chosen)
    if (session.Receive(*envelope, PrintReceived) != 0) {
      const std::string& reason = session.NotTakenReason();
      status = Fail("could not receive " + EnvelopeLine(*envelope) + ": " +
                    (reason.empty() ? "it stays where it was" + SeeAbove()
                                    : reason + "; it stays where it was"));
    }
  return status;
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
  if (session.Delete(*chosen.front()) != 0)
    return Fail("could not delete " + EnvelopeLine(*chosen.front()) + SeeAbove());
  if (line.flag("--json"))
    tools::PrintJson({{"result", "deleted"}, {"envelope", EnvelopeJson(*chosen.front())}});
  else
    std::printf("deleted %s\n", EnvelopeLine(*chosen.front()).c_str());
  return kDone;
}

}  // namespace cli
