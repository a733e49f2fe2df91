// The note a send keeps of its work in the post office, and the finishing of a send that was
// cut off (its process killed, the machine switched off) by the next send of the workstation.
//
// A send keeps the note F??????.PUT in the local mail directory (work_notes.h) from before
// its first stored file is made until its local copy is marked sent. The lines:
//
//   copy E C STAMP the local copy: its LOCAL.BOX entry at E, its LMAIL.BOX record at C, the
//                  letter's stamp (12 hex digits) that its record in MAIL.BOX bears
//   file NAME      a stored file made in the post-office file directory (mNNNNNN.fil)
//   unmade NAME    a file noted as made whose create failed
//   record P D:I   the record is being appended at P of MAIL.BOX (the file held), the file
//                  with device D and inode I. A MAIL.BOX that is another file now was
//                  compacted since (ulmex-po compact): its positions are new, and the files
//                  stay (a record may name them at its new place).
//   delivered      every recipient has its box entry, or state 0 in the record
//   sent-item      the sender's box has the sent item (or none is due: the special client)
//   marked         the local copy is marked sent
//
// A note no living process holds was left by a send cut off. Its noted files the record does
// not name are deleted. When its record is in MAIL.BOX (the same file, and the record at P
// bears the noted stamp), the steps not noted yet are done as the send would have done them,
// each only where it is not done yet: an entry is appended to a box only when the box holds
// none of its kind for the record, and the local copy is marked only while its entry is still
// the waiting copy. So a send cut off anywhere is finished exactly once, and a finishing cut
// off in turn is finished by the next send. Notes of older versions, without "copy", only have
// their unnamed files deleted.
//
// Only this workstation's notes are looked at, and only those no living process holds, so a
// file another send still uses is never touched.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/mailbox_records.h"
#include "platform/file_identity.h"
#include "ulmex/envelopes/work_notes.h"

namespace envelopes {

inline constexpr const char* kSendNotePattern = "F??????.PUT";

class SendNote {
 public:
  bool Begin() { return note_.Begin(); }
  // The path of a stored file just made in the post-office file directory.
  void FileMade(const std::string& path);
  // A file noted as made whose create failed: it is not this send's to delete.
  void FileNotMade(const std::string& path);
  // The local copy being sent and the stamp of the letter; false when it could not be noted.
  bool LocalCopy(int32_t entry_position, int32_t central_position, const RecordStamp& stamp);
  void AppendingRecordAt(int32_t position, const platform::FileIdentity& file);
  void Delivered() { note_.Note("delivered"); }
  void SentItemFiled() { note_.Note("sent-item"); }
  void Marked() { note_.Note("marked"); }
  // The local copy is marked sent, or the files made are deleted again: the note is deleted.
  void Finish() { note_.Finish(); }
  // Files made could not be deleted again (the post office read-only or out of reach), or the
  // record may be in MAIL.BOX after all: the note stays for the next send to settle.
  void Leave() { note_.Leave(); }

 private:
  WorkNote note_{kSendNotePattern};
};

// Finishes this workstation's sends that were cut off: deletes their unused stored files and,
// for those whose record is in MAIL.BOX, delivers, files the sent item and marks the local
// copy sent where that is not done yet. claimed_entry: the LOCAL.BOX entry of the copy this
// program holds the claim of (-1 for none); the copies of other notes are claimed while they
// are finished, and a note whose copy another program claims stays. A note whose MAIL.BOX
// or boxes cannot be reached stays for later. The programs of the workstation finish one at a
// time (the lock SENDNOTE.LCK in the local mail directory); false when the lock could not be
// taken, and then nothing was looked at.
bool FinishCutOffSends(int32_t claimed_entry);

}  // namespace envelopes
