// The few ways sending, receiving and deleting change the shared box files: saving an
// envelope into the local box, dropping its local copy, finding the box file of a mail
// name, marking the user's recipient entry in a central record, telling whether a record
// still waits for a recipient, and putting a receipt into the sender's box.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ulmex/envelope.h"
#include "formats/mailbox_records.h"

namespace envelopes {

// Appends the envelope's central record to LMAIL.BOX and writes its LOCAL.BOX entry (a new
// entry at the end when its entry position is -1, else over the old one); the envelope
// takes the box kind, the new positions and, unless keepStamp, the current time as stamp.
// A missing LOCAL.BOX is created empty. Returns false when nothing could be written.
bool SaveEnvelope(uint16_t session, EMENVELOPE& envelope, uint16_t boxKind, bool keepStamp);

// Marks the envelope's LOCAL.BOX entry deleted and deletes its local stored files; false
// when the envelope has no local entry.
bool DropLocalCopy(const EMENVELOPE* envelope);

// Deletes the envelope's stored files from the local file directory.
void DeleteLocalStoredFiles(const EMENVELOPE* envelope);

// The mail users of the post office's user registry (freg.dbf in the configuration
// directory); empty when it cannot be read.
using MailUsers = std::vector<std::string>;
MailUsers LoadMailUsers();
// The same, but nothing when freg.dbf cannot be read.
std::optional<MailUsers> ReadMailUsers();

// The box file of a mail name: on this node the box of a registered mail user or the
// broadcast box VSEM.BOX (never MAIL.BOX or a node box); the node box of a connected node,
// or the gateway's node box of a remote node; nothing when the name is not plain, not a
// user, the node is unknown or the box file does not exist. The first form reads the
// registry itself; a caller that looks up many names passes it once.
std::optional<std::string> FindBoxPath(const std::string& name, const std::string& host);
std::optional<std::string> FindBoxPath(const std::string& name, const std::string& host, const MailUsers& users);

// Sets stamp and state of the user's own recipient entries that are not received or deleted
// yet and rewrites them in MAIL.BOX, with the file held against other writers and the
// record read again under that hold (record then holds the file's form); the index of the
// user's first entry, or -1 when the record has none or MAIL.BOX
// could not be updated. MarkRecipientOfRecord (post_office_marks.h) also completes it.
int MarkRecipient(MailBox& record, uint8_t state, const RecordStamp& stamp);

// True while a recipient on this node has not received or deleted the envelope and has a
// box (state 0 is final), or one on another node was handed to its node box.
bool HasPendingRecipient(const MailBox& record);

// A receipt entry (kind 8, status 11) for the record and the sender's box it goes to; nothing
// when the sender is not a user on this node with a box.
struct Receipt {
  std::string box;
  UserBox entry;
};
std::optional<Receipt> ReceiptFor(const MailBox& record, const RecordStamp& stamp);

// The receipt as ReceiptFor gives it, and whether that answer is sure: not when the user
// registry or the sender's box could not be looked at (a file server out of reach, freg.dbf
// held or damaged), so that "no receipt" is never taken for an answer then.
struct ReceiptLookup {
  std::optional<Receipt> receipt;
  bool known = true;
};
ReceiptLookup LookUpReceipt(const MailBox& record, const RecordStamp& stamp);

// Appends the record's receipt (ReceiptFor) to its sender's box. False only when that
// append failed.
bool AppendReceipt(const MailBox& record, const RecordStamp& stamp);

// The stamp kept in reference characters 13 to 18 of the record at this MAIL.BOX position;
// false (destination unchanged) when the reference is 12 characters or shorter or the
// record cannot be read.
bool ReadReceiptStamp(int32_t centralPosition, RecordStamp& destination);

}  // namespace envelopes
