// Exports that release the records the library hands to its clients.
#include "common/envelope_records.h"
#include "ulmex/envelope.h"

extern "C" {

uint16_t WINAPI EMLFREEENVELOPE(EMENVELOPE* envelope) {
  envelope_records::FreeEnvelope(envelope);
  return 0;
}

uint16_t WINAPI FREEFILEITEMARRAY(EMFILEITEMARRAY* array) {
  return static_cast<uint16_t>(envelope_records::FreeFileItemArray(array));
}

}  // extern "C"
