// The note a receive keeps of what it has done, so that a receive cut off halfway (its
// process killed) is finished or undone by the next one.
//
// A receive makes the note R??????.RCV in the local mail directory (work_notes.h) before its
// first step that changes a file, appends one line per step as the step happens, and ends
// with "done" and deletes the note after its last step. The lines:
//
//   origin K           the box kind the envelope is received from (1, 2, or a local one)
//   box P              its entry position in the post-office box
//   local NAME         a stored file of its local copy (in the local file directory)
//   delivering P|S     the file S is being renamed to P in the receive directory
//   delivered PATH     a file put into the receive directory
//   saving L K STAMP   the local copy is being saved: LOCAL.BOX was L bytes long, the new
//                      entry has record kind K and this stamp (12 hex digits)
//   saved P            the local copy is the LOCAL.BOX entry at P
//   marked             the post office records the envelope as received
//   taken              the client took the delivered files
//   done               nothing is left to do
//
// What the next receive does with such a note is in receive_recovery.h.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/mailbox_records.h"
#include "ulmex/envelopes/work_notes.h"

namespace envelopes {

inline constexpr const char* kReceiveNotePattern = "R??????.RCV";

// A note that was not finished stays, closed, for the next receive.
class ReceiveJournal {
 public:
  // Makes the note with its "origin" line; false when it cannot be made (no local mail
  // directory, or one that cannot be written).
  bool Begin(uint16_t origin_box);
  // Appends a line "key value"; false when it could not be written.
  bool Note(std::string_view key, std::string_view value = {});
  // "done"; the note is closed and deleted.
  void Finish();
  // Closed as it stands: the next receive finishes it.
  void Leave();

 private:
  WorkNote note_{kReceiveNotePattern};
};

struct JournalNote {
  struct Saving {
    int32_t box_length = 0;
    uint8_t kind = 0;
    RecordStamp stamp{};
  };
  uint16_t origin = 0;
  std::optional<int32_t> box_entry;
  std::vector<std::string> local_files;
  std::vector<std::string> delivered;
  std::vector<std::pair<std::string, std::string>> delivering;  // name, source
  std::optional<Saving> saving;
  std::optional<int32_t> saved;
  bool marked = false;
  bool taken = false;
  bool done = false;
};

// The text of a "saving" line's value.
std::string SavingText(int32_t box_length, uint8_t kind, const RecordStamp& stamp);

// What a note's text says; unknown or damaged lines are skipped.
JournalNote ParseJournalNote(std::string_view text);

// Calls finish for every note in the local mail directory that no living process holds,
// while this process holds it; a note for which finish returns true is deleted, any other
// stays for a later receive.
void ForEachAbandonedNote(const std::function<bool(const JournalNote&)>& finish);

}  // namespace envelopes
