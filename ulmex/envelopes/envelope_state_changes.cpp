// EMLCHStatEnvelope and the delete in the post office. The listed box entry is checked
// before anything is written (a second delete, or a stale or crafted position, changes
// nothing); the entry, the recipient state and the completion are written with the files
// held against other writers (post_office_marks.h).
#include "ulmex/envelopes/envelope_state_changes.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/envelope_records.h"
#include "platform/codepage.h"
#include "platform/dos_files.h"
#include "platform/window.h"
#include "ulmex/core/file_streams.h"
#include "ulmex/core/mail_settings.h"
#include "ulmex/core/open_retry.h"
#include "ulmex/core/path_names.h"
#include "ulmex/core/session_table.h"
#include "ulmex/core/time_stamp.h"
#include "ulmex/diag/debug_text.h"
#include "ulmex/envelopes/box_entry_updates.h"
#include "formats/envelope_states.h"
#include "ulmex/envelopes/mail_files.h"
#include "ulmex/envelopes/mailbox_streams.h"
#include "ulmex/envelopes/owned_envelope.h"
#include "ulmex/envelopes/post_office_marks.h"
#include "ulmex/envelopes/shared_box_updates.h"
#include "ulmex/ulmex.h"

namespace envelopes {
namespace {

constexpr uint16_t kRecordReadBufferSize = 255;

using ulmex::Log;

bool StatusAllowed(const EMENVELOPE& envelope, uint16_t operation) {
  switch (envelope.boxKind) {
    case EML_BOX_SENT: return IsSentItemStatus(envelope.status);
    case EML_BOX_USER: return IsIncomingStatus(envelope.status);
    case EML_BOX_BROADCAST: return false;  // shared by every user
    default: return !OperationNeedsWaitingLetter(operation) || IsLocalOutgoingStatus(envelope.status);
  }
}

bool ReadRecordAt(int32_t position, MailBox& record) {
  ulmex::TFIstream in(PostOfficeFile("MAIL.BOX").c_str(), kRecordReadBufferSize, SH_DENYNONE);
  if (in.state() != ulmex::kStreamGood) return false;
  in.Seek(position, SEEK_SET);
  if (ReadCentralRecord(in, record) != RecordRead::kSound) return false;
  record.position = position;
  return true;
}

}  // namespace

uint16_t DeleteInPostOffice(uint16_t session, EMENVELOPE& copy) {
  if (copy.centralPosition < 0 || copy.entryPosition < 0) return 1;
  const bool sent_item = copy.boxKind == EML_BOX_SENT;
  const std::string box_path = UserBoxPath();

  if (sent_item) {
    const ListedEntry listed = SentItemEntry(copy.entryPosition, copy.centralPosition);
    if (!ReadListedEntry(box_path, listed) || !SetListedEntryStatus(box_path, listed, EML_STATUS_CLOSED)) return 1;
    copy.status = EML_STATUS_CLOSED;
    return CloseDoneRecord(copy.centralPosition) ? 0 : 1;
  }

  // The entry and the record are read first: a stale or damaged one changes nothing.
  const ListedEntry listed = IncomingEntry(copy.entryPosition, copy.centralPosition);
  MailBox record;
  if (!ReadListedEntry(box_path, listed) || !ReadRecordAt(copy.centralPosition, record)) return 1;
  // Marked in the box but not in MAIL.BOX: not done yet; the next receive or delete finishes it.
  if (MarkDeletedInPostOffice(listed, record) != MarkResult::kDone) return 1;
  copy.status = EML_STATUS_DELETED;

  const platform::HWND window = SessionWindow(session);
  if (window != 0) platform::SendMessage(window, EMLM_STATE, 0, reinterpret_cast<platform::LPARAM>(&copy));
  return 0;
}

}  // namespace envelopes

extern "C" uint16_t WINAPI EMLCHStatEnvelope(uint16_t session, const EMENVELOPE* envelope, uint16_t operation) {
  using envelopes::Log;
  ADDDEBSTR("==> EMLCHStatEnvelope( )");
  if (envelope == nullptr) {
    Log("    Нулевая ссылка на конверт");
    ADDDEBSTR("--- Res => Error");
    return 1;
  }
  if (SessionWindow(session) == 0) {
    Log("    Отсутствует HWND окна обработчика");
    ADDDEBSTR("--- Res => Error");
    return 1;
  }
  if (!envelopes::StatusAllowed(*envelope, operation)) {
    Log("    Недопустимое значение статуса конверта");
    ADDDEBSTR("--- Res => Error");
    return 1;
  }
  const envelopes::OwnedEnvelope copy = envelopes::CopyOfEnvelope(*envelope);
  uint16_t result = 1;
  if (operation == envelopes::kOperationDelete) {
    if (copy->boxKind != EML_BOX_USER && copy->boxKind != EML_BOX_SENT) {
      result = envelopes::DropLocalCopy(copy.get()) ? 0 : 1;
    } else if (EMLGetConnectionType() == PO_TYPE_LAN) {
      envelopes::FinishCutOffMarks();
      result = envelopes::DeleteInPostOffice(session, *copy);
    } else {
      Log("    Отсутствует связь с почтовым узлом");
      Log("    Res => Error");
    }
  }
  ADDDEBSTR(result == 0 ? "=== Res => EMLCHStatEnvelope => Ok" : "=== Res => EMLCHStatEnvelope => Error");
  return result;
}
