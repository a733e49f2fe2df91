// What a letter of the post office is among Internet messages: its parties with their
// Internet addresses and display names (from the address book), its Message-ID (made from
// the post office and the letter's record, the same each time the letter is seen), and the
// message built from a letter whose files lie delivered on disk.
#pragma once

#include <string>

#include "tools/cli/internet/internet_addresses.h"
#include "tools/cli/internet/message_writer.h"
#include "formats/envelope_states.h"
#include "ulmex/ulmex.h"

namespace cli::internet {

using envelopes::kSpecialClient;

// The node and mail domain of the workstation's post office.
MailNaming WorkstationNaming();
// The configured user's mail name, NAME.NODE.
std::string OwnMailName();
// An address item's party: its Internet address and a display name from the address book,
// else the user registry (a user of this node), else the item's own name text when that is
// more than the address.
MailParty PartyOf(const EMADDRESSITEM& item, const MailNaming& naming);
// "ulmex.STAMP.SENDER@node.domain": the post office's node and the letter's stamp and
// sender, which together name one letter of the post office.
std::string MessageIdOf(const EMENVELOPE& letter, const MailNaming& naming);
// The message of a letter whose files are delivered (storedFile: DOS paths of the files).
// `fallback_to` is the addressee when the letter lists none (mail to everybody).
LetterMessage MessageOfLetter(const EMENVELOPE& letter, const MailNaming& naming, const std::string& fallback_to);

}  // namespace cli::internet
