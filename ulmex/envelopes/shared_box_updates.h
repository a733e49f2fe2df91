// The few ways sending, receiving and deleting change the shared box files: saving an
// envelope into the local box, dropping its local copy, finding the box file of a mail
// name, marking the user's recipient entry in a central record, telling whether a record
// still waits for a recipient, and putting a receipt into the sender's box.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ulmex/envelope.h"
#include "ulmex/envelopes/mailbox_records.h"

namespace envelopes {

// Appends the envelope's central record to LMAIL.BOX and writes its LOCAL.BOX entry (a new
// entry at the end when its entry position is -1, else over the old one); the envelope
// takes the box kind, the new positions and, unless keepStamp, the current time as stamp.
// A missing LOCAL.BOX is created empty. Returns false when nothing could be written.
bool SaveEnvelope(uint16_t session, EMENVELOPE& envelope, uint16_t boxKind, bool keepStamp);

// Marks the envelope's LOCAL.BOX entry deleted and deletes its local stored files.
// 1 done, 0 when the envelope has no local entry.
int DropLocalCopy(const EMENVELOPE* envelope);

// The box file of a mail name: the user's box on this node, the node box of a connected
// node, or the gateway's node box of a remote node; nothing when the name is not plain,
// the node is unknown or the box file does not exist.
std::optional<std::string> FindBoxPath(const std::string& name, const std::string& host);

// Sets stamp and state of the user's own recipient entry in the record and rewrites them in
// MAIL.BOX; the entry's index, or -1 when the record has none.
int MarkRecipient(MailBox& record, uint8_t state, const RecordStamp& stamp);

// True while a recipient on this node has not received or deleted the envelope, or one on
// another node was handed to its node box.
bool HasPendingRecipient(const MailBox& record);

// Appends a receipt entry (kind 8, status 11) for the record to its sender's box, when the
// sender is on this node and has a box.
void AppendReceipt(const MailBox& record, const RecordStamp& stamp);

// The stamp kept in reference characters 13 to 18 of the record at this MAIL.BOX position;
// false (destination unchanged) when the reference is 12 characters or shorter or the
// record cannot be read.
bool ReadReceiptStamp(int32_t centralPosition, RecordStamp& destination);

}  // namespace envelopes
