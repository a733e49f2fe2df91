// ulmex receive [--box BOX] (--entry POS | --all) --into DIR [--raw] [--json]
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
#include "tools/cli/envelope_choice.h"
#include "tools/cli/envelope_output.h"
#include "tools/cli/internet/internet_commands.h"
#include "tools/cli/library_messages.h"
#include "tools/cli/received_letter.h"
#include "tools/common/command_line.h"
#include "tools/common/json_text.h"

namespace cli {
namespace {

namespace fs = std::filesystem;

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

std::string HostPath(const std::string& dos_path) {
  std::string host;
  if (!dos_path.empty() && platform::dos_to_host(dos_path, host) == 0) return host;
  return tools::DosText(dos_path);
}

// A received envelope as the command reports it, taken from the library's copy while it is valid.
struct Received {
  std::string line;
  nlohmann::json json;
  std::vector<ReceivedFile> files;
  std::vector<std::string> delivered_hosts;  // where each file was delivered
};

Received Capture(const EMENVELOPE& envelope) {
  Received received{EnvelopeLine(envelope), EnvelopeJson(envelope), {}, {}};
  for (int i = 0; envelope.files != nullptr && i < envelope.files->count; ++i) {
    const EMFILEITEM& item = *envelope.files->items[i];
    ReceivedFile file;
    file.name = item.name != nullptr ? item.name : "";
    file.delivered = item.storedFile != nullptr ? item.storedFile : "";
    file.letter_text = IsLetterText(file.name);
    received.files.push_back(file);
    received.delivered_hosts.push_back(HostPath(file.delivered));
  }
  return received;
}

void Print(const Received& received, bool json, nlohmann::json& document) {
  if (json) {
    nlohmann::json entry = received.json;
    for (size_t i = 0; i < received.files.size(); ++i) {
      const ReceivedFile& file = received.files[i];
      nlohmann::json& out = entry["files"][i];
      out["delivered"] = received.delivered_hosts[i];
      out["file"] = file.placed.empty() ? nlohmann::json(nullptr) : nlohmann::json(HostPath(file.placed));
      out["converted"] = !file.placed.empty() && file.letter_text && file.placed != file.delivered;
    }
    document.push_back(entry);
    return;
  }
  std::printf("received %s\n", received.line.c_str());
  for (size_t i = 0; i < received.files.size(); ++i) {
    const ReceivedFile& file = received.files[i];
    const std::string name = tools::DosText(file.name);
    const std::string delivered_name = fs::path(received.delivered_hosts[i]).filename().string();
    if (file.placed == file.delivered)
      std::printf("  %s  %s\n", name.c_str(), received.delivered_hosts[i].c_str());
    else if (file.placed.empty())
      std::printf("  %s  %s  (as delivered)\n", name.c_str(), received.delivered_hosts[i].c_str());
    else
      std::printf("  %s  %s  (%s %s)\n", name.c_str(), HostPath(file.placed).c_str(),
                  file.letter_text ? "converted from" : "delivered as", delivered_name.c_str());
  }
}

}  // namespace

int Receive(const Args& args) {
  if (internet::AsksForMaildir(args)) return internet::ReceiveIntoMaildir(args);
  tools::CommandLine line(args, {.with_value = {"--box", "--entry", "--into"}, .flags = {"--all", "--raw", "--json"}, .repeatable = {}});
  line.expect_operands(0, "no operands");
  const bool all = line.flag("--all");
  const bool raw = line.flag("--raw");
  const bool json = line.flag("--json");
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
  nlohmann::json document = nlohmann::json::array();
  for (const auto& envelope : chosen) {
    std::optional<Received> received;
    if (session.Receive(*envelope, [&](const EMENVELOPE& delivered) { received = Capture(delivered); }) != 0 || !received) {
      const std::string& reason = session.NotTakenReason();
      status = Fail("could not receive " + EnvelopeLine(*envelope) + ": " +
                    (reason.empty() ? "it stays where it was" + SeeAbove()
                                    : reason + "; it stays where it was"));
      continue;
    }
    // The letter is ours now: its files are moved to their own names, and whatever cannot
    // be stays where the library put it.
    std::string error;
    if (raw)
      for (ReceivedFile& file : received->files) file.placed = file.delivered;
    else
      error = PlaceReceivedFiles(into, received->files);
    Print(*received, json, document);
    if (!error.empty()) {
      std::string left;
      for (size_t i = 0; i < received->files.size(); ++i)
        if (received->files[i].placed.empty()) left += (left.empty() ? "" : ", ") + received->delivered_hosts[i];
      status = Fail("received " + received->line + ", but " + error + "; its files that were not moved are as delivered: " + left);
    }
  }
  if (json) tools::PrintJson(document);
  return status;
}

}  // namespace cli
