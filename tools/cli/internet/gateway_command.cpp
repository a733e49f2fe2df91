// ulmex gateway --settings FILE [--once]
//
// Serves the gateway whose mailbox is the workstation's user: every letter in its box
// becomes a message in the spool (the letter is then taken from the box), and every
// message of the spool goes to the smart host, one recipient at a time. A recipient the
// server refuses for now is tried again after growing waits; one it refuses for good gets
// the sender a letter naming the address and the server's answer. One line per letter on
// standard output. One gateway runs at a time for a mailbox, on any host: it holds
// NAME.GWL in the post office's MAILDIR open and denies it to others.
#include <strings.h>
#include <sysexits.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/codepage.h"
#include "platform/dos_files.h"
#include "tools/cli/client_session.h"
#include "tools/cli/sent_letters.h"
#include "tools/cli/commands.h"
#include "tools/cli/envelope_output.h"
#include "tools/cli/internet/gateway_settings.h"
#include "tools/cli/internet/gateway_spool.h"
#include "tools/cli/internet/internet_commands.h"
#include "tools/cli/internet/letter_parties.h"
#include "tools/cli/internet/maildir.h"
#include "tools/cli/internet/scratch_directory.h"
#include "tools/cli/library_messages.h"
#include "tools/cli/outgoing_letter.h"
#include "tools/common/command_line.h"
#include "tools/common/mail_domain.h"

