// ulmex receive [--box BOX] (NUMBER | --position POS | --all) --into DIR [--raw] [--json]
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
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
#include "tools/cli/letter_names.h"
#include "tools/cli/internet/internet_commands.h"
#include "tools/cli/library_messages.h"
#include "tools/cli/receive_notes.h"
#include "tools/cli/received_letter.h"
#include "tools/cli/refusal_reasons.h"
#include "tools/cli/terminal_text.h"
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

// The letter's text is kept under the letter's name (made from the delivered envelope, which
// may be another than the one asked for: a receive cut off before is finished first), the
// other files under their own. `listed` is the number the user gave, when it is that letter.
Received Capture(const EMENVELOPE& envelope, const ListedAs* listed, size_t name_room) {
  Received received{listed ? EnvelopeLine(envelope, *listed) : EnvelopeLine(envelope), EnvelopeJson(envelope, listed),
                    {}, {}};
  const std::string text_name = LetterTextName(envelope, SenderName(envelope), name_room);
  for (int i = 0; envelope.files != nullptr && i < envelope.files->count; ++i) {
    const EMFILEITEM& item = *envelope.files->items[i];
    ReceivedFile file;
    file.name = item.name != nullptr ? item.name : "";
    file.delivered = item.storedFile != nullptr ? item.storedFile : "";
    file.letter_text = IsLetterText(file.name);
    if (file.letter_text) file.placed_name = text_name;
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
    const std::string name = Printable(tools::DosText(file.name));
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

// A received letter as the library handed it over, with the note that keeps it until its
// files have their names.
struct Handed {
  Received received;
  std::unique_ptr<ReceiveNote> note;
};

// Moves the files to their names (unless raw), prints the letter, deletes the note. The
// status of a failure, or 0.
int Settle(const std::string& into, Received& received, bool raw, bool json, nlohmann::json& document) {
  std::string error;
  if (raw)
    for (ReceivedFile& file : received.files) file.placed = file.delivered;
  else
    error = PlaceReceivedFiles(into, received.files);
  Print(received, json, document);
  if (error.empty()) return 0;
  std::string left;
  for (size_t i = 0; i < received.files.size(); ++i)
    if (received.files[i].placed.empty()) left += (left.empty() ? "" : ", ") + received.delivered_hosts[i];
  return Fail("received " + received.line + ", but " + error + "; its files that were not moved are as delivered: " + left);
}

void TellFinished(const Received& received, bool json, nlohmann::json& document) {
  std::fprintf(stderr, "ulmex: a receive that was cut off is finished now: %s\n", received.line.c_str());
  if (json && !document.empty()) document.back()["finished_cut_receive"] = true;
}

// A file of the receive directory holding this text: a converted letter text that reached
// its name just before the cut, while its delivered copy was still there.
std::optional<std::string> SameText(const std::string& into, const std::string& text) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(HostPath(into), error)) {
    if (!entry.is_regular_file(error) || entry.file_size(error) != text.size()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (content == text) return platform::host_to_dos(entry.path().string());
  }
  return std::nullopt;
}

// The receives of this workstation that were cut off after the library had handed their
// letter over: their files get their names, and the letters are printed.
int FinishCutReceives(bool json, nlohmann::json& document) {
  int status = 0;
  ForEachCutReceive([&](NotedReceive& noted) {
    Received received{noted.line, noted.json, noted.files, {}};
    for (ReceivedFile& file : received.files) {
      received.delivered_hosts.push_back(HostPath(file.delivered));
      // Gone: it reached its name before the cut.
      if (!platform::resolve_dos_path(file.delivered).exists) {
        file.placed = file.delivered;
        continue;
      }
      if (!file.letter_text) continue;
      platform::unlink(ConvertedTextPath(file.delivered).c_str());  // a conversion cut off
      std::string text, error;
      if (!ConvertedText(file.delivered, text, error)) continue;
      if (const std::optional<std::string> same = SameText(noted.into, text)) {
        file.placed = *same;
        platform::unlink(file.delivered.c_str());
      }
    }
    if (const int failed = Settle(noted.into, received, false, json, document)) status = failed;
    TellFinished(received, json, document);
    return true;
  });
  return status;
}

}  // namespace

int Receive(const Args& args) {
  if (internet::AsksForMaildir(args)) return internet::ReceiveIntoMaildir(args);
  tools::CommandLine line(args, {.with_value = {"--box", kPositionOption, kEntryOption, "--into"},
                                 .flags = {"--all", "--raw", "--json"},
                                 .repeatable = {}});
  const EnvelopeRequest request = RequestedEnvelopes(line, true);
  const bool raw = line.flag("--raw");
  const bool json = line.flag("--json");
  const std::string into = ReceiveDirectory(line.required("--into"));
  if (platform::access(into.c_str(), 2) != 0) return Fail("cannot write into " + line.required("--into"));

  ClientSession session;
  if (const int failed = Open(session, request.box_kind, into.c_str())) return failed;
  nlohmann::json document = nlohmann::json::array();
  int status = FinishCutReceives(json, document);
  std::vector<ChosenEnvelope> chosen;
  // What was finished above is printed whatever happens next.
  if (const int failed = ChooseEnvelopes(session, request, chosen)) {
    if (json) tools::PrintJson(document);
    return failed;
  }
  // With --all, one envelope that fails does not keep the others back. A letter that is
  // not received whole stays where it was.
  const size_t name_room = LetterNameRoom(into);
  for (const ChosenEnvelope& choice : chosen) {
    const EMENVELOPE* envelope = choice.envelope.get();
    // The library may hand over letters of its own receives that were cut off before this
    // one's; each is noted before the library hears that the client took its files.
    std::vector<Handed> handed;
    const auto take = [&](const EMENVELOPE& delivered) {
      const bool asked_for = std::memcmp(delivered.stamp, envelope->stamp, sizeof delivered.stamp) == 0;
      Handed next{Capture(delivered, asked_for ? &choice.listed : nullptr, name_room), std::make_unique<ReceiveNote>()};
      if (!raw && !next.note->Write({into, next.received.line, next.received.json, next.received.files}))
        std::fprintf(stderr, "ulmex: warning: cannot keep a note of this receive in C:\\QZWMAIL\n");
      handed.push_back(std::move(next));
    };
    const size_t said = LibraryTextCount();
    const bool taken = session.Receive(*envelope, take) == 0 && !handed.empty();
    for (size_t i = 0; i + (taken ? 1 : 0) < handed.size(); ++i) {
      if (const int failed = Settle(into, handed[i].received, raw, json, document)) status = failed;
      TellFinished(handed[i].received, json, document);
      handed[i].note->Finish();
    }
    if (!taken) {
      const std::string reason = !session.NotTakenReason().empty()
                                     ? session.NotTakenReason()
                                     : RefusalReason(session, request.box_kind, *envelope, LibraryTextsFrom(said));
      status = Fail("could not receive " + EnvelopeLine(*envelope, choice.listed) + ": " +
                    (reason.empty() ? "it stays where it was" + SeeAbove()
                                    : reason + "; it stays where it was"));
      continue;
    }
    // The letter is ours now: its files are moved to their own names, and whatever cannot
    // be stays where the library put it.
    if (const int failed = Settle(into, handed.back().received, raw, json, document)) status = failed;
    handed.back().note->Finish();
  }
  if (json) tools::PrintJson(document);
  return status;
}

}  // namespace cli
