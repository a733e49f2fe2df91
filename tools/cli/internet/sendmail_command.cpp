// ulmex sendmail [-t] [-i] [-f ADDR] [-F NAME] [ADDR ...]
// ulmex deliver USER [-f ADDR]
// The message comes on standard input and goes into the post office as a letter.
#include <strings.h>
#include <sysexits.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/dos_paths.h"
#include "platform/transliteration.h"
#include "tools/cli/address_items.h"
#include "tools/cli/client_session.h"
#include "tools/cli/commands.h"
#include "tools/cli/internet/internet_commands.h"
#include "tools/cli/internet/letter_parties.h"
#include "tools/cli/internet/message_input.h"
#include "tools/cli/internet/message_reader.h"
#include "tools/cli/internet/scratch_directory.h"
#include "tools/cli/library_messages.h"
#include "tools/cli/outgoing_letter.h"
#include "tools/cli/recipients.h"
#include "tools/cli/sent_letters.h"
#include "tools/common/command_line.h"
#include "tools/common/mail_domain.h"
#include "formats/envelope_states.h"

namespace cli::internet {

const char* const kSendmailHelp =
    "usage: ulmex sendmail [-t] [-i | -oi] [-f ADDR] [-F NAME] [ADDR ...] < MESSAGE\n"
    "  sends the Internet message on standard input as a letter from the workstation's user:\n"
    "  the subject, the text (text/plain, or text/html reduced to text) in the DOS code page,\n"
    "  every attachment a file under its name\n"
    "  ADDR: name@node or name@node.DOMAIN (a user of the post office), NAME.NODE, a name of\n"
    "  the address book, or any other Internet address (through the address book's gateway)\n"
    "  -t: the recipients are also taken from To, Cc and Bcc; -i, -oi: a line of a single \".\"\n"
    "  does not end the message; -f, -F: accepted, the letter is always from the user\n"
    "  exit status (sysexits.h): 0 sent, 64 wrong command line, 65 the message cannot be\n"
    "  read, 67 an unknown recipient, 75 the post office cannot be reached (the letter waits\n"
    "  in the local box), 78 the workstation is not set up\n";
const char* const kDeliverHelp =
    "usage: ulmex deliver USER [-f ADDR] [--gateway GATEWAY] < MESSAGE\n"
    "  a mail delivery agent: the Internet message on standard input becomes a letter in the\n"
    "  box of USER (NAME, NAME.NODE or name@node[.DOMAIN]) from its sender (From, else -f)\n"
    "  through the gateway of the address book (GATEWAY: its description or NAME.NODE; the\n"
    "  only gateway when not given). Exit status as for sendmail; with 75 (the post office\n"
    "  cannot be reached) nothing waits in the local box: the caller tries again.\n";

namespace {

// An external address as a letter's record holds it (one length byte, the address book's
// limit below it).
constexpr size_t kMostExternalAddress = 230;

struct RecipientError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string Trimmed(std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.erase(0, 1);
  if (text.size() >= 2 && text.front() == '<' && text.back() == '>') text = text.substr(1, text.size() - 2);
  return text;
}

bool SameText(const std::string& a, const std::string& b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The address book's gateway named (by description or mail name), or its only one.
std::string GatewayAddress(const std::optional<std::string>& named) {
  LibraryAddressArray all;
  std::vector<std::string> gateways;
  if (EMLADDRESSLIST(all.out()) == 0 && all.get() != nullptr)
    for (int i = 0; i < all.get()->count; ++i) {
      const EMADDRESSITEM& item = *all.get()->items[i];
      if (item.kind != EML_ADDR_GATEWAY || item.address == nullptr) continue;
      const std::string address = platform::to_utf8(platform::CodePage::Cp866, item.address);
      std::string description = item.name != nullptr ? platform::to_utf8(platform::CodePage::Cp866, item.name) : "";
      while (!description.empty() && description.back() == ' ') description.pop_back();
      if (!named || SameText(*named, address) || *named == description) gateways.push_back(address);
    }
  if (gateways.empty())
    throw RecipientError(named ? "the address book has no gateway " + *named : "the address book has no gateway");
  if (gateways.size() > 1 && !named) throw RecipientError("the address book has several gateways: name one");
  return gateways.front();
}

// An external addressee of the address book with this Internet address: its address text.
std::optional<std::string> BookExternal(const std::string& internet) {
  LibraryAddressArray all;
  if (EMLADDRESSLIST(all.out()) != 0 || all.get() == nullptr) return std::nullopt;
  for (int i = 0; i < all.get()->count; ++i) {
    const EMADDRESSITEM& item = *all.get()->items[i];
    if (item.kind != EML_ADDR_EXTERNAL || item.address == nullptr) continue;
    const std::string address = platform::to_utf8(platform::CodePage::Cp866, item.address);
    const std::optional<std::string> external = ExternalPart(address);
    if (external && SameText(*external, internet)) return address;
  }
  return std::nullopt;
}

// Whether a user of this post office has a box: NAME.BOX in MAILDIR. A post office that
// cannot be reached now answers for nobody: the letter then waits in the local box.
bool HasBox(const tools::WorkstationPostOffice& po, const std::string& name) {
  const platform::ResolvedPath dir = platform::resolve_dos_path(po.mail_dir);
  if (!dir.exists || !dir.is_directory) return true;
  const platform::ResolvedPath resolved = platform::resolve_dos_path(po.mail_dir + "\\" + name + ".BOX");
  return resolved.exists && !resolved.is_directory;
}

// The letter's recipients (UTF-8 address texts) for what the message and its caller name.
std::vector<std::string> LetterRecipients(const std::vector<std::string>& wanted, const MailNaming& naming,
                                          const std::optional<tools::WorkstationPostOffice>& po) {
  std::vector<std::string> addresses;
  for (const std::string& raw : wanted) {
    const std::string typed = Trimmed(raw);
    if (typed.empty()) continue;
    std::vector<std::string> found;
    if (typed.find('@') != std::string::npos) {
      if (std::optional<std::string> local = PostOfficeAddress(typed, naming))
        found.push_back(*local);
      else if (std::optional<std::string> book = BookExternal(typed))
        found.push_back(*book);
      else if (typed.size() > kMostExternalAddress)
        throw RecipientError("the address is too long: " + typed);
      else
        found.push_back(GatewayAddress(std::nullopt) + "\\" + typed);
    } else {
      try {
        found = ResolveRecipients({typed});
      } catch (const std::runtime_error& error) {
        // A bare user name, as cron and local programs write it: a user of this node.
        std::string user = typed;
        for (char& c : user) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const bool bare = user.size() <= 7 && user.find_first_of(".\\ ") == std::string::npos;
        if (!bare || !po || !HasBox(*po, user)) throw RecipientError(error.what());
        found.push_back(user + "." + po->node);
      }
    }
    for (const std::string& address : found) {
      // A user of this node is known by a box; other nodes answer for their own users.
      const size_t dot = address.find('.');
      if (po && !ExternalPart(address) && dot != std::string::npos && SameText(address.substr(dot + 1), po->node) &&
          !HasBox(*po, address.substr(0, dot)))
        throw RecipientError("no user " + address + " in the post office (" + typed + ")");
      bool known = false;
      for (const std::string& have : addresses) known = known || SameText(have, address);
      if (!known) addresses.push_back(address);
    }
  }
  return addresses;
}

// The subject as a letter holds it: at most 250 characters of the DOS code page.
std::string LetterSubject(const std::string& subject) {
  std::string cut;
  size_t characters = 0;
  for (size_t i = 0; i < subject.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(subject[i]);
    if ((byte & 0xC0) != 0x80) {
      if (characters == 250) break;
      ++characters;
    }
    cut += subject[i];
  }
  // A character can take several in the code page ("…" is "..."): shortened until it fits.
  while (!cut.empty() && platform::cp866(platform::transliterate_for_dos(cut, nullptr)).size() > 250) {
    cut.pop_back();
    while (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0xC0) == 0x80) cut.pop_back();
    if (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0x80) != 0) cut.pop_back();
  }
  return cut;
}

int StartStatus() {
  switch (StartFailed()) {
    case kNotSetUp:
      return EX_CONFIG;
    case kPostOfficeAway:
      return EX_TEMPFAIL;
    default:
      return EX_TEMPFAIL;
  }
}

bool IsWaiting(const EMENVELOPE& envelope) {
  return envelopes::IsLocalOutgoingStatus(envelope.status);
}

// The copy of this letter that the library saved in the local box before it failed to
// send it: the newest waiting letter with the same subject and recipients. Deleted.
void DropKeptCopy(ClientSession& session, const EMENVELOPE& letter) {
  std::vector<ClientSession::OwnedEnvelope> waiting;
  if (!session.Collect(EML_BOX_LOCAL_OUTGOING, waiting, IsWaiting)) return;
  const EMENVELOPE* newest = nullptr;
  const int recipients = letter.recipients != nullptr ? letter.recipients->count : 0;
  for (const auto& saved : waiting) {
    if ((saved->subject == nullptr) != (letter.subject == nullptr) ||
        (saved->subject != nullptr && std::strcmp(saved->subject, letter.subject) != 0))
      continue;
    if ((saved->recipients != nullptr ? saved->recipients->count : 0) != recipients) continue;
    if (newest == nullptr || saved->entryPosition > newest->entryPosition) newest = saved.get();
  }
  if (newest != nullptr) session.Delete(*newest);
}

struct LetterRequest {
  std::vector<std::string> recipients;  // as named on the command line (or by the header)
  bool recipients_from_header = false;
  bool dot_ends = true;
  std::optional<std::string> sender;    // an external sender through a gateway (deliver)
  std::optional<std::string> gateway;
  std::optional<std::string> envelope_from;
};

int SendMessageAsLetter(const LetterRequest& request) {
  ScratchDirectory scratch("message");
  MessageInput input;
  try {
    input = CopyStandardInput((scratch.path() / "message.eml").string(), request.dot_ends);
  } catch (const std::exception& error) {
    return Fail(error.what(), EX_CANTCREAT);
  }
  if (input.too_deep) return Fail("the message cannot be read: it nests too many parts", EX_DATAERR);
  ReadMessage message;
  try {
    message = ReadInternetMessage(input.path, (scratch.path() / "parts").string());
  } catch (const MessageError& error) {
    return Fail(std::string("the message cannot be read: ") + error.what(), EX_DATAERR);
  }
  // The file read as the message is no longer needed; its parts are.
  std::remove(input.path.c_str());

  ClientSession session;
  const bool special = request.sender.has_value();
  if (!(special ? session.StartAs(kSpecialClient, nullptr) : session.Start())) return StartStatus();
  const MailNaming naming = WorkstationNaming();
  const std::optional<tools::WorkstationPostOffice> po = tools::FindWorkstationPostOffice();
  std::vector<std::string> wanted = request.recipients;
  if (request.recipients_from_header)
    for (const auto* list : {&message.to, &message.cc, &message.bcc})
      for (const MailParty& party : *list) wanted.push_back(party.address);
  if (wanted.empty()) return Fail("the message names no recipient", EX_USAGE);
  // A delivery agent is given the user's bare name.
  if (special && wanted.front().find_first_of(".@") == std::string::npos) wanted.front() += "." + naming.node;
  std::vector<std::string> recipients;
  std::string sender_text;
  try {
    recipients = LetterRecipients(wanted, naming, po);
    if (special) {
      std::string from = !message.from.empty() ? message.from.front().address : request.envelope_from.value_or("");
      if (from.empty()) return Fail("the message names no sender", EX_DATAERR);
      if (from.size() > kMostExternalAddress) return Fail("the sender's address is too long: " + from, EX_DATAERR);
      const std::string gateway = GatewayAddress(request.gateway);
      // The library files a letter that names this user itself with an external part under
      // the plain user: the sender's address would be lost.
      if (SameText(gateway, OwnMailName()))
        std::fprintf(stderr, "ulmex: warning: this workstation is the gateway's mailbox %s: the letter shows the "
                             "gateway as its sender; run deliver on a workstation of another user\n", gateway.c_str());
      sender_text = platform::cp866(gateway + "\\" + from);
    }
  } catch (const RecipientError& error) {
    return Fail(error.what(), EX_NOUSER);
  }
  if (recipients.empty()) return Fail("the message names no recipient", EX_USAGE);

  std::vector<std::string> files;
  for (const MailAttachment& attachment : message.attachments) files.push_back(attachment.host_path);
  std::optional<OutgoingLetter> letter;
  try {
    letter.emplace(recipients, LetterSubject(message.subject),
                   message.text.empty() ? std::nullopt : std::optional<std::string>(message.text), files);
  } catch (const tools::UsageError& error) {
    return Fail(std::string("the message cannot be sent as a letter: ") + error.what(), EX_DATAERR);
  }
  EMENVELOPE envelope = letter->envelope();
  std::vector<char> sender(sender_text.begin(), sender_text.end());
  sender.push_back('\0');
  if (special) envelope.sender.address = sender.data();

  const bool online = session.Connect();
  SentLetters sent;
  // The packed copy in the local box is deleted once the letter reached somebody, as for ulmex send.
  const uint16_t result =
      session.Send(envelope, [&](const EMSENTNOTICE& notice) { return sent.Add(0, notice).any_delivered; });
  if (result == 0 && sent.Find(0) != nullptr) {
    if (!special) {
      const SentLetters::Letter* done = sent.Find(0);
      if (done != nullptr && !done->deliveries.empty() && !done->any_delivered)
        return Fail("the letter reached none of its recipients:\n" + done->DeliveryLines(session.handle()), EX_NOUSER);
    }
    return EX_OK;
  }
  if (!online) LogOnRefused();
  if (special) {
    // A delivery agent's caller keeps the message and tries again: a copy left waiting here
    // as well would arrive twice.
    DropKeptCopy(session, envelope);
    return Fail("the letter was not delivered now" + SeeAbove() + "; the caller may try again", EX_TEMPFAIL);
  }
  return Fail("the letter was not sent now" + SeeAbove() + "; it waits in the local box (ulmex send --pending)",
              EX_TEMPFAIL);
}

}  // namespace

