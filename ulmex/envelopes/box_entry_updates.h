// Changes to single entries of shared box files (user boxes, node boxes, the broadcast box,
// LOCAL.BOX): appends, and the check and status rewrite of one listed entry.
//
// Writers hold a box SH_DENYWR: they exclude each other, while readers, who open boxes
// SH_DENYNONE, stay in and never stop them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "ulmex/core/file_streams.h"
#include "formats/mailbox_records.h"

namespace envelopes {

// Appends the entry. A tail torn by a crash (the size is not a whole number of entries) is
// first completed into one damaged entry (marker 0, what follows it zeros), so that the new
// entry starts on an entry boundary and the readers see it, and the torn bytes never read
// as a shifted entry. `create`: a missing file is made (the sender's own box, LOCAL.BOX);
// otherwise a missing box is a failure. The entry's position in the box, or -1 when it
// was not written (the open ran out of retries, or the write failed).
int32_t AppendBoxEntry(const std::string& path, const UserBox& entry, bool create);

// Called, with the box held, with the position the entry is about to be written at; false
// keeps the entry from being written.
using BeforeBoxWrite = std::function<bool(int32_t position)>;

// The same with a say before the write: a caller that keeps a note of its work notes the
// position, so that after a crash it can tell whether the entry was written.
int32_t AppendBoxEntry(const std::string& path, const UserBox& entry, bool create, const BeforeBoxWrite& before);

// The same on a box already held open for update by the caller: writes the entry at the end
// (after completing a torn tail) and returns its position, or -1 when the write failed.
int32_t AppendBoxEntry(ulmex::TFOstream& box, const UserBox& entry, const BeforeBoxWrite& before = {});

// The same, unless the box holds an entry of the same kind for the same central position
// already (live or deleted): the box is read through under the hold of the append, so two
// programs finishing the same work never both append. Not made to reach the disk.
enum class OnceAppend { kAppended, kThere, kFailed };
OnceAppend AppendBoxEntryOnce(const std::string& path, const UserBox& entry, bool create);

// The entry at the position of a box; nothing when the box cannot be read there.
std::optional<UserBox> ReadBoxEntryAt(const std::string& box_path, int32_t position);

// An entry as a listing handed it out: where it stands, where its central record stands,
// and which kind and statuses the operation on it accepts.
struct ListedEntry {
  int32_t entry_position = -1;
  int32_t central_position = -1;
  uint8_t kind = 0;
  uint8_t lowest_status = 0;
  uint8_t highest_status = 0;
};

// An incoming envelope (kind 6, status 2 to 5) and a sent item (kind 8, status 10 to 12).
ListedEntry IncomingEntry(int32_t entry_position, int32_t central_position);
ListedEntry SentItemEntry(int32_t entry_position, int32_t central_position);

// The entry at the listed position when it is live, of the expected kind and status, and
// points at the listed central position; nothing otherwise (or when the box cannot be read).
std::optional<UserBox> ReadListedEntry(const std::string& box_path, const ListedEntry& listed);

// Writes the status into the listed entry, with the box held against other writers and the
// entry read again under that hold. False, with nothing written, when the entry is no longer
// as listed, the box cannot be opened or written, or `before` (told the entry's position
// once the check passed) says no.
bool SetListedEntryStatus(const std::string& box_path, const ListedEntry& listed, uint8_t status,
                          const BeforeBoxWrite& before = {});

}  // namespace envelopes
