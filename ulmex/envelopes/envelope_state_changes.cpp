// EMLCHStatEnvelope and the delete in the post office. Status and kind bytes are rewritten
// through plain updates shared with everyone (SH_DENYNONE); the recipient entry and the
// completion go through streams that deny writing to others.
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
#include "ulmex/envelopes/mailbox_streams.h"
#include "ulmex/envelopes/shared_box_updates.h"
#include "ulmex/ulmex.h"

namespace envelopes {
namespace {

constexpr uint16_t kRecordReadBufferSize = 255;
constexpr uint16_t kCompletionBufferSize = 512;
constexpr uint16_t kOperationDelete = 1;

void Log(const char* utf8) { ADDDEBSTR(platform::cp1251_literal(utf8)); }

std::string PostOfficeFile(const std::string& name) {
  return ulmex::JoinPath(ulmex::TheMailSettings().post_office_dir.value_or(std::string()), name);
}

bool IsIncomingStatus(uint8_t status) { return status >= 2 && status <= 5; }
bool IsSentItemStatus(uint8_t status) { return status >= 10 && status <= 12; }
bool IsLocalOutgoingStatus(uint8_t status) {
  return status == 17 || status == 18 || status == 20 || status == 21;
}

bool StatusAllowed(const EMENVELOPE& envelope, uint16_t operation) {
  switch (envelope.boxKind) {
    case EML_BOX_SENT: return IsSentItemStatus(envelope.status);
    case EML_BOX_USER: return IsIncomingStatus(envelope.status);
    case EML_BOX_BROADCAST: return false;  // shared by every user
    default: return (operation != 2 && operation != 3) || IsLocalOutgoingStatus(envelope.status);
  }
}

bool WriteByteAt(const std::string& path, int32_t offset, uint8_t value) {
  ulmex::DosFilePtr file(ulmex::OpenRetry(path.c_str(), "r+b", SH_DENYNONE));
  if (!file) return false;
  platform::fseek(file.get(), offset, SEEK_SET);
  return platform::fputc(value, file.get()) != EOF;
}

bool ReadRecordAt(int32_t position, MailBox& record) {
  ulmex::TFIstream in(PostOfficeFile("MAIL.BOX").c_str(), kRecordReadBufferSize, SH_DENYNONE);
  if (in.state() != ulmex::kStreamGood) return false;
  in.Seek(position, SEEK_SET);
  if (ReadCentralRecord(in, record) != RecordRead::kSound) return false;
  record.position = position;
  return true;
}

void CloseRecord(const MailBox& record) {
  const std::string office_dir = ulmex::TheMailSettings().post_office_dir.value_or(std::string());
  for (const FileItem& file : record.files) {
    const std::string number(file.number, kFileNumberLength);
    if (number.find_first_not_of("0123456789") == std::string::npos)
      platform::remove(ulmex::MailFilName(office_dir, number).c_str());
  }
  ulmex::TFOstream out(PostOfficeFile("MAIL.BOX").c_str(), ulmex::TFOstream::kUpdate, kCompletionBufferSize,
                       SH_DENYWR);
  if (out.state() != ulmex::kStreamGood) return;
  out.Seek(record.position + kCentralRecordKindOffset, SEEK_SET);
  out.WriteByte(kRecordClosed);
}

}  // namespace

uint16_t DeleteInPostOffice(uint16_t session, EMENVELOPE& copy) {
  if (copy.centralPosition < 0 || copy.entryPosition < 0) return 1;
  const bool sent_item = copy.boxKind == EML_BOX_SENT;
  const std::string box_path = PostOfficeFile(ulmex::TheMailSettings().user_name + ".BOX");

  if (sent_item) {
    copy.status = EML_STATUS_CLOSED;
    if (!WriteByteAt(box_path, copy.entryPosition + kBoxEntryStatusOffset, EML_STATUS_CLOSED)) return 1;
    ulmex::DosFilePtr records(ulmex::OpenRetry(PostOfficeFile("MAIL.BOX").c_str(), "r+b", SH_DENYNONE));
    if (!records) return 1;
    platform::fseek(records.get(), copy.centralPosition + kCentralRecordKindOffset, SEEK_SET);
    if (platform::fgetc(records.get()) == kRecordDone) {
      platform::fseek(records.get(), copy.centralPosition + kCentralRecordKindOffset, SEEK_SET);
      platform::fputc(kRecordClosed, records.get());
    }
    return 0;
  }

  // The record is read first: a damaged one must not have the box entry changed for it.
  MailBox record;
  if (!ReadRecordAt(copy.centralPosition, record)) return 1;
  copy.status = EML_STATUS_DELETED;
  if (!WriteByteAt(box_path, copy.entryPosition + kBoxEntryStatusOffset, EML_STATUS_DELETED)) return 1;

  ulmex::TimeStamp now_bytes{};
  ulmex::StampNow(now_bytes);
  RecordStamp now{};
  std::memcpy(now.data(), &now_bytes, now.size());
  MarkRecipient(record, EML_DELIVERY_DELETED, now);
  if (!HasPendingRecipient(record) && record.kind != kRecordDone) CloseRecord(record);
  AppendReceipt(record, record.stamp);  // the receipt's stamp starts from the send time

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
  EMENVELOPE* copy = envelope_records::CloneEnvelope(envelope);
  uint16_t result = 1;
  if (operation == envelopes::kOperationDelete) {
    if (copy->boxKind != EML_BOX_USER && copy->boxKind != EML_BOX_SENT) {
      result = envelopes::DropLocalCopy(copy) == 1 ? 0 : 1;
    } else if (EMLGetConnectionType() == PO_TYPE_LAN) {
      result = envelopes::DeleteInPostOffice(session, *copy);
    } else {
      Log("    Отсутствует связь с почтовым узлом");
      Log("    Res => Error");
    }
  }
  envelope_records::FreeEnvelope(copy);
  ADDDEBSTR(result == 0 ? "=== Res => EMLCHStatEnvelope => Ok" : "=== Res => EMLCHStatEnvelope => Error");
  return result;
}
