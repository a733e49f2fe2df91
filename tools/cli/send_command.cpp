// ulmex send --to ADDR [--to ADDR ...] --subject TEXT [--text TEXT | --text-file FILE] [FILE ...] [--json]
// ulmex send --pending [--json]
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "tools/cli/client_session.h"
#include "tools/cli/commands.h"
#include "tools/cli/envelope_output.h"
#include "tools/cli/library_messages.h"
#include "tools/cli/outgoing_letter.h"
#include "tools/cli/recipients.h"
#include "tools/cli/sent_letters.h"
#include "tools/cli/status_names.h"
#include "tools/common/command_line.h"
#include "tools/common/json_text.h"

namespace cli {
namespace {

constexpr const char* kKeptWords = "kept in the local box; send it later with `ulmex send --pending`";

std::string ReadTextFile(const std::string& path) {
  // A directory opens as a stream that reads nothing: the letter would go without its text.
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) throw tools::UsageError("the text file " + path + " is a directory");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw tools::UsageError("cannot read the text file " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool IsWaiting(const EMENVELOPE& envelope) { return std::strcmp(StatusName(envelope.status), "waiting") == 0; }

// The letter the library saved in the local box for this send and did not deliver: the
// newest waiting one with the same subject and recipients.
std::optional<nlohmann::json> KeptLetter(ClientSession& session, const EMENVELOPE& letter) {
  std::optional<nlohmann::json> kept;
  int32_t newest = -1;
  const int recipients = letter.recipients != nullptr ? letter.recipients->count : 0;
  session.List(EML_BOX_LOCAL_OUTGOING, [&](const EMENVELOPE& saved) {
    if (!IsWaiting(saved) || saved.entryPosition <= newest) return;
    if ((saved.subject == nullptr) != (letter.subject == nullptr) ||
        (saved.subject != nullptr && std::strcmp(saved.subject, letter.subject) != 0))
      return;
    if ((saved.recipients != nullptr ? saved.recipients->count : 0) != recipients) return;
    newest = saved.entryPosition;
    kept = EnvelopeJson(saved);
  });
  return kept;
}

nlohmann::json Outcome(const char* result, nlohmann::json envelope) {
  return {{"result", result}, {"envelope", std::move(envelope)}};
}

// The letters of the local box that wait to be sent, sent now, oldest first. A letter that
// another program of the workstation sent meanwhile counts as sent.
int SendPending(bool json) {
  ClientSession session;
  if (!session.Start()) return StartFailed();
  std::vector<ClientSession::OwnedEnvelope> waiting;
  // The local box keeps every letter ever sent: only the waiting ones are kept in memory.
  if (!session.Collect(EML_BOX_LOCAL_OUTGOING, waiting, IsWaiting)) return Fail("the local box could not be read");
  if (waiting.empty()) {
    if (json) tools::PrintJson(nlohmann::json::array());
    else std::printf("no letters wait in the local box\n");
    return kDone;
  }
  if (!session.Connect()) {
    const int status = LogOnRefused();
    Fail(std::to_string(waiting.size()) + (waiting.size() == 1 ? " letter stays" : " letters stay") +
         " in the local box", status);
    return status;
  }

  SentLetters sent;
  std::vector<const EMENVELOPE*> not_sent;
  for (const auto& letter : waiting) {
    if (session.Send(*letter, [&](const EMENVELOPE& copy) { sent.Add(letter->entryPosition, copy); }) != 0)
      not_sent.push_back(letter.get());
  }
  // A letter refused because another program sent it at the same moment is sent all the
  // same: the local box says so now.
  std::vector<int32_t> sent_elsewhere;
  if (!not_sent.empty()) {
    session.List(EML_BOX_LOCAL_OUTGOING, [&](const EMENVELOPE& now) {
      if (now.status != EML_STATUS_SENT) return;
      for (const EMENVELOPE* letter : not_sent)
        if (letter->entryPosition == now.entryPosition && letter->centralPosition == now.centralPosition)
          sent_elsewhere.push_back(now.entryPosition);
    });
  }
  sent.FindDeliveries(session);

  int status = kDone;
  std::optional<tools::JsonArrayPrinter> array;
  if (json) array.emplace();
  for (const auto& letter : waiting) {
    const int32_t entry = letter->entryPosition;
    if (const SentLetters::Letter* done = sent.Find(entry)) {
      if (json) array->Add(Outcome("sent", done->sent_item ? *done->sent_item : EnvelopeJson(*letter)));
      else std::printf("sent %s\n%s", EnvelopeLine(*letter).c_str(), done->delivery_lines.c_str());
    } else if (std::find(sent_elsewhere.begin(), sent_elsewhere.end(), entry) != sent_elsewhere.end()) {
      if (json) array->Add(Outcome("sent-by-another-program", EnvelopeJson(*letter)));
      else std::printf("sent by another program of this workstation: %s\n", EnvelopeLine(*letter).c_str());
    } else {
      if (json) array->Add(Outcome("kept", EnvelopeJson(*letter)));
      status = Fail("not sent: " + EnvelopeLine(*letter) + SeeAbove() +
                    "; it waits in the local box, unless another program of this workstation is sending it now");
    }
  }
  return status;
}

}  // namespace

int Send(const Args& args) {
  tools::CommandLine line(args, {.with_value = {"--to", "--subject", "--text", "--text-file"},
                                 .flags = {"--pending", "--json"},
                                 .repeatable = {"--to"}});
  const bool json = line.flag("--json");
  if (line.flag("--pending")) {
    if (!line.values("--to").empty() || line.value("--subject") || line.value("--text") || line.value("--text-file") ||
        !line.operands().empty())
      throw tools::UsageError("--pending sends the letters that wait in the local box: give no letter with it");
    return SendPending(json);
  }
  if (line.value("--text") && line.value("--text-file")) throw tools::UsageError("give --text or --text-file, not both");
  std::optional<std::string> text = line.value("--text");
  if (auto file = line.value("--text-file")) text = ReadTextFile(*file);
  const std::string subject = line.required("--subject");

  ClientSession session;
  if (!session.Start()) return StartFailed();
  // Names of the address book (a group, an addressee's description) become their addresses.
  const OutgoingLetter letter(ResolveRecipients(line.values("--to")), subject, text, line.operands());
  const bool online = session.Connect();
  // The notice carries the library's copy; the delivery of each recipient is recorded in
  // the central record, which the sent-items listing shows.
  SentLetters sent;
  const uint16_t result = session.Send(letter.envelope(), [&](const EMENVELOPE& copy) { sent.Add(0, copy); });
  const SentLetters::Letter* done = result == 0 ? sent.Find(0) : nullptr;
  if (done != nullptr) {
    sent.FindDeliveries(session);
    if (json) tools::PrintJson(Outcome("sent", done->sent_item ? *done->sent_item : nlohmann::json(nullptr)));
    else std::fputs(done->delivery_lines.c_str(), stdout);
    if (!done->any_delivered) return Fail("the letter reached none of its recipients");
    return kDone;
  }

  // Not sent: a letter the library saved before it failed waits in the local box.
  const std::optional<nlohmann::json> kept = KeptLetter(session, letter.envelope());
  if (json) tools::PrintJson(Outcome(kept ? "kept" : "failed", kept.value_or(nullptr)));
  const int status = online ? kNotDone : LogOnRefused();
  return Fail(std::string("the letter was not sent") + (online ? SeeAbove() : "") +
                  (kept ? std::string(": ") + kKeptWords : std::string()),
              status);
}

}  // namespace cli
