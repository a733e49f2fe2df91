#include "ulmex/envelopes/post_office_marks.h"

#include <cstdio>
#include <cstring>

#include "common/cyrillic.h"
#include "platform/dos_files.h"
#include "ulmex/core/mail_settings.h"
#include "ulmex/core/open_retry.h"
#include "ulmex/core/path_names.h"
#include "ulmex/core/time_stamp.h"
#include "ulmex/envelopes/central_record_codec.h"
#include "ulmex/envelopes/shared_box_updates.h"
#include "ulmex/ulmex.h"

namespace envelopes {
namespace {

// Offset of the state byte behind the 6 stamp bytes of a recipient entry's rewritten part.
constexpr int32_t kRecipientStateOffset = 6;

std::string PostOfficeFile(const char* name) {
  const ulmex::MailSettings& settings = ulmex::TheMailSettings();
  return settings.post_office_dir ? ulmex::JoinPath(*settings.post_office_dir, name) : std::string();
}

// Field reader of the record codec over a platform stream.
class DosFileReader {
 public:
  explicit DosFileReader(platform::DosFile* file) : file_(file) {}
  uint8_t Byte() {
    if (failed_) return 0;
    const int c = platform::fgetc(file_);
    if (c == EOF) {
      failed_ = true;
      return 0;
    }
    return static_cast<uint8_t>(c);
  }
  uint16_t Word() {
    const uint16_t low = Byte();
    return static_cast<uint16_t>(low | (Byte() << 8));
  }
  uint32_t Long() {
    const uint32_t low = Word();
    return low | (static_cast<uint32_t>(Word()) << 16);
  }
  void Bytes(void* destination, size_t count) {
    auto* out = static_cast<uint8_t*>(destination);
    const size_t got = failed_ || count == 0 ? 0 : platform::fread(out, 1, count, file_);
    if (got < count) {
      std::memset(out + got, 0, count - got);
      failed_ = true;
    }
  }
  bool Failed() const { return failed_; }

 private:
  platform::DosFile* file_;
  bool failed_ = false;
};

// MAIL.BOX opened for update and held against other writers for one decision.
class HeldRecords {
 public:
  HeldRecords() {
    const std::string path = PostOfficeFile("MAIL.BOX");
    if (!path.empty()) file_.reset(ulmex::OpenRetry(path.c_str(), "r+b", SH_DENYWR));
  }
  bool ok() const { return file_ != nullptr && !failed_; }

  // The sound record that stands at the position (its own position field says so).
  bool Read(int32_t position, MailBox& record) {
    if (!ok() || position < 0 || platform::fseek(file_.get(), position, SEEK_SET) != 0) return false;
    DosFileReader reader(file_.get());
    if (DecodeCentralRecord(reader, record) != RecordRead::kSound || record.position != position) return false;
    return true;
  }
  void Write(int32_t offset, const void* bytes, size_t count) {
    if (!ok()) return;
    if (platform::fseek(file_.get(), offset, SEEK_SET) != 0 ||
        platform::fwrite(bytes, 1, count, file_.get()) != count)
      failed_ = true;
  }
  bool Flush() {
    if (ok() && platform::fflush(file_.get()) != 0) failed_ = true;
    return ok();
  }
  // Writes what is pending and lets the other writers in again.
  bool Close() {
    if (!file_) return false;
    const bool closed = platform::fclose(file_.release()) == 0;
    return closed && !failed_;
  }

