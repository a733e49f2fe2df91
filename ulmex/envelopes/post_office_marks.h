// What receiving, deleting and sending record about an envelope in the post office once its
// box entries are written: the recipients' states in the central record, its completion,
// and the closing of sent items.
//
// Every decision that depends on the recipients' states is taken with MAIL.BOX held against
// other writers (SH_DENYWR) and the record read again under that hold, so that of two
// workstations marking the same record at once the second sees what the first wrote, and
// exactly one of them completes it. Appenders of MAIL.BOX take SH_DENYWR too and wait
// through the retrying open; readers (SH_DENYNONE) are never stopped.
//
// A receive or delete marks in three steps: the user's box entry (its status decides, once
// and for all, that the mark is made), then the recipient entries and the completion in
// MAIL.BOX, then the receipt in the sender's box. It keeps a note of them, K??????.MRK in
// the local mail directory (work_notes.h), by which the next receive or delete of the
// workstation finishes a mark that was cut off (its process killed, MAIL.BOX or the sender's
// box out of reach):
//
//   mark S E C STAMP   status S for the user's box entry at E, whose record is at C; STAMP
//                      (12 hex digits) the time the recipient entries get
//   status             the entry's status is being written (the box held against writers)
//   recorded           MAIL.BOX holds the recipient marks and, for the last one, the
//                      completion
//   receipt P          the receipt is being appended at P in the sender's box (held)
//   receipted          the sender has its receipt, or gets none
//
// Every step can be made twice: a recipient entry already received or deleted is left as it
// is, a completed record is not completed again (only its stored files are made sure to be
// gone), and a receipt noted at P is appended again only when P does not hold it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ulmex/envelopes/box_entry_updates.h"
#include "formats/mailbox_records.h"

namespace envelopes {

struct RecipientMark {
  int index = -1;          // of the user's first recipient entry; -1 when the record has none
  bool completed = false;  // this call completed the record
};

// With MAIL.BOX held: reads the record at record.position again (record then holds what the
// file holds, with the mark applied), sets stamp and state of each of the user's own
// recipient entries (the user may be named twice) that is not received or deleted yet, and,
// when doneKind is not 0, the record is not completed yet (kind neither 13 nor 14) and
// no recipient is pending any more, writes doneKind as its kind and deletes its stored files
// from the post-office file directory. Nothing when MAIL.BOX or the record cannot be read or
// written (nothing is changed then).
std::optional<RecipientMark> MarkRecipientOfRecord(MailBox& record, uint8_t state, const RecordStamp& stamp,
                                                   uint8_t doneKind);

// After the box entries of a sending: each listed recipient (its index) whose entry could not
// be written gets state 0; a record that then waits for nobody is completed (kind 13, stored
// files deleted). False when MAIL.BOX could not be updated.
bool SettleDelivery(int32_t position, const std::vector<size_t>& undelivered);

// A sent item whose recipients are all done: a record of kind 13 at the position becomes 14.
// True when MAIL.BOX was reached and the position holds a record.
bool CloseDoneRecord(int32_t position);

enum class MarkResult {
  kDone,     // a receipt whose sender's box could not be looked at waits in the note for
             // the next receive or delete
  kRefused,  // the entry is no longer as listed, or no note could be made: nothing changed
  kPending,  // the entry is marked, but MAIL.BOX or the sender's box was out of reach: the
             // next receive or delete finishes the mark
};

// The post office's side of receiving the listed envelope of the user's box: the entry's
// status 7, the user's recipient entries (state 7, the receive time), a receipt in a local
// sender's box (stamped with the receive time) and, for the last recipient, the completion
// (kind 13). `record` is the central record as read; it takes the marked form.
MarkResult MarkReceivedInPostOffice(const ListedEntry& listed, MailBox& record);

// The same for a delete by the recipient: status 6, state 6 with the delete time, completion
// kind 14, a receipt stamped from the send time.
MarkResult MarkDeletedInPostOffice(const ListedEntry& listed, MailBox& record);

// Finishes the marks of this workstation that were cut off (their notes).
void FinishCutOffMarks();

}  // namespace envelopes
