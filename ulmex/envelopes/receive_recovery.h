// Finishing or undoing the receives that were cut off, at the start of the next receive on
// the workstation, from the notes they left (receive_journal.h):
//
// - The client had taken the files ("taken"): the local copy is dropped, as the receive
//   would have done next.
// - Otherwise no client has the files put into the receive directory: they are deleted.
//   Then an envelope from the post office that the post office already records as received
//   ("marked", or its box entry has the status "received") is only in the local box: that
//   local copy is delivered to the client of this receive, as a receive from the local box
//   is. An envelope from the post office that is not recorded there yet gets its local copy
//   (and the stored files fetched for it) dropped: it is still in its box, to be received
//   again. An envelope from the local box is still in the local box.
// A note whose envelope cannot be finished now (its box unreadable, the delivery failed)
// stays for the next receive.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace envelopes {

// The LOCAL.BOX positions of the local copies that are no longer in the local box because a
// cut-off receive was finished now (delivered to this session's client, or taken before).
std::vector<int32_t> FinishCutOffReceives(uint16_t session);

// Marks the LOCAL.BOX entry at this position deleted and deletes these stored files of the
// local file directory: a received envelope that the client has taken.
void DropReceivedLocalCopy(int32_t entry_position, const std::vector<std::string>& stored_files);

}  // namespace envelopes
