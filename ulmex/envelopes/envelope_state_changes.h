// Deleting an envelope the client listed: a local envelope loses its LOCAL.BOX entry and
// local files; an envelope of the user's box is deleted by the recipient (recipient state 6,
// a receipt for the sender, the post-office files once nobody waits for them); a sent item
// is closed.
#pragma once

#include <cstdint>

#include "ulmex/envelope.h"

namespace envelopes {

// The post-office part of a delete, on the working copy (which stays the caller's);
// 0 done, 1 not done.
uint16_t DeleteInPostOffice(uint16_t session, EMENVELOPE& copy);

}  // namespace envelopes