 private:
  ulmex::DosFilePtr file_;
  bool failed_ = false;
};

bool Completed(uint8_t kind) { return kind == kRecordDone || kind == kRecordClosed; }

int UserIndex(const MailBox& record) {
  const ulmex::MailSettings& settings = ulmex::TheMailSettings();
  for (size_t k = 0; k < record.recipients.size(); ++k) {
    const AdressItem& recipient = record.recipients[k];
    const std::string name = TrimmedField(recipient.name, kSenderNameLength);
    const std::string host = TrimmedField(recipient.host, kHostLength);
    if (StrCmpWin(name.c_str(), settings.user_name.c_str()) == 0 &&
        StrCmpWin(host.c_str(), settings.host.c_str()) == 0)
      return static_cast<int>(k);
  }
  return -1;
}

void DeleteStoredFiles(const MailBox& record) {
  const std::string office_dir = ulmex::TheMailSettings().post_office_dir.value_or(std::string());
  for (const FileItem& file : record.files) {
    const std::string number(file.number, strnlen(file.number, kFileNumberLength));
    if (number.size() == kFileNumberLength && number.find_first_not_of("0123456789") == std::string::npos)
      platform::remove(ulmex::MailFilName(office_dir, number).c_str());
  }
}

// Completes a record that waits for nobody: its kind first, then, once that is on file, the
// stored files.
bool CompleteIfDone(HeldRecords& held, MailBox& record, uint8_t doneKind) {
  if (Completed(record.kind) || HasPendingRecipient(record)) return false;
  held.Write(record.position + kCentralRecordKindOffset, &doneKind, 1);
  if (!held.Flush()) return false;
  record.kind = doneKind;
  DeleteStoredFiles(record);
  return true;
}

RecordStamp Now() {
  ulmex::TimeStamp now_bytes{};
  ulmex::StampNow(now_bytes);
  RecordStamp now{};
  std::memcpy(now.data(), &now_bytes, now.size());
  return now;
}

}  // namespace

std::optional<RecipientMark> MarkRecipientOfRecord(MailBox& record, uint8_t state, const RecordStamp& stamp,
                                                   uint8_t doneKind) {
  HeldRecords held;
  MailBox fresh;
  if (!held.Read(record.position, fresh)) return std::nullopt;
  RecipientMark mark;
  mark.index = UserIndex(fresh);
  if (mark.index >= 0) {
    AdressItem& recipient = fresh.recipients[static_cast<size_t>(mark.index)];
    recipient.stamp = stamp;
    recipient.state = state;
    uint8_t bytes[7];
    std::memcpy(bytes, stamp.data(), stamp.size());
    bytes[kRecipientStateOffset] = state;
    held.Write(fresh.position + fresh.RecipientStampOffset(static_cast<size_t>(mark.index)), bytes, sizeof bytes);
    if (!held.Flush()) return std::nullopt;
  }
  if (doneKind != 0) mark.completed = CompleteIfDone(held, fresh, doneKind);
  if (!held.Close()) return std::nullopt;
  record = std::move(fresh);
  return mark;
}

bool SettleDelivery(int32_t position, const std::vector<size_t>& undelivered) {
  HeldRecords held;
  MailBox record;
  if (!held.Read(position, record)) return false;
  for (const size_t k : undelivered) {
    if (k >= record.recipients.size()) continue;
    record.recipients[k].state = EML_DELIVERY_NONE;
    const uint8_t none = EML_DELIVERY_NONE;
    held.Write(position + record.RecipientStampOffset(k) + kRecipientStateOffset, &none, 1);
  }
  if (!held.Flush()) return false;
  CompleteIfDone(held, record, kRecordDone);
  return held.Close();
}

bool CloseDoneRecord(int32_t position) {
  HeldRecords held;
  MailBox record;
  if (!held.Read(position, record)) return false;
  if (record.kind == kRecordDone) {
    const uint8_t closed = kRecordClosed;
    held.Write(position + kCentralRecordKindOffset, &closed, 1);
  }
  return held.Close();
}

bool MarkReceivedInPostOffice(const std::string& box_path, const ListedEntry& listed, MailBox& record) {
  if (!SetListedEntryStatus(box_path, listed, EML_STATUS_RECEIVED)) {
    ADDDEBSTR("    Box entry changed meanwhile: not marked");
    return false;
  }
  const RecordStamp now = Now();
  const std::optional<RecipientMark> mark = MarkRecipientOfRecord(record, EML_DELIVERY_RECEIVED, now, kRecordDone);
  if (!mark) ADDDEBSTR("    MAIL.BOX not updated");
  // The receipt tells the receive time when the user is a recipient of the record.
  if (mark ? mark->index >= 0 : UserIndex(record) >= 0) record.stamp = now;
  AppendReceipt(record, record.stamp);
  return true;
}

bool MarkDeletedInPostOffice(const std::string& box_path, const ListedEntry& listed, MailBox& record) {
  if (!SetListedEntryStatus(box_path, listed, EML_STATUS_DELETED)) {
    ADDDEBSTR("    Box entry changed meanwhile: not marked");
    return false;
  }
  if (!MarkRecipientOfRecord(record, EML_DELIVERY_DELETED, Now(), kRecordClosed)) ADDDEBSTR("    MAIL.BOX not updated");
  AppendReceipt(record, record.stamp);  // the receipt's stamp starts from the send time
  return true;
}

}  // namespace envelopes