int Sendmail(const Args& args) {
  LetterRequest request;
  // sendmail's own command line: single-letter options, some with their value attached.
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      request.recipients.insert(request.recipients.end(), args.begin() + static_cast<long>(i) + 1, args.end());
      break;
    }
    if (arg == "--help" || arg == "-h") throw tools::HelpRequest();
    if (arg.empty() || arg[0] != '-') {
      request.recipients.push_back(arg);
      continue;
    }
    if (arg == "-t") {
      request.recipients_from_header = true;
    } else if (arg == "-i" || arg == "-oi") {
      request.dot_ends = false;
    } else if (arg.rfind("-f", 0) == 0 || arg.rfind("-F", 0) == 0 || arg.rfind("-r", 0) == 0) {
      // The letter is from the workstation's user whatever these say: a sender is not
      // taken from the command line.
      if (arg.size() == 2) {
        if (i + 1 == args.size()) return Fail("sendmail: " + arg + " needs a value", EX_USAGE);
        ++i;
      }
    } else if (arg.rfind("-o", 0) == 0 || arg.rfind("-B", 0) == 0 || arg == "-bm" || arg == "-em" || arg == "-v" ||
               arg.rfind("-N", 0) == 0 || arg.rfind("-R", 0) == 0 || arg.rfind("-V", 0) == 0 || arg == "-U") {
      // Options of delivery that have no meaning for the post office.
      if ((arg == "-N" || arg == "-R" || arg == "-V" || arg == "-B") && i + 1 < args.size()) ++i;
    } else {
      return Fail("sendmail: the option " + arg + " is not supported", EX_USAGE);
    }
  }
  return SendMessageAsLetter(request);
}

int RunAsSendmail(const Args& args) {
  try {
    return Sendmail(args);
  } catch (const tools::HelpRequest&) {
    return std::fputs(kSendmailHelp, stdout), EX_OK;
  } catch (const std::exception& error) {
    return Fail(error.what(), EX_SOFTWARE);
  }
}

int Deliver(const Args& args) {
  LetterRequest request;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") throw tools::HelpRequest();
    if (arg == "-f" || arg == "--gateway") {
      if (i + 1 == args.size()) return Fail("deliver: " + arg + " needs a value", EX_USAGE);
      (arg == "-f" ? request.envelope_from : request.gateway) = args[++i];
    } else if (!arg.empty() && arg[0] == '-') {
      return Fail("deliver: the option " + arg + " is not supported", EX_USAGE);
    } else {
      request.recipients.push_back(arg);
    }
  }
  if (request.recipients.size() != 1) return Fail("deliver: name one user", EX_USAGE);
  request.dot_ends = false;
  request.sender = "";
  return SendMessageAsLetter(request);
}

}  // namespace cli::internet
