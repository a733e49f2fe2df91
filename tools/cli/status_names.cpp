#include "tools/cli/status_names.h"

#include "formats/envelope_states.h"
#include "ulmex/ulmex.h"

namespace cli {

const char* StatusName(uint8_t status) {
  switch (status) {
    case EML_STATUS_DELETED: return "deleted";
    case EML_STATUS_RECEIVED: return "received";
    case EML_STATUS_CLOSED: return "closed";
    case EML_STATUS_NEW: return "new";
    case EML_STATUS_SENT: return "sent";
    case EML_STATUS_RECEIPT: return "receipt";
    default:
      if (envelopes::IsIncomingStatus(status)) return "delivered";  // in the box, not yet received
      if (envelopes::IsSentItemStatus(status)) return "pending";  // a sent item some recipient still has to take
      if (envelopes::IsLocalOutgoingStatus(status)) return "waiting";  // in the local box, to be sent
      return "unknown";
  }
}

const char* DeliveryStateName(uint8_t state) {
  switch (state) {
    case EML_DELIVERY_NONE: return "not-delivered";
    case EML_DELIVERY_NODE: return "forwarded";
    case EML_DELIVERY_BOX: return "delivered";
    case EML_DELIVERY_DELETED: return "deleted";
    case EML_DELIVERY_RECEIVED: return "received";
    case EML_DELIVERY_FINAL: return "final";
    default: return "unknown";
  }
}

}  // namespace cli
