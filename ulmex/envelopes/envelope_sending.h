// Sending: a client's envelope is packed and saved in the local box, then, while logged on,
// its stored files are copied into the post office, its central record is appended to
// MAIL.BOX, box entries go to the recipients on this node and to the node boxes of other
// nodes, a sent item to the sender's box, the local copy is marked sent and the session's
// window gets EMLM_SENT.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ulmex/envelope.h"
#include "formats/mailbox_records.h"

namespace envelopes {

// One mark per connected node of is99.cnf: a node box gets one entry per envelope.
enum : uint8_t { kNodeUntouched = 0, kNodeAppended = 1, kNodeFailed = 2 };
using NodesSent = std::vector<uint8_t>;

// Delivers the working copy (already saved in the local box); 0 sent, 1 not.
uint16_t SendEnvelope(uint16_t session, EMENVELOPE& copy);

// Marks every file sent and gives every recipient the record's stamp and its delivery
// state (0 no box, 1 a node box, 2 a box on this node).
void MarkDelivery(MailBox& record);

// The box file of every recipient of the record, in order (FindBoxPath), so that one
// sending looks each one up once.
using RecipientBoxes = std::vector<std::optional<std::string>>;
RecipientBoxes FindRecipientBoxes(const MailBox& record);
// MarkDelivery with the boxes already found.
void MarkDelivery(MailBox& record, const RecipientBoxes& boxes);

// What became of a letter's entry for the node box that serves a host.
enum class NodeDelivery {
  kOwnNode,          // the host is this node, which has no node box
  kNotDelivered,     // no such node, no box, or the entry could not be written (now or before)
  kAppended,         // appended now
  kConnectedHasOne,  // the connected node got the entry for an earlier recipient
  kRemoteHasOne,     // the remote host's gateway node got the entry for an earlier recipient
};
constexpr bool NodeHasEntry(NodeDelivery delivery) {
  return delivery == NodeDelivery::kAppended || delivery == NodeDelivery::kConnectedHasOne ||
         delivery == NodeDelivery::kRemoteHasOne;
}

// Appends the entry to the node box that serves host, once per node and sending. `once`:
// not when the node box holds an entry for the record already (a cut-off send finished
// later), which counts as appended.
NodeDelivery DeliverToNode(NodesSent& nodesSent, const std::string& host, const UserBox& entry, bool once = false);

// Sends EMLM_SENT for the working copy, with the sender's sent item when one was written;
// a non-zero answer (user type other than 1) drops the local copy. 1 when the session has
// no window.
uint16_t SendNotice(uint16_t session, EMENVELOPE& copy, const EMENVELOPE* sentItem = nullptr);

}  // namespace envelopes
