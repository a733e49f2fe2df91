#include "tools/cli/status_names.h"

#include "ulmex/ulmex.h"

namespace cli {

const char* StatusName(uint8_t status) {
  switch (status) {
    case EML_STATUS_DELIVERED: case 3: case 4: case 5: return "delivered";  // in the box, not yet received
    case EML_STATUS_DELETED: return "deleted";
    case EML_STATUS_RECEIVED: return "received";
    case EML_STATUS_SENT_ITEM: case 10: case 12: return "pending";  // a sent item some recipient still has to take
    case EML_STATUS_CLOSED: return "closed";
    case EML_STATUS_NEW: return "new";
    case EML_STATUS_SAVED: case 18: case 20: case 21: return "waiting";  // in the local box, to be sent
    case EML_STATUS_SENT: return "sent";
    case EML_STATUS_RECEIPT: return "receipt";
    default: return "unknown";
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
