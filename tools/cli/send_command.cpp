// ulmex send --to ADDR [--to ADDR ...] --subject TEXT [--text TEXT | --text-file FILE] [FILE ...] [--keep-copy] [--json]
// ulmex send --pending [--keep-copy] [--json]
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

// Why a letter waits in the local box instead of going now, after the session started on
// the local box alone: the failure's status and the words for it.
std::string AwayWords(int status) {
  return status == kPostOfficeAway ? "the post office cannot be reached" : "the post office does not let this user on";
}

// What to answer to a delivered letter's notice: drop the local copy once the letter has
// reached a recipient, unless the user keeps it. A letter that reached nobody keeps it.
bool DropCopy(const SentLetters::Letter& letter, bool keep_copy) { return letter.any_delivered && !keep_copy; }

// The letters of the local box that wait to be sent, sent now, oldest first. A letter that
// another program of the workstation sent meanwhile counts as sent.
int SendPending(bool json, bool keep_copy) {
  ClientSession session;
  bool started = false;
  const int away = StartForLocalBox(session, started);
  if (!started) return away;
  std::vector<ClientSession::OwnedEnvelope> waiting;
  // The local box keeps every letter ever sent: only the waiting ones are kept in memory.
  if (!session.Collect(EML_BOX_LOCAL_OUTGOING, waiting, IsWaiting)) return Fail("the local box could not be read");
  if (waiting.empty()) {
    if (json) tools::PrintJson(nlohmann::json::array());
    else std::printf("no letters wait in the local box\n");
    return kDone;
  }
  if (away != kDone || !session.Connect()) {
    const int status = away != kDone ? away : LogOnRefused();
    Fail(std::to_string(waiting.size()) + (waiting.size() == 1 ? " letter stays" : " letters stay") +
         " in the local box", status);
    return status;
  }

  SentLetters sent;
  std::vector<const EMENVELOPE*> not_sent;
  for (const auto& letter : waiting) {
    const auto on_sent = [&](const EMSENTNOTICE& notice) {
      return DropCopy(sent.Add(letter->entryPosition, notice), keep_copy);
    };
    if (session.Send(*letter, on_sent) != 0)
      not_sent.push_back(letter.get());
  }
  // A letter refused because another program sent it at the same moment is sent all the
  // same: the local box says so now, by its status, or by the letter's absence (that
  // program dropped the copy after the delivery).
  std::vector<int32_t> sent_elsewhere;
  if (!not_sent.empty()) {
    std::vector<int32_t> still_waiting;
    const bool listed = session.List(EML_BOX_LOCAL_OUTGOING, [&](const EMENVELOPE& now) {
      for (const EMENVELOPE* letter : not_sent)
        if (letter->entryPosition == now.entryPosition && letter->centralPosition == now.centralPosition)
          (now.status == EML_STATUS_SENT ? sent_elsewhere : still_waiting).push_back(now.entryPosition);
    });
    for (const EMENVELOPE* letter : not_sent) {
      const int32_t entry = letter->entryPosition;
      const auto in = [entry](const std::vector<int32_t>& list) {
        return std::find(list.begin(), list.end(), entry) != list.end();
      };
      if (listed && !in(sent_elsewhere) && !in(still_waiting)) sent_elsewhere.push_back(entry);
    }
  }

  int status = kDone;
  std::optional<tools::JsonArrayPrinter> array;
  if (json) array.emplace();
  for (const auto& letter : waiting) {
    const int32_t entry = letter->entryPosition;
    if (const SentLetters::Letter* done = sent.Find(entry)) {
      if (json) array->Add(Outcome("sent", done->sent_item ? *done->sent_item : EnvelopeJson(*letter)));
      else std::printf("sent %s\n%s", EnvelopeLine(*letter).c_str(), done->DeliveryLines(session.handle()).c_str());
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
                                 .flags = {"--pending", "--json", "--keep-copy"},
                                 .repeatable = {"--to"}});
  const bool json = line.flag("--json");
  const bool keep_copy = line.flag("--keep-copy");
  if (line.flag("--pending")) {
    if (!line.values("--to").empty() || line.value("--subject") || line.value("--text") || line.value("--text-file") ||
        !line.operands().empty())
      throw tools::UsageError("--pending sends the letters that wait in the local box: give no letter with it");
    return SendPending(json, keep_copy);
  }
  if (line.value("--text") && line.value("--text-file")) throw tools::UsageError("give --text or --text-file, not both");
  std::optional<std::string> text = line.value("--text");
  if (auto file = line.value("--text-file")) text = ReadTextFile(*file);
  const std::string subject = line.required("--subject");

  ClientSession session;
  // Without the post office the letter is still kept in the local box, to go later.
  bool started = false;
  const int away = StartForLocalBox(session, started);
  if (!started) return away;
  // Names of the address book (a group, an addressee's description) become their addresses.
  const OutgoingLetter letter(ResolveRecipients(line.values("--to")), subject, text, line.operands());
  const bool online = away == kDone && session.Connect();
  // The notice carries the sender's sent item as the send wrote it: how each recipient was
  // reached.
  SentLetters sent;
  const uint16_t result = session.Send(
      letter.envelope(), [&](const EMSENTNOTICE& notice) { return DropCopy(sent.Add(0, notice), keep_copy); });
  const SentLetters::Letter* done = result == 0 ? sent.Find(0) : nullptr;
  if (done != nullptr) {
    if (json) tools::PrintJson(Outcome("sent", done->sent_item ? *done->sent_item : nlohmann::json(nullptr)));
    else std::fputs(done->DeliveryLines(session.handle()).c_str(), stdout);
    if (!done->any_delivered) return Fail("the letter reached none of its recipients");
    return kDone;
  }

  // Not sent: a letter the library saved before it failed waits in the local box.
  const std::optional<nlohmann::json> kept = KeptLetter(session, letter.envelope());
  if (json) tools::PrintJson(Outcome(kept ? "kept" : "failed", kept.value_or(nullptr)));
  if (away != kDone)
    return Fail("the letter was not sent: " + AwayWords(away) + (kept ? std::string("; ") + kKeptWords : std::string()),
                away);
  const int status = online ? kNotDone : LogOnRefused();
  return Fail(std::string("the letter was not sent") + (online ? SeeAbove() : "") +
                  (kept ? std::string(": ") + kKeptWords : std::string()),
              status);
}

}  // namespace cli
