// Receiving: an envelope of the user's box or of the broadcast box is copied into the local
// box, recorded as received in the post office (box entry, recipient entry, a receipt for
// the sender, the post-office files once nobody waits for them) and its files are delivered
// into the session's receive directory; a local envelope only has its files delivered; a
// sent item hands its receipt to the client.
#pragma once

#include <cstdint>

#include "ulmex/envelope.h"
#include "ulmex/envelopes/owned_envelope.h"

namespace envelopes {

// Each of these takes the working copy. The two receiving ones give 0 when every file of
// the envelope was delivered (or, without a receive directory, the envelope handed over),
// else 1; the envelope then stays where it was.
uint16_t LANReceiveEnvelope(uint16_t session, OwnedEnvelope copy);
uint16_t FinishReceiveEnvelope(uint16_t session, OwnedEnvelope copy);
uint16_t LANReceiveReceiption(uint16_t session, OwnedEnvelope copy);

// Closes a sent item whose recipients are all done: its box entry gets status 13 and a
// central record of kind 13 becomes 14. 0 when the entry was as listed (live, kind 8,
// status 10 to 12, pointing at the central position) and MAIL.BOX was reached; else 1, and
// nothing is changed for an entry not as listed. The copy stays the caller's.
uint16_t LANDeleteReceiption(EMENVELOPE& copy);

}  // namespace envelopes
