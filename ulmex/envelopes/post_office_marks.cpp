#include "ulmex/envelopes/post_office_marks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/cyrillic.h"
#include "platform/dos_files.h"
#include "ulmex/core/mail_settings.h"
#include "ulmex/core/open_retry.h"
#include "ulmex/core/path_names.h"
#include "ulmex/core/time_stamp.h"
#include "ulmex/envelopes/central_file_tail.h"
#include "formats/central_record_codec.h"
#include "formats/field_reader.h"
#include "ulmex/envelopes/mail_files.h"
#include "ulmex/envelopes/shared_box_updates.h"
#include "ulmex/envelopes/work_notes.h"
#include "ulmex/ulmex.h"

namespace envelopes {
namespace {

// Offset of the state byte behind the 6 stamp bytes of a recipient entry's rewritten part.
constexpr int32_t kRecipientStateOffset = 6;

// Field reader of the record codec over a platform stream.
class DosFileReader : public LittleEndianFields<DosFileReader> {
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

  // The sound record that stands at the position (its own position field says so) and ends
  // where the next record, or the file, begins: a record cut short and followed by another
  // one reads on into that one's bytes, and nothing is written into it.
  bool Read(int32_t position, MailBox& record) {
    if (!ok() || position < 0 || platform::fseek(file_.get(), position, SEEK_SET) != 0) return false;
    DosFileReader reader(file_.get());
    if (DecodeCentralRecord(reader, record) != RecordRead::kSound || record.position != position) return false;
    if (!RecordBoundaryAt(file_.get(), platform::ftell(file_.get()))) {
      ADDDEBFSTR("    The record at %ld runs into the next one: not written", static_cast<long>(position));
      record.Release();
      return false;
    }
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

// The user's own recipient entries: the user may be named more than once.
std::vector<size_t> UserIndices(const MailBox& record) {
  const ulmex::MailSettings& settings = ulmex::TheMailSettings();
  std::vector<size_t> indices;
  for (size_t k = 0; k < record.recipients.size(); ++k) {
    const AdressItem& recipient = record.recipients[k];
    const std::string name = TrimmedField(recipient.name, kSenderNameLength);
    const std::string host = TrimmedField(recipient.host, kHostLength);
    if (StrCmpWin(name.c_str(), settings.user_name.c_str()) == 0 &&
        StrCmpWin(host.c_str(), settings.host.c_str()) == 0)
      indices.push_back(k);
  }
  return indices;
}

bool Final(uint8_t state) { return state == EML_DELIVERY_RECEIVED || state == EML_DELIVERY_DELETED; }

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
  const std::vector<size_t> own = UserIndices(fresh);
  if (!own.empty()) mark.index = static_cast<int>(own.front());
  for (const size_t k : own) {
    AdressItem& recipient = fresh.recipients[k];
    if (Final(recipient.state)) continue;  // marked before: a mark made twice changes nothing
    recipient.stamp = stamp;
    recipient.state = state;
    uint8_t bytes[7];
    std::memcpy(bytes, stamp.data(), stamp.size());
    bytes[kRecipientStateOffset] = state;
    held.Write(fresh.position + fresh.RecipientStampOffset(k), bytes, sizeof bytes);
  }
  if (!held.Flush()) return std::nullopt;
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

namespace {

constexpr const char* kMarkNotePattern = "K??????.MRK";

std::string Hex(const RecordStamp& stamp) {
  char text[16];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X%02X%02X", stamp[0], stamp[1], stamp[2], stamp[3], stamp[4],
                stamp[5]);
  return text;
}

// What a mark is about: the status its box entry gets, and what follows from that.
struct MarkKind {
  uint8_t status;      // of the box entry
  uint8_t state;       // of the user's recipient entries
  uint8_t done_kind;   // of the record, once nobody waits for it
  bool receive_time;   // the receipt tells the time of the mark (else the send time)
};
constexpr MarkKind kReceived{EML_STATUS_RECEIVED, EML_DELIVERY_RECEIVED, kRecordDone, true};
constexpr MarkKind kDeleted{EML_STATUS_DELETED, EML_DELIVERY_DELETED, kRecordClosed, false};

std::optional<MarkKind> KindOfStatus(long status) {
  if (status == kReceived.status) return kReceived;
  if (status == kDeleted.status) return kDeleted;
  return std::nullopt;
}

// The receipt the mark gives the sender: stamped with the time of the mark when the user is
// a recipient of a received record, else with the record's own stamp.
ReceiptLookup ReceiptOfMark(const MarkKind& kind, const MailBox& record, const RecordStamp& stamp) {
  const bool named = !UserIndices(record).empty();
  return LookUpReceipt(record, kind.receive_time && named ? stamp : record.stamp);
}

// Whether the sender's box holds the receipt at the position.
bool ReceiptAt(const Receipt& receipt, int32_t position) {
  const std::optional<UserBox> there = ReadBoxEntryAt(receipt.box, position);
  return there && there->kind == receipt.entry.kind && there->position == receipt.entry.position &&
         there->stamp == receipt.entry.stamp;
}

using NoteLine = std::function<bool(std::string_view key, std::string_view value)>;

enum class StepsMade {
  kAll,
  kNotAll,        // MAIL.BOX or the sender's box could not be written
  kReceiptLater,  // MAIL.BOX is marked; whether the sender gets a receipt is not known now
};

// The steps after the box entry: MAIL.BOX (unless recorded already), then the receipt
// (unless appended already at `receipt_at`).
StepsMade MarkRecordAndReceipt(const MarkKind& kind, MailBox& record, const RecordStamp& stamp, bool recorded,
                          std::optional<int32_t> receipt_at, const NoteLine& note) {
  if (!recorded) {
    const bool completed_before = Completed(record.kind);
    if (!MarkRecipientOfRecord(record, kind.state, stamp, kind.done_kind)) {
      ADDDEBSTR("    MAIL.BOX not updated");
      return StepsMade::kNotAll;
    }
    // A completion cut off before its stored files went: they go now.
    if (completed_before && Completed(record.kind)) DeleteStoredFiles(record);
    note("recorded", {});
  }
  const ReceiptLookup lookup = ReceiptOfMark(kind, record, stamp);
  // No receipt because the registry or the sender's box could not be looked at (the post
  // office's server out of reach, freg.dbf held) is no answer: the note stays for the next
  // receive or delete. The user's own part is done.
  if (!lookup.known) {
    ADDDEBSTR("    Receipt not appended: the sender's box cannot be looked at now");
    return StepsMade::kReceiptLater;
  }
  const std::optional<Receipt>& receipt = lookup.receipt;
  if (receipt && !(receipt_at && ReceiptAt(*receipt, *receipt_at)) &&
      AppendBoxEntry(receipt->box, receipt->entry, false,
                     [&note](int32_t at) { return note("receipt", std::to_string(at)); }) < 0) {
    ADDDEBSTR("    Receipt not appended");
    return StepsMade::kNotAll;
  }
  note("receipted", {});
  return StepsMade::kAll;
}

MarkResult MarkInPostOffice(const MarkKind& kind, const ListedEntry& listed, MailBox& record) {
  WorkNote note(kMarkNotePattern);
  const RecordStamp now = Now();
  char line[64];
  std::snprintf(line, sizeof line, "%u %ld %ld %s", static_cast<unsigned>(kind.status),
                static_cast<long>(listed.entry_position), static_cast<long>(listed.central_position), Hex(now).c_str());
  if (!note.Begin() || !note.Note("mark", line)) {
    ADDDEBSTR("    No note of the mark could be made");
    return MarkResult::kRefused;
  }
  if (!SetListedEntryStatus(UserBoxPath(), listed, kind.status, [&note](int32_t) { return note.Note("status"); })) {
    ADDDEBSTR("    Box entry changed meanwhile: not marked");
    note.Finish();
    // Another program of the workstation took the letter meanwhile and may have completed it
    // while this one still held a stored file open to fetch it: that file could not go then.
    // This program's copies are closed now, so the files of a completed record go here.
    MailBox taken;
    bool completed = false;
    {
      HeldRecords held;
      completed = held.Read(listed.central_position, taken) && Completed(taken.kind);
    }
    if (completed) DeleteStoredFiles(taken);
    return MarkResult::kRefused;
  }
  const NoteLine add = [&note](std::string_view key, std::string_view value) { return note.Note(key, value); };
  const StepsMade made = MarkRecordAndReceipt(kind, record, now, false, std::nullopt, add);
  if (made != StepsMade::kAll) {
    note.Leave();  // for the next receive or delete
    return made == StepsMade::kReceiptLater ? MarkResult::kDone : MarkResult::kPending;
  }
  note.Finish();
  return MarkResult::kDone;
}

struct MarkNote {
  std::optional<MarkKind> kind;
  int32_t entry = -1, central = -1;
  RecordStamp stamp{};
  bool status = false, recorded = false, receipted = false;
  std::optional<int32_t> receipt_at;
};

std::optional<long> Number(std::string_view text) {
  const std::string copy(text);
  char* end = nullptr;
  const long value = std::strtol(copy.c_str(), &end, 10);
  if (copy.empty() || end == nullptr || *end != '\0') return std::nullopt;
  return value;
}

bool ParseMark(std::string_view value, MarkNote& note) {
  long status = 0, entry = 0, central = 0;
  char hex[13] = {};
  const std::string copy(value);
  if (std::sscanf(copy.c_str(), "%ld %ld %ld %12s", &status, &entry, &central, hex) != 4 ||
      std::strlen(hex) != 12)
    return false;
  for (size_t i = 0; i < note.stamp.size(); ++i) {
    const char pair[3] = {hex[2 * i], hex[2 * i + 1], '\0'};
    char* end = nullptr;
    note.stamp[i] = static_cast<uint8_t>(std::strtoul(pair, &end, 16));
    if (end != pair + 2) return false;
  }
  note.kind = KindOfStatus(status);
  note.entry = static_cast<int32_t>(entry);
  note.central = static_cast<int32_t>(central);
  return note.kind.has_value();
}

MarkNote ParseMarkNote(std::string_view text) {
  MarkNote note;
  ForEachNoteLine(text, [&note](std::string_view key, std::string_view value) {
    if (key == "mark") {
      if (!ParseMark(value, note)) note.kind.reset();
    } else if (key == "status") {
      note.status = true;
    } else if (key == "recorded") {
      note.recorded = true;
    } else if (key == "receipt") {
      if (const std::optional<long> at = Number(value)) note.receipt_at = static_cast<int32_t>(*at);
    } else if (key == "receipted") {
      note.receipted = true;
    }
  });
  return note;
}

// True when nothing is left to do for the note.
bool FinishMark(const AbandonedNote& abandoned) {
  const MarkNote note = ParseMarkNote(abandoned.text);
  if (!note.kind || !note.status || note.receipted) return true;  // nothing written, or all
  const std::optional<UserBox> entry = ReadBoxEntryAt(UserBoxPath(), note.entry);
  if (!entry) return false;  // the box is out of reach: later
  // The entry never got the status: the mark was cut off before it changed anything.
  if (entry->marker != kEntryLive || entry->kind != kEntryIncoming || entry->status != note.kind->status) return true;
  // The entry names its record: where the note saw it, or where a compaction of MAIL.BOX
  // has moved it since.
  if (entry->position != note.central) {
    ADDDEBFSTR("    Record of the entry at %ld moved from %ld to %ld", static_cast<long>(note.entry),
               static_cast<long>(note.central), static_cast<long>(entry->position));
  }
  ADDDEBFSTR("    Mark of the entry at %ld cut off: finished now", static_cast<long>(note.entry));
  MailBox record;
  {
    HeldRecords held;
    if (!held.Read(entry->position, record)) return false;
  }
  return MarkRecordAndReceipt(*note.kind, record, note.stamp, note.recorded, note.receipt_at, abandoned.note) ==
         StepsMade::kAll;
}

}  // namespace

MarkResult MarkReceivedInPostOffice(const ListedEntry& listed, MailBox& record) {
  return MarkInPostOffice(kReceived, listed, record);
}

MarkResult MarkDeletedInPostOffice(const ListedEntry& listed, MailBox& record) {
  return MarkInPostOffice(kDeleted, listed, record);
}

void FinishCutOffMarks() {
  if (!ulmex::TheMailSettings().post_office_dir) return;
  ForEachAbandonedNote(kMarkNotePattern, FinishMark);
}

}  // namespace envelopes
