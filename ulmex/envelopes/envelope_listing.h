// Listing a box: every live envelope of the box file goes to the session's window as one
// EMLM_ENVELOPE, oldest first, followed by the end mark.
#pragma once

#include <cstdint>

#include "ulmex/envelope.h"
#include "formats/mailbox_records.h"

namespace envelopes {

// The listing proper, behind the session and connection checks of EMLGetEnvelopeHeader.
uint16_t LANGetEnvelopeHeader(uint16_t session, uint16_t boxKind, uint16_t reopen);

// A new envelope for a listed entry, with the recipients the session's user type may see.
EMENVELOPE* EnvelopeFromBoxes(uint16_t session, const UserBox& entry, const MailBox& record, uint16_t boxKind,
                              int32_t entryPosition);

// "@#" and the user type in three digits: the subject tag of the sessions that see only
// their own channel (user types other than 1 and 4); empty for the others.
std::string SubjectTag(uint16_t userType);

}  // namespace envelopes
