// Two self-tests kept as exports for support staff: one sends a sample envelope to the
// logged-on user, one completes the user's own address through the address book.
#include <cstring>

#include "common/envelope_records.h"
#include "platform/module.h"
#include "ulmex/envelope.h"
#include "ulmex/envelopes/owned_envelope.h"
#include "ulmex/ulmex.h"

namespace {

constexpr size_t kMailNameMax = 31;

EMADDRESSITEM* OwnAddressItem() {
  char me[kMailNameMax + 1] = {};
  EMLWhoAmI(me, sizeof me);
  EMADDRESSITEM* item = envelope_records::NewAddressItem();
  item->address = envelope_records::CopyText(me);
  item->name = envelope_records::CopyText(me);
  item->kind = EML_ADDR_INDIVIDUAL;
  return item;
}

}  // namespace

extern "C" uint16_t WINAPI CHECKSENDENVELOPE(int session) {
  const envelopes::OwnedEnvelope envelope(envelope_records::NewEnvelope());
  envelope->status = EML_STATUS_NEW;
  envelope->subject = envelope_records::CopyText("Test");
  envelope_records::AppendAddressItem(envelope->recipients, OwnAddressItem());
  return EMLSendEnvelope(static_cast<uint16_t>(session), envelope.get());
}

extern "C" uint16_t WINAPI TESTFILLUSERINFO(void) {
  // Bound through the module's own export table, as a client would bind it.
  using FillProc = uint16_t (*)(EMADDRESSITEMARRAY*, EMADDRESSITEMARRAY**);
  const platform::FARPROC proc = platform::GetProcAddress(platform::GetModuleHandle("ULMEX"), "EMLFILLUSERINFO");
  if (proc == nullptr) return 1;
  EMADDRESSITEMARRAY* input = envelope_records::NewAddressItemArray();
  envelope_records::AppendAddressItem(input, OwnAddressItem());
  EMADDRESSITEMARRAY* result = nullptr;
  const uint16_t answer = reinterpret_cast<FillProc>(reinterpret_cast<void (*)()>(proc))(input, &result);
  envelope_records::FreeAddressItemArray(input);
  envelope_records::FreeAddressItemArray(result);
  return answer;
}
