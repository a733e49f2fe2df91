// The receipt of a sent item (EMLReceiveEnvelope with box kind 3) and the closing of a sent
// item whose recipients are all done.
#include <cstring>
#include <string>

#include "common/envelope_records.h"
#include "platform/codepage.h"
#include "platform/window.h"
#include "ulmex/core/file_streams.h"
#include "ulmex/core/mail_settings.h"
#include "ulmex/core/path_names.h"
#include "ulmex/core/session_table.h"
#include "ulmex/envelopes/box_entry_updates.h"
#include "ulmex/envelopes/envelope_receiving.h"
#include "formats/envelope_states.h"
#include "ulmex/envelopes/mail_files.h"
#include "ulmex/envelopes/mailbox_streams.h"
#include "ulmex/envelopes/post_office_marks.h"
#include "ulmex/ulmex.h"

namespace envelopes {
namespace {

// Buffer sizes for the two read streams: a small one for scanning the user's box, a larger one for
// MAIL.BOX.
constexpr uint16_t kReceiptScanBufferSize = 32;
constexpr uint16_t kReceiptRecordBufferSize = 2048;

}  // namespace

// Gives the user's box entry the closed status first, then has CloseDoneRecord turn the central
// record of kind 13 into 14. Returns 0 only when all of this succeeds. If the entry is closed but
// MAIL.BOX cannot be reached, copy already shows the closed status while the result stays 1.
uint16_t LANDeleteReceiption(EMENVELOPE& copy) {
  ADDDEBSTR("==> LANDeleteReceiption( )");
  uint16_t result = 1;
  // Only the sent item as listed is closed: a stale or crafted position changes nothing.
  const ListedEntry listed = SentItemEntry(copy.entryPosition, copy.centralPosition);
  const std::string box_path = UserBoxPath();
  if (ReadListedEntry(box_path, listed) && SetListedEntryStatus(box_path, listed, EML_STATUS_CLOSED)) {
    copy.status = EML_STATUS_CLOSED;
    if (CloseDoneRecord(copy.centralPosition)) result = 0;
  }
  ADDDEBFSTR("<== End EMLReceiveEnvelope( ) Res = %u", static_cast<unsigned>(result));
  return result;
}

// Returns 1 unless the user's box holds a live, not yet closed sent-item entry with the envelope's
// stamp, and MAIL.BOX can be opened for reading. Otherwise the client is told through
// EMLM_RECEIVED, with the receipt status set on the envelope.
uint16_t LANReceiveReceiption(uint16_t session, OwnedEnvelope copy) {
  ADDDEBSTR("==> LANReceiveReceiption( )");
  bool found = false;
  {
    ulmex::TFIstream box(UserBoxPath().c_str(), kReceiptScanBufferSize, SH_DENYNONE);
    while (box.state() == ulmex::kStreamGood) {
      UserBox entry;
      ReadBoxEntry(box, entry);
      if (box.state() != ulmex::kStreamGood) break;
      // Deleted entries are skipped quietly; any other entry that is not live is logged and
      // skipped.
      if (entry.marker != kEntryLive) {
        if (entry.marker != kEntryDeleted)
          ADDDEBSTR(platform::cp1251_literal("Есть повреждения в локальном почтовом ящике Local.Box"));
        continue;
      }
      if (entry.kind != kEntrySentItem || entry.status == EML_STATUS_CLOSED) continue;
      if (std::memcmp(entry.stamp.data(), copy->stamp, sizeof copy->stamp) != 0) continue;
      found = true;
      break;
    }
  }
  bool records_readable = false;
  if (found) {
    ulmex::TFIstream records(PostOfficeFile("MAIL.BOX").c_str(), kReceiptRecordBufferSize, SH_DENYNONE);
    records_readable = records.state() == ulmex::kStreamGood;
  }
  if (!records_readable) return 1;
  if (copy->recipients != nullptr) {
    // External recipients never count, so a list with no local recipient counts as all done and
    // the item is closed. The closing's own result is not passed on.
    bool all_done = true;
    for (int i = 0; i < copy->recipients->count; ++i) {
      const EMADDRESSITEM* item = copy->recipients->items[i];
      if (item == nullptr || item->kind == EML_ADDR_EXTERNAL) continue;
      if (!IsDoneForSender(item->state)) all_done = false;
    }
    if (all_done) LANDeleteReceiption(*copy);
  }
  copy->status = EML_STATUS_RECEIPT;
  platform::SendMessage(SessionWindow(session), EMLM_RECEIVED, 0, reinterpret_cast<platform::LPARAM>(copy.get()));
  return 0;
}

}  // namespace envelopes
