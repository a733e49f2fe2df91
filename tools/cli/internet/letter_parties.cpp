/*
 * Turns a post-office EMENVELOPE into the LetterMessage an Internet message is written from.
 * WorkstationNaming takes the node and domain from the workstation's post office, or else the node
 * part of the user's own mail name. PartyOf picks a display name from the address book, then from
 * the user registry for this node, then from the item's own name text, and converts the address
 * with InternetAddress. MessageIdOf builds a Message-ID from the letter's stamp and sender, and
 * MessageOfLetter combines these with the subject, the text file and the attachments found on
 * disk.
 */
#include "tools/cli/internet/letter_parties.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "platform/codepage.h"
#include "platform/dos_paths.h"
#include "tools/cli/address_items.h"
#include "tools/cli/received_letter.h"
#include "tools/common/mail_domain.h"

namespace cli::internet {
namespace {

// Post-office strings are in CP866; a null pointer gives "".
std::string Utf8(const char* cp866) {
  return cp866 != nullptr ? platform::to_utf8(platform::CodePage::Cp866, cp866) : std::string();
}

// The description the address book gives the address, or "".
std::string BookName(const std::string& address_cp866) {
  ClientAddressItems typed;
  typed.Add(platform::to_utf8(platform::CodePage::Cp866, address_cp866));
  LibraryAddressArray completed;
  // Only a lookup that completes exactly one item is used; any other result gives no name.
  if (EMLFILLUSERINFO(typed.array(), completed.out()) != 0 || !completed.get() || completed.get()->count != 1)
    return {};
  const EMADDRESSITEM& item = *completed.get()->items[0];
  // An item with addressBookId 0, or with no name, gives no book name.
  if (item.addressBookId == 0 || item.name == nullptr) return {};
  std::string name = item.name;
  while (!name.empty() && name.back() == ' ') name.pop_back();
  // The name is converted to UTF-8 after its trailing spaces are trimmed.
  return Utf8(name.c_str());
}

}  // namespace

MailNaming WorkstationNaming() {
  MailNaming naming;
  if (const auto po = tools::FindWorkstationPostOffice()) {
    naming.node = po->node;
    naming.domain = po->domain;
  } else {
    const std::string me = OwnMailName();
    // For "IVANOV.AAA" the node is "AAA"; a mail name without a dot gives an empty node.
    naming.node = me.substr(me.find('.') == std::string::npos ? me.size() : me.find('.') + 1);
  }
  return naming;
}

std::string OwnMailName() {
  char me[32] = {};
  // The buffer starts zeroed, so a name shorter than the buffer ends in NUL.
  EMLWhoAmI(me, sizeof me);
  return me;
}

// The registry's full name of a user of this node.
static std::string RegistryName(const std::string& address_cp866, const MailNaming& naming) {
  // The post office is looked up once per process and reused by every later call.
  static const std::optional<tools::WorkstationPostOffice> po = tools::FindWorkstationPostOffice();
  const size_t dot = address_cp866.find('.');
  // External addressees (those containing "\") and addresses without a node get no registry name.
  if (!po || dot == std::string::npos || address_cp866.find('\\') != std::string::npos) return {};
  std::string node = address_cp866.substr(dot + 1);
  while (!node.empty() && node.back() == ' ') node.pop_back();
  // The node is trimmed and compared without regard to case, so only users of this node are looked
  // up.
  if (strcasecmp(node.c_str(), naming.node.c_str()) != 0) return {};
  const std::optional<std::string> full = tools::RegistryFullName(*po, address_cp866.substr(0, dot));
  return full ? Utf8(full->c_str()) : std::string();
}

MailParty PartyOf(const EMADDRESSITEM& item, const MailNaming& naming) {
  const std::string address = item.address != nullptr ? item.address : "";
  // BookName receives the CP866 text, while InternetAddress receives the UTF-8 form of the same
  // address.
  MailParty party{BookName(address), InternetAddress(Utf8(address.c_str()), naming)};
  if (party.name.empty()) party.name = RegistryName(address, naming);
  // The item's own name is used only when it differs from the address, so a name that merely
  // repeats the address is not shown.
  if (party.name.empty() && item.name != nullptr && address != item.name) party.name = Utf8(item.name);
  return party;
}

std::string MessageIdOf(const EMENVELOPE& letter, const MailNaming& naming) {
  char stamp[32];
  // The digits are 1900 + stamp[2], then stamp[1], stamp[0], stamp[3], stamp[4] and stamp[5], each
  // zero-padded to at least two digits; the same record always gives the same text.
  std::snprintf(stamp, sizeof stamp, "%04u%02u%02u%02u%02u%02u", 1900u + letter.stamp[2], letter.stamp[1],
                letter.stamp[0], letter.stamp[3], letter.stamp[4], letter.stamp[5]);
  std::string sender;
  // The sender's mail name, and an external sender's address, in characters a Message-ID
  // may hold; any other byte as =XX.
  for (const char* c = letter.sender.address != nullptr ? letter.sender.address : ""; *c != '\0'; ++c) {
    const unsigned char byte = static_cast<unsigned char>(*c);
    if (std::isalnum(byte) || std::strchr(".-_", byte) != nullptr) {
      sender += static_cast<char>(std::tolower(byte));
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "=%02X", byte);
      sender += hex;
    }
  }
  std::string domain;
  for (char c : naming.node) domain += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (naming.domain) domain += "." + *naming.domain;
  return "ulmex." + std::string(stamp) + "." + sender + "@" + domain;
}

LetterMessage MessageOfLetter(const EMENVELOPE& letter, const MailNaming& naming, const std::string& fallback_to) {
  LetterMessage message;
  message.subject = Utf8(letter.subject);
  message.from = PartyOf(letter.sender, naming);
  // A null recipient list counts as empty.
  for (int i = 0; letter.recipients != nullptr && i < letter.recipients->count; ++i)
    message.to.push_back(PartyOf(*letter.recipients->items[i], naming));
  if (message.to.empty()) {
    EMADDRESSITEM to{};
    // to lives only during this call, and PartyOf only reads the address text.
    to.address = const_cast<char*>(fallback_to.c_str());
    message.to.push_back(PartyOf(to, naming));
  }
  // Copies as many bytes of the letter's stamp as message.stamp holds.
  std::memcpy(message.stamp.data(), letter.stamp, message.stamp.size());
  message.message_id = MessageIdOf(letter, naming);
  for (int i = 0; letter.files != nullptr && i < letter.files->count; ++i) {
    const EMFILEITEM& item = *letter.files->items[i];
    std::string host;
    // A file without a stored path, or whose DOS path cannot be mapped to the host, is left out.
    if (item.storedFile == nullptr || platform::dos_to_host(item.storedFile, host) != 0) continue;
    const std::string name = item.name != nullptr ? item.name : "";
    // The first file recognised as the letter text becomes the body; any later one becomes an
    // attachment.
    if (IsLetterText(name) && !message.text_file) {
      message.text_file = host;
      continue;
    }
    // A name without an extension is listed with a dot after it.
    std::string shown = SafeFileName(name);
    // "README." becomes "README", while a lone "." is kept.
    if (shown.size() > 1 && shown.back() == '.') shown.pop_back();
    message.attachments.push_back({Utf8(shown.c_str()), host});
  }
  return message;
}

}  // namespace cli::internet
