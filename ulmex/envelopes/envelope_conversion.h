// Conversions between the interface form of an envelope (EMENVELOPE) and its file form
// (central record and box entry).
#pragma once

#include <cstdint>
#include <string>

#include "ulmex/envelope.h"
#include "formats/mailbox_records.h"

namespace envelopes {

// The parts of an address text NAME.HOST\external.
struct AddressParts {
  std::string name;      // up to 7 characters, upper-cased
  std::string host;      // up to 3 characters, upper-cased; empty without a "."
  std::string external;  // everything after the first "\", unchanged
};

AddressParts SplitAddress(const char* address);

// A central record of kind 10 built from the envelope.
MailBox EnvelopeToMailBox(const EMENVELOPE& envelope);

// A box entry of the given record kind for the envelope (position 0).
UserBox EnvelopeToUserBox(const EMENVELOPE& envelope, uint8_t recordKind);

// A new envelope for a listed box entry and its central record. Which recipients it carries
// depends on the box kind and on the user type of the session that lists it.
EMENVELOPE* EnvelopeFromRecords(const UserBox& entry, const MailBox& record, uint16_t boxKind,
                                int32_t entryPosition, uint16_t userType);

// The name a file entry keeps for the file of this path, as a listing shows it: the name cut
// to 8 and the extension to 3 characters, Latin letters in capitals, no "." without an
// extension ("C:\DOCS\longfilename.txt" -> "LONGFILE.TXT"). Packing stores the file in its
// archive under this name, so that receiving finds it by the entry.
std::string RecordFileName(const char* path);

// NAME.HOST of a blank-padded name and host, upper-cased.
std::string MailName(const char* name, const char* host);

}  // namespace envelopes
