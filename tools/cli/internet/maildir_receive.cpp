// ulmex receive --maildir DIR [--box BOX] (NUMBER | --position POS | --all)
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/dos_paths.h"
#include "tools/cli/box_names.h"
#include "tools/cli/client_session.h"
#include "tools/cli/commands.h"
#include "tools/cli/envelope_choice.h"
#include "tools/cli/envelope_output.h"
#include "tools/cli/internet/internet_commands.h"
#include "tools/cli/internet/letter_parties.h"
#include "tools/cli/internet/maildir.h"
#include "tools/cli/internet/scratch_directory.h"
#include "tools/cli/library_messages.h"
#include "tools/common/command_line.h"

namespace cli::internet {
namespace {

// The files the library delivered for a letter, let go once the letter is in the Maildir.
void RemoveDelivered(const EMENVELOPE& letter) {
  for (int i = 0; letter.files != nullptr && i < letter.files->count; ++i) {
    std::string host;
    if (letter.files->items[i]->storedFile != nullptr &&
        platform::dos_to_host(letter.files->items[i]->storedFile, host) == 0)
      std::remove(host.c_str());
  }
}

}  // namespace

bool AsksForMaildir(const Args& args) {
  for (const std::string& arg : args)
    if (arg == "--maildir") return true;
  return false;
}

int ReceiveIntoMaildir(const Args& args) {
  tools::CommandLine line(args, {.with_value = {"--box", kPositionOption, kEntryOption, "--maildir"},
                                 .flags = {"--all"},
                                 .repeatable = {}});
  const EnvelopeRequest request = RequestedEnvelopes(line, true);
  const bool all = request.all;
  const uint16_t box_kind = request.box_kind;
  if (box_kind == EML_BOX_SENT) throw tools::UsageError("--maildir takes letters; the sent box holds receipts");
  const std::string maildir_path = line.required("--maildir");
  if (maildir_path.empty()) throw tools::UsageError("--maildir needs a directory");
  Maildir maildir(maildir_path);
  // The library delivers the files here; each letter's go once it is in the Maildir.
  const ScratchDirectory delivered("maildir");
  const std::string receive_dir = delivered.DosPath();

  ClientSession session;
  // The special client sees the recipients and an external sender of incoming mail.
  if (!session.StartAs(kSpecialClient, receive_dir.c_str())) return StartFailed();
  if (IsPostOfficeBox(box_kind) && !session.Connect()) return LogOnRefused();
  const MailNaming naming = WorkstationNaming();
  const std::string me = OwnMailName();
  std::vector<ClientSession::OwnedEnvelope> waiting;
  // Letters received before whose message could not be written wait in the local box:
  // they come first.
  if (all && box_kind == EML_BOX_USER && !session.Collect(EML_BOX_LOCAL_RECEIVED, waiting))
    return Fail("the local box could not be read");
  std::vector<ChosenEnvelope> chosen;
  if (const int failed = ChooseEnvelopes(session, request, chosen)) return failed;
  std::vector<const EMENVELOPE*> letters;
  for (const auto& envelope : waiting) letters.push_back(envelope.get());
  for (const ChosenEnvelope& choice : chosen) letters.push_back(choice.envelope.get());

  int status = kDone;
  for (const EMENVELOPE* envelope : letters) {
    // The handler also sees a letter whose receive was cut off before, finished now.
    const uint16_t result = session.ReceiveTaking(*envelope, [&](const EMENVELOPE& letter) -> std::string {
      const LetterMessage message = MessageOfLetter(letter, naming, me);
      // The key leaves the mail domain out: a domain set later does not deliver a letter again.
      const std::string key = MaildirKey(MessageIdOf(letter, MailNaming{naming.node, std::nullopt}));
      const std::string line_text = EnvelopeLine(letter);
      bool already = false;
      const std::string error = maildir.DeliverOnce(
          key, [&](int fd, std::string& why) { return WriteLetterMessage(message, fd, LineEnds::kUnix, why); }, already);
      if (!error.empty()) return error;
      if (already)
        std::printf("received %s  (in the Maildir already: <%s>)\n", line_text.c_str(), message.message_id.c_str());
      else
        std::printf("received %s  <%s>\n", line_text.c_str(), message.message_id.c_str());
      std::fflush(stdout);
      RemoveDelivered(letter);
      return {};
    });
    if (result != 0) {
      const std::string& reason = session.NotTakenReason();
      status = Fail("could not receive " + EnvelopeLine(*envelope) + ": " +
                    (reason.empty() ? "it stays where it was" + SeeAbove()
                                    : reason + "; it waits in the local box for the next receive --maildir --all"));
    }
  }
  return status;
}

}  // namespace cli::internet
