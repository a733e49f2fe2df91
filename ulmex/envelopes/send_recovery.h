// The stored files a send puts into the post office before its central record names them,
// and their removal when the send was cut off (its process killed) before the record was in
// MAIL.BOX: nothing would ever name or delete them.
//
// A send keeps the note F??????.PUT in the local mail directory (work_notes.h) from before
// its first stored file is made until its record is in MAIL.BOX. The lines:
//
//   file NAME    a stored file made in the post-office file directory (mNNNNNN.fil)
//   record P D:I the record is being appended at P of MAIL.BOX (the file held), the file
//                with device D and inode I. A MAIL.BOX that is another file now was
//                compacted since (ulmex-po compact): its positions are new, and the files
//                stay (a record may name them at its new place).
//
// Only this workstation's notes are looked at, and only those no living process holds, so a
// file another send still uses is never touched.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
  void AppendingRecordAt(int32_t position, const platform::FileIdentity& file);
  // The record is in MAIL.BOX, or the files made are deleted again: the note is deleted.
  void Finish() { note_.Finish(); }
  // Files made could not be deleted again (the post office read-only or out of reach), or the
  // record may be in MAIL.BOX after all: the note stays for the next send to settle.
  void Leave() { note_.Leave(); }

 private:
  WorkNote note_{kSendNotePattern};
};

// Deletes the stored files of this workstation's sends that were cut off before their
// record was in MAIL.BOX. A note whose MAIL.BOX cannot be read stays for later.
void RemoveFilesOfCutOffSends();

}  // namespace envelopes
