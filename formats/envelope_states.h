// The states and kinds an envelope and its box entries carry, with the sets of them that
// stand for one state. EML_STATUS_*, EML_DELIVERY_* and EML_BOX_* (ulmex/envelope.h) name
// the values a client sees; the record kinds of box entries and central records, which
// only the files carry, are named in mailbox_records.h. Everything here is a constant or an
// inline predicate, so the tools use it as well as the library.
#pragma once

#include <cstdint>

#include "ulmex/envelope.h"

namespace envelopes {

// Statuses of a box entry and of an envelope. Where the main value of a set is named, every
// value of the set is accepted alike.

// An incoming letter in the user's box, neither received nor deleted: 2 (EML_STATUS_DELIVERED) to 5.
inline constexpr uint8_t kIncomingStatusFirst = EML_STATUS_DELIVERED;
inline constexpr uint8_t kIncomingStatusLast = 5;
// A sent item in the sender's box while some recipient has still to take the letter: 10 to
// 12 (EML_STATUS_SENT_ITEM is 11).
inline constexpr uint8_t kSentItemStatusFirst = 10;
inline constexpr uint8_t kSentItemStatusLast = 12;
// A letter saved in the local box and waiting to be sent: 17 (EML_STATUS_SAVED), 18, 20, 21.
inline constexpr uint8_t kSavedStatusAlike[] = {18, 20, 21};

constexpr bool IsIncomingStatus(uint8_t status) {
  return status >= kIncomingStatusFirst && status <= kIncomingStatusLast;
}
constexpr bool IsSentItemStatus(uint8_t status) {
  return status >= kSentItemStatusFirst && status <= kSentItemStatusLast;
}
constexpr bool IsLocalOutgoingStatus(uint8_t status) {
  if (status == EML_STATUS_SAVED) return true;
  for (const uint8_t alike : kSavedStatusAlike)
    if (status == alike) return true;
  return false;
}
// What EMLSendEnvelope takes: a new letter, or one waiting in the local box.
constexpr bool IsSendableStatus(uint8_t status) { return status == EML_STATUS_NEW || IsLocalOutgoingStatus(status); }

// Delivery states of a recipient entry: for a recipient on this node, no box, deleted and
// received are final; the others still wait for the recipient.
constexpr bool IsFinalDeliveryState(uint8_t state) {
  return state == EML_DELIVERY_NONE || state == EML_DELIVERY_DELETED || state == EML_DELIVERY_RECEIVED;
}

// For the sender's sent item a recipient is done once the letter was handed to a node box,
// deleted, received or made final.
constexpr bool IsDoneForSender(uint8_t state) {
  return state == EML_DELIVERY_NODE || state == EML_DELIVERY_DELETED || state == EML_DELIVERY_RECEIVED ||
         state == EML_DELIVERY_FINAL;
}

// Box kinds: the boxes of the post office (1 to 3) and the selectors of the local box
// (16, 17, 18 and 255 for all of it).
constexpr bool IsPostOfficeBoxKind(uint16_t kind) {
  return kind == EML_BOX_USER || kind == EML_BOX_BROADCAST || kind == EML_BOX_SENT;
}
constexpr bool IsLocalBoxKind(uint16_t kind) { return kind > 10; }

// User types of a session (EMLGlobalStart). The plain mail client; the special client, which
// keeps its own stamps, may name another sender and sees the recipients of incoming mail;
// any other type N is a channel that sees and makes only letters whose subject begins
// "@#" and N in three digits.
inline constexpr uint16_t kPlainClient = 1;
inline constexpr uint16_t kSpecialClient = 4;
constexpr bool IsChannelClient(uint16_t user_type) { return user_type != kPlainClient && user_type != kSpecialClient; }

// Operations of EMLCHStatEnvelope. Only the delete is carried out; of a letter in the local
// box, 2 and 3 are accepted only while it waits to be sent.
inline constexpr uint16_t kOperationDelete = 1;
constexpr bool OperationNeedsWaitingLetter(uint16_t operation) { return operation == 2 || operation == 3; }

}  // namespace envelopes