namespace cli::internet {

const char* const kGatewayHelp =
    "usage: ulmex gateway --settings FILE [--once]\n"
    "  serves the gateway whose mailbox is the workstation's user: each letter in its box\n"
    "  goes as a MIME message over SMTP to every external addressee of this gateway\n"
    "  FILE (readable by its owner only): smtp = smtp://host:port, starttls = yes|no,\n"
    "  user, password, envelope_from, spool, retry, give_up, poll (see ulmex(1))\n"
    "  a recipient refused for now is tried again after growing waits; one refused for good\n"
    "  gets the sender a letter naming the address and the server's answer\n"
    "  --once: one look into the box and the spool, then end; otherwise until SIGTERM\n"
    "  one line per letter on standard output; a second gateway for the same mailbox is\n"
    "  refused while one runs, on any host\n";

namespace {

std::atomic<bool> g_stop{false};

void Stop(int) { g_stop = true; }

bool SameText(const std::string& a, const std::string& b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

void Log(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// The gateway's lock: NAME.GWL in MAILDIR, held open and denied to everybody else.
class GatewayLock {
 public:
  explicit GatewayLock(const std::string& path)
      : path_(path), handle_(platform::sopen(path.c_str(), O_RDWR | O_CREAT | O_BINARY, SH_DENYRW)) {}
  ~GatewayLock() {
    if (handle_ < 0) return;
    platform::close(handle_);
    // Gone with the gateway; a file that another gateway holds open by now is not deleted.
    platform::unlink(path_.c_str());
  }
  GatewayLock(const GatewayLock&) = delete;
  GatewayLock& operator=(const GatewayLock&) = delete;
  bool held() const { return handle_ >= 0; }

 private:
  std::string path_;
  int handle_;
};

class GatewayRun {
 public:
  GatewayRun(GatewaySettings settings, GatewaySpool& spool, MailNaming naming, std::string me)
      : settings_(std::move(settings)), spool_(spool), naming_(std::move(naming)), me_(std::move(me)) {}

  // One look into the box, then one pass over the spool. false when the post office could
  // not be reached (the spool is still served).
  bool Round() {
    const ScratchDirectory delivered("gateway");
    ClientSession session;
    const bool online = session.StartAs(kSpecialClient, delivered.DosPath().c_str()) && session.Connect();
    if (online) TakeLetters(session);
    Relay(online ? &session : nullptr);
    return online;
  }

 private:
  void TakeLetters(ClientSession& session) {
    std::vector<ClientSession::OwnedEnvelope> letters;
    if (!session.Collect(EML_BOX_USER, letters)) return Log("the gateway's box cannot be read" + SeeAbove());
    for (const auto& letter : letters) {
      const uint16_t result = session.ReceiveTaking(*letter, [&](const EMENVELOPE& taken) { return Take(taken); });
      if (result != 0)
        Log("not taken: " + EnvelopeLine(*letter) + ": " +
            (session.NotTakenReason().empty() ? "the library refused" + SeeAbove() : session.NotTakenReason()));
    }
  }

  // A letter into the spool: its message and its external addressees of this gateway.
  std::string Take(const EMENVELOPE& letter) {
    const std::string key = MaildirKey(MessageIdOf(letter, MailNaming{naming_.node, std::nullopt}));
    if (spool_.Has(key)) return {};
    LetterMessage message = MessageOfLetter(letter, naming_, me_);
    SpoolEntry entry;
    entry.sender = platform::to_utf8(platform::CodePage::Cp866, letter.sender.address ? letter.sender.address : "");
    entry.from = message.from.address;
    entry.subject = message.subject;
    entry.message_id = message.message_id;
    entry.since = std::time(nullptr);
    for (int i = 0; letter.recipients != nullptr && i < letter.recipients->count; ++i) {
      const std::string address =
          platform::to_utf8(platform::CodePage::Cp866, letter.recipients->items[i]->address ? letter.recipients->items[i]->address : "");
      const size_t backslash = address.find('\\');
      if (backslash == std::string::npos || !SameText(address.substr(0, backslash), me_)) continue;
      SpoolRecipient recipient;
      recipient.address = InternetAddress(address, naming_);
      entry.recipients.push_back(recipient);
    }
    if (entry.recipients.empty()) {
      // Sent to the gateway's mailbox itself: nothing to carry out, and the sender hears so.
      SpoolRecipient none;
      none.state = SpoolRecipient::State::kRefused;
      none.address = me_;
      none.answer = "the letter names no Internet address behind this gateway (write GATEWAY.NODE\\address)";
      entry.recipients.push_back(none);
    }
    const std::string error = spool_.Add(key, entry, [&](int fd, std::string& why) {
      return WriteLetterMessage(message, fd, LineEnds::kNetwork, why);
    });
    if (!error.empty()) return error;
    Log("taken <" + entry.message_id + "> from " + entry.sender + " for " + std::to_string(entry.recipients.size()) +
        " addressee(s)");
    return {};
  }

  void Relay(ClientSession* session) {
    const std::time_t now = std::time(nullptr);
    for (SpoolEntry& entry : spool_.Entries()) {
      bool changed = false;
      for (SpoolRecipient& recipient : entry.recipients) {
        if (recipient.state != SpoolRecipient::State::kPending || recipient.next_try > now) continue;
        const std::string from = !settings_.envelope_from.empty() ? settings_.envelope_from : entry.from;
        const SmtpResult result = RelayMessage(settings_.server, entry.message_file(), from, recipient.address);
        recipient.answer = result.answer;
        ++recipient.tries;
        changed = true;
        if (result.outcome == SmtpOutcome::kAccepted) {
          recipient.state = SpoolRecipient::State::kDelivered;
        } else if (result.outcome == SmtpOutcome::kPermanent || now - entry.since >= settings_.give_up_seconds) {
          recipient.state = SpoolRecipient::State::kRefused;
        } else {
          long wait = settings_.retry_seconds;
          for (int i = 1; i < recipient.tries && wait < 3600; ++i) wait *= 2;
          recipient.next_try = now + std::min(wait, 3600L);
          Log("deferred <" + entry.message_id + "> to " + recipient.address + ": " + result.answer + "; next try in " +
              std::to_string(std::min(wait, 3600L)) + " s");
        }
      }
      if (changed && !spool_.Save(entry)) Log("cannot write the spool's state of <" + entry.message_id + ">");
      bool pending = false;
      for (const SpoolRecipient& recipient : entry.recipients)
        pending = pending || recipient.state == SpoolRecipient::State::kPending;
      if (pending) continue;
      if (!Finish(entry, session)) continue;
      spool_.Remove(entry);
    }
  }

  // The letter's end: one line, and a letter to the sender for every refused recipient.
  // false when that letter could not go now (the entry stays for the next round).
  bool Finish(const SpoolEntry& entry, ClientSession* session) {
    std::string delivered, refused, notice;
    for (const SpoolRecipient& recipient : entry.recipients) {
      if (recipient.state == SpoolRecipient::State::kDelivered) {
        delivered += (delivered.empty() ? "" : ", ") + recipient.address;
      } else {
        refused += (refused.empty() ? "" : ", ") + recipient.address;
        notice += "  " + recipient.address + "\n    the server answered: " + recipient.answer + "\n";
      }
    }
    if (!refused.empty() && entry.sender.find('\\') == std::string::npos && !entry.sender.empty()) {
      if (session == nullptr) return false;
      const std::string text = "The letter \"" + entry.subject + "\" (" + entry.message_id +
                               ") could not be delivered to:\n" + notice;
      try {
        OutgoingLetter letter({entry.sender}, "Undelivered: " + entry.subject.substr(0, 200), text, {});
        SentLetters sent;
        const auto delivered = [&](const EMSENTNOTICE& notice) { return sent.Add(0, notice).any_delivered; };
        if (session->Send(letter.envelope(), delivered) != 0) return false;
      } catch (const std::exception& error) {
        Log("cannot write the notice to " + entry.sender + ": " + error.what());
        return false;
      }
    }
    if (!delivered.empty()) Log("delivered <" + entry.message_id + "> from " + entry.from + " to " + delivered);
    if (!refused.empty()) Log("refused <" + entry.message_id + "> to " + refused + "; the sender " + entry.sender + " was told");
    return true;
  }

  GatewaySettings settings_;
  GatewaySpool& spool_;
  MailNaming naming_;
  std::string me_;
};

}  // namespace

int Gateway(const Args& args) {
  tools::CommandLine line(args, {.with_value = {"--settings"}, .flags = {"--once"}, .repeatable = {}});
  line.expect_operands(0, "no operands");
  const GatewaySettings settings = ReadGatewaySettings(line.required("--settings"));
  GatewaySpool spool(settings.spool);
  const std::optional<tools::WorkstationPostOffice> po = tools::FindWorkstationPostOffice();
  if (!po) return Fail("the workstation's post office cannot be found (run ulmex-po workstation)", kNotSetUp);
  std::string me;
  {
    // The mailbox is the workstation's user, as the library knows it once started.
    ClientSession session;
    if (!session.Start()) return StartFailed();
    me = OwnMailName();
  }
  const std::string name = me.substr(0, me.find('.'));
  if (name.empty()) return Fail("the workstation names no user (run ulmex-po workstation)", kNotSetUp);
  GatewayLock lock(po->mail_dir + "\\" + name + ".GWL");
  if (!lock.held()) return Fail("another gateway for " + me + " runs (" + po->mail_dir + "\\" + name + ".GWL is held)");
  std::signal(SIGTERM, &Stop);
  std::signal(SIGINT, &Stop);
  GatewayRun run(settings, spool, MailNaming{po->node, po->domain}, me);
  Log("gateway " + me + " relays to " + settings.server.url);
  bool reported_away = false;
  while (!g_stop) {
    const bool online = run.Round();
    if (!online && !reported_away) Log("the post office cannot be reached; letters wait in the box" + SeeAbove());
    reported_away = !online;
    if (line.flag("--once")) break;
    for (long waited = 0; waited < settings.poll_seconds && !g_stop; ++waited) std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  return kDone;
}

}  // namespace cli::internet
