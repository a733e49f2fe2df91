// Names of the envelope status and recipient delivery-state numbers, for output that people
// and scripts read beside the numbers ("status": 11, "status_name": "pending").
#pragma once

#include <cstdint>

namespace cli {

// delivered, deleted, received, pending, closed, new, waiting, sent, receipt; "unknown" for a
// number the library does not use. Numbers the library accepts in place of another (3 to 5
// for 2, 10 and 12 for 11, 18, 20 and 21 for 17) get that one's name.
const char* StatusName(uint8_t status);
// not-delivered, forwarded, delivered, deleted, received, final; "unknown" otherwise.
const char* DeliveryStateName(uint8_t state);

}  // namespace cli
