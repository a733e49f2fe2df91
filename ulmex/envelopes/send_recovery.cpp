#include "ulmex/envelopes/send_recovery.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "formats/envelope_states.h"
#include "platform/clock.h"
#include "platform/dos_files.h"
#include "ulmex/core/file_streams.h"
#include "ulmex/core/mail_settings.h"
#include "ulmex/core/open_retry.h"
#include "ulmex/core/path_names.h"
#include "ulmex/envelopes/box_entry_updates.h"
#include "ulmex/envelopes/envelope_names.h"
#include "ulmex/envelopes/envelope_sending.h"
#include "ulmex/envelopes/local_copy_holds.h"
#include "ulmex/envelopes/mail_files.h"
#include "ulmex/envelopes/mailbox_streams.h"
#include "ulmex/envelopes/post_office_marks.h"
#include "ulmex/envelopes/shared_box_updates.h"
#include "ulmex/ulmex.h"

namespace envelopes {
namespace {

constexpr uint16_t kRecordReadBufferSize = 1024;
constexpr const char* kFinishingLockName = "SENDNOTE.LCK";
constexpr uint64_t kFinishingLockWaitMs = ulmex::kOpenAttempts * uint64_t{ulmex::kOpenRetryWaitMs};
constexpr unsigned kFinishingLockStepMs = 50;

// Orders the programs of the workstation that finish cut-off sends: a note held open is either
// a living send or one being finished, and only under this lock can a program that holds a
// copy's claim be sure that no other program is finishing a note of that copy (and would
// leave it, the claim being taken) while it looks for the notes it may finish itself.
class FinishingLock {
 public:
  explicit FinishingLock(const std::string& path) {
    const uint64_t started = platform::clock().monotonic_ms();
    for (;;) {
      handle_ = platform::sopen(path.c_str(), O_RDWR | O_CREAT | O_BINARY, SH_DENYRW);
      if (handle_ >= 0) return;
      // Only another program's open is worth waiting for.
      if (platform::dos_errno() != DOS_EACCES || platform::access(path.c_str(), 2) != 0) return;
      if (platform::clock().monotonic_ms() - started >= kFinishingLockWaitMs) return;
      platform::sleep_ms(kFinishingLockStepMs);
    }
  }
  ~FinishingLock() {
    if (handle_ >= 0) platform::close(handle_);
  }
  FinishingLock(const FinishingLock&) = delete;
  FinishingLock& operator=(const FinishingLock&) = delete;
  bool held() const { return handle_ >= 0; }

 private:
  int handle_ = -1;
};

// The local copy a send noted.
struct NotedCopy {
  int32_t entry = -1;
  int32_t central = -1;
  RecordStamp stamp{};
};

struct CutSend {
  std::vector<std::string> files;
  std::optional<int32_t> record;
  std::optional<platform::FileIdentity> central_file;  // which file MAIL.BOX was
  std::optional<NotedCopy> copy;
  bool delivered = false, sent_item = false, marked = false;
};

std::string Hex(const RecordStamp& stamp) {
  char text[16];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X%02X%02X", stamp[0], stamp[1], stamp[2], stamp[3], stamp[4],
                stamp[5]);
  return text;
}

std::optional<NotedCopy> ParseCopy(const std::string& value) {
  long entry = -1, central = -1;
  char hex[13] = {};
  if (std::sscanf(value.c_str(), "%ld %ld %12s", &entry, &central, hex) != 3 || entry < 0 || central < 0 ||
      entry > INT32_MAX || central > INT32_MAX || std::strlen(hex) != 12 ||
      std::strspn(hex, "0123456789ABCDEF") != 12)
    return std::nullopt;
  NotedCopy copy;
  copy.entry = static_cast<int32_t>(entry);
  copy.central = static_cast<int32_t>(central);
  for (size_t i = 0; i < copy.stamp.size(); ++i) {
    unsigned byte = 0;
    if (std::sscanf(hex + 2 * i, "%2X", &byte) != 1) return std::nullopt;
    copy.stamp[i] = static_cast<uint8_t>(byte);
  }
  return copy;
}

CutSend ParseSendNote(std::string_view text) {
  CutSend send;
  ForEachNoteLine(text, [&send](std::string_view key, std::string_view value) {
    if (key == "file" && !value.empty()) {
      send.files.emplace_back(value);
    } else if (key == "unmade") {
      send.files.erase(std::remove(send.files.begin(), send.files.end(), value), send.files.end());
    } else if (key == "record") {
      const std::string copy(value);
      char* end = nullptr;
      const long position = std::strtol(copy.c_str(), &end, 10);
      unsigned long long device = 0, inode = 0;
      if (!copy.empty() && end != nullptr && *end == '\0') {
        send.record = static_cast<int32_t>(position);
      } else if (end != nullptr && end != copy.c_str() && std::sscanf(end, " %llu:%llu", &device, &inode) == 2) {
        send.record = static_cast<int32_t>(position);
        send.central_file = platform::FileIdentity{device, inode};
      }
    } else if (key == "copy") {
      send.copy = ParseCopy(std::string(value));
    } else if (key == "delivered") {
      send.delivered = true;
    } else if (key == "sent-item") {
      send.sent_item = true;
    } else if (key == "marked") {
      send.marked = true;
    }
  });
  return send;
}

enum class NotedRecord {
  kUnreachable,  // MAIL.BOX cannot be read now
  kReplaced,     // MAIL.BOX is another file now (compacted): what stands at the position says nothing
  kAbsent,       // no record of the send stands at the position
  kThere,
};

// The record that stands at the noted position of the noted MAIL.BOX (its own position field
// says so).
NotedRecord LookUpRecord(const CutSend& send, MailBox& record) {
  const std::string path = PostOfficeFile("MAIL.BOX");
  if (send.central_file) {
    platform::DosFileIdentity now;
    if (platform::dos_file_identity(path.c_str(), &now) != 0 || !now.exists) return NotedRecord::kUnreachable;
    if (now.device != send.central_file->device || now.inode != send.central_file->inode) return NotedRecord::kReplaced;
  }
  ulmex::TFIstream in(path.c_str(), kRecordReadBufferSize, SH_DENYNONE);
  if (in.state() != ulmex::kStreamGood) return NotedRecord::kUnreachable;
  in.Seek(*send.record, SEEK_SET);
  if (ReadCentralRecord(in, record) != RecordRead::kSound || record.position != *send.record)
    return NotedRecord::kAbsent;
  return NotedRecord::kThere;
}

// Of the noted files, those the send's record names: all of them when MAIL.BOX was replaced
// since (a compaction has moved the record, and which file it names is not known any more),
// none when no record of the send stands there.
std::vector<std::string> FilesInUse(NotedRecord found, const MailBox& record, const std::vector<std::string>& files) {
  if (found == NotedRecord::kReplaced) return files;
  std::vector<std::string> in_use;
  if (found != NotedRecord::kThere) return in_use;
  for (const FileItem& item : record.files) {
    char name[16];
    std::snprintf(name, sizeof name, "m%.6s.fil", item.number);
    for (const std::string& file : files)
      if (file == name) in_use.push_back(file);
  }
  return in_use;
}

// Deletes the noted files that are not in use; true when none of them is left.
bool RemoveUnusedFiles(const std::vector<std::string>& files, const std::vector<std::string>& in_use) {
  const std::string file_dir = ulmex::TheMailSettings().post_office_file_dir.value_or(std::string());
  bool all_gone = true;
  for (const std::string& file : files) {
    if (std::find(in_use.begin(), in_use.end(), file) != in_use.end()) continue;
    const std::optional<PlainName> name = PlainName::Check(file, "stored file");
    if (!name) continue;
    const std::string path = JoinName(file_dir, *name);
    if (platform::access(path.c_str(), 0) != 0) {
      // Gone already; one that cannot be looked at now (the post office out of reach) keeps
      // the note for a later send.
      if (platform::dos_errno() != DOS_ENOFILE && platform::dos_errno() != DOS_ENOPATH) all_gone = false;
      continue;
    }
    ADDOEMDEBFSTR("    Stored file %s of a send cut off removed", file.c_str());
    // One that cannot be removed now (the post office read-only or out of reach) keeps the
    // note for a later send.
    if (platform::remove(path.c_str()) != 0 && platform::dos_errno() != DOS_ENOFILE) all_gone = false;
  }
  return all_gone;
}

// Gives every recipient that still waits for the letter the entry the send would have given
// it, unless its box (or its node's box) holds one for the record already; one whose entry
// cannot be written gets state 0, and the record is completed when nobody waits for it.
// record takes the states written. False when the registry or MAIL.BOX cannot be reached.
bool DeliverCutOffSend(MailBox& record) {
  const std::optional<MailUsers> users = ReadMailUsers();
  if (!users) return false;
  const UserBox incoming = LiveEntry(kEntryIncoming, record.stamp, record.position, EML_STATUS_DELIVERED);
  const std::string& own_host = ulmex::TheMailSettings().host;
  NodesSent nodes_sent;
  std::vector<size_t> undelivered;
  for (size_t k = 0; k < record.recipients.size(); ++k) {
    AdressItem& recipient = record.recipients[k];
    if (IsFinalDeliveryState(recipient.state)) continue;
    const std::string host = TrimmedField(recipient.host, kHostLength);
    const std::optional<std::string> box = FindBoxPath(TrimmedField(recipient.name, kSenderNameLength), host, *users);
    bool written = false;
    if (box && host == own_host) {
      written =
          AppendBoxEntryOnce(*box, incoming, false) != OnceAppend::kFailed && platform::commit_file(box->c_str()) == 0;
    } else if (box) {
      written = NodeHasEntry(DeliverToNode(nodes_sent, host, incoming, true));
    }
    if (!written) {
      undelivered.push_back(k);
      recipient.state = EML_DELIVERY_NONE;
    }
  }
  return SettleDelivery(record.position, undelivered) && platform::commit_file(PostOfficeFile("MAIL.BOX").c_str()) == 0;
}

// Files the sender's sent item unless the sender's box holds an entry of that kind for the
// record already: the sent item itself, or a receipt (a receipt of a delete bears the stamp
// of the sent item, so that it cannot be told from one; one is never added beside it). True
// when the box has it now, the sender has no box of this node, or the box refuses it.
bool FileCutOffSentItem(const MailBox& record) {
  if (TrimmedField(record.senderHost, kHostLength) != ulmex::TheMailSettings().host) return true;
  const std::optional<PlainName> sender = PlainName::Check(TrimmedField(record.senderName, kSenderNameLength), "box");
  if (!sender) return true;
  const std::string box = PostOfficeFile(sender->BoxFile());
  const std::string directory = ulmex::TheMailSettings().post_office_dir.value_or(std::string());
  const bool box_existed = platform::access(box.c_str(), 0) == 0;
  const UserBox sent_item = LiveEntry(kEntrySentItem, record.stamp, record.position, EML_STATUS_SENT_ITEM);
  const OnceAppend filed = AppendBoxEntryOnce(box, sent_item, true);
  if (filed == OnceAppend::kFailed || platform::commit_file(box.c_str()) != 0 ||
      (!box_existed && platform::commit_directory(directory.c_str()) != 0)) {
    // A box out of reach takes it later; one that refuses it (a link, a box nobody may
    // write) never will.
    if (platform::dos_errno() == DOS_ENODEV) {
      ADDDEBSTR("    The sent item of a send cut off is not filed yet");
      return false;
    }
    ADDDEBSTR("    The sender's box refuses the sent item of a send cut off");
  }
  return true;
}

// The local record as the send marks it: of kind "local sent", with the letter's stamp, every
// file sent and each recipient's delivery state as the record in MAIL.BOX has it now.
void MarkLocalRecordSent(MailBox& local, const MailBox& central) {
  const std::string& own_host = ulmex::TheMailSettings().host;
  local.kind = kRecordLocalSent;
  local.stamp = central.stamp;
  for (FileItem& file : local.files) file.mark = EML_FILE_SENT_MARK;
  for (size_t k = 0; k < local.recipients.size() && k < central.recipients.size(); ++k) {
    AdressItem& recipient = local.recipients[k];
    recipient.stamp = central.stamp;
    if (central.recipients[k].state == EML_DELIVERY_NONE) recipient.state = EML_DELIVERY_NONE;
    else if (TrimmedField(recipient.host, kHostLength) == own_host || recipient.host[0] == ' ')
      recipient.state = EML_DELIVERY_BOX;
    else recipient.state = EML_DELIVERY_NODE;
  }
}

enum class LocalMark { kMarked, kNotThere, kUnavailable };

// Marks the local copy sent as the send does (its LMAIL.BOX record and its LOCAL.BOX entry,
// status sent), under the same holds, while its entry is still the waiting copy.
LocalMark MarkCutOffCopySent(const NotedCopy& copy, const MailBox& central) {
  HeldLocalCopy held(copy.entry, copy.central);
  if (held.state() == HeldLocalCopy::State::kUnavailable) return LocalMark::kUnavailable;
  if (held.state() != HeldLocalCopy::State::kWaiting) return LocalMark::kNotThere;
  MailBox local;
  bool record_sound = false;
  {
    ulmex::TFIstream in(held.records_path().c_str(), kRecordReadBufferSize, SH_DENYNONE);
    if (in.state() == ulmex::kStreamGood) {
      in.Seek(copy.central, SEEK_SET);
      // A record the library did not write (a reference cut on reading) would not be written
      // back at its own length.
      record_sound = ReadCentralRecord(in, local) == RecordRead::kSound && local.position == copy.central &&
                     local.droppedReferenceBytes == 0;
    }
  }
  // A record that cannot be rewritten stays as it is: the entry's status alone keeps the copy
  // from being sent again.
  if (record_sound) {
    MarkLocalRecordSent(local, central);
    held.records().Seek(copy.central, SEEK_SET);
    WriteCentralRecord(held.records(), local);
    if (held.records().Flush() != ulmex::kStreamGood) return LocalMark::kUnavailable;
  }
  held.box().Seek(copy.entry, SEEK_SET);
  WriteBoxEntry(held.box(), LiveEntry(kEntryLocalOutgoing, central.stamp, copy.central, EML_STATUS_SENT));
  return held.box().Flush() == ulmex::kStreamGood ? LocalMark::kMarked : LocalMark::kUnavailable;
}

// Finishes the steps of a send whose record is in MAIL.BOX that its note does not record as
// done; true when all of them are done now.
bool FinishSteps(const AbandonedNote& note, const CutSend& send, MailBox& record, int32_t claimed_entry) {
  const NotedCopy& copy = *send.copy;
  // Claimed while it is finished, so that no program sends the copy again meanwhile.
  std::optional<SendingClaim> claim;
  if (copy.entry != claimed_entry && !claim.emplace(copy.entry).held()) return false;
  ADDDEBFSTR("    Finishing a send cut off: record at %ld", static_cast<long>(record.position));
  if (!send.delivered) {
    if (!DeliverCutOffSend(record)) return false;
    note.note("delivered", {});
  }
  bool done = true;
  if (!send.sent_item) {
    if (FileCutOffSentItem(record)) note.note("sent-item", {});
    else done = false;  // tried again by the next send; the copy is marked sent all the same
  }
  if (!send.marked) {
    if (MarkCutOffCopySent(copy, record) == LocalMark::kUnavailable) return false;
    note.note("marked", {});
  }
  return done;
}

// Finishes the send of an abandoned note (see the header), and deletes the noted files its
// record does not name; true when nothing is left to do.
bool FinishCutOffSend(const AbandonedNote& note, int32_t claimed_entry) {
  const CutSend send = ParseSendNote(note.text);
  if (!send.record && send.files.empty()) return true;
  MailBox record;
  const NotedRecord found = send.record ? LookUpRecord(send, record) : NotedRecord::kAbsent;
  if (found == NotedRecord::kUnreachable) return false;
  bool finished = true;
  // The letter's own record bears the noted stamp: one appended by another send after this
  // one's append was cut off and closed off is not finished as this letter.
  const bool letters = found == NotedRecord::kThere && send.copy && record.stamp == send.copy->stamp;
  if (letters && !(send.delivered && send.sent_item && send.marked))
    finished = FinishSteps(note, send, record, claimed_entry);
  return RemoveUnusedFiles(send.files, FilesInUse(found, record, send.files)) && finished;
}

}  // namespace

void SendNote::FileMade(const std::string& path) { note_.Note("file", ulmex::GetFileName(path, true)); }

void SendNote::FileNotMade(const std::string& path) { note_.Note("unmade", ulmex::GetFileName(path, true)); }

bool SendNote::LocalCopy(int32_t entry_position, int32_t central_position, const RecordStamp& stamp) {
  return note_.Note("copy", std::to_string(entry_position) + " " + std::to_string(central_position) + " " + Hex(stamp));
}

void SendNote::AppendingRecordAt(int32_t position, const platform::FileIdentity& file) {
  note_.Note("record", std::to_string(position) + " " + std::to_string(file.device) + ":" + std::to_string(file.inode));
}

bool FinishCutOffSends(int32_t claimed_entry) {
  const ulmex::MailSettings& settings = ulmex::TheMailSettings();
  if (!settings.post_office_file_dir || !settings.local_mail_dir) return true;
  const FinishingLock lock(ulmex::JoinPath(*settings.local_mail_dir, kFinishingLockName));
  if (!lock.held()) return false;
  ForEachAbandonedNote(kSendNotePattern,
                       [claimed_entry](const AbandonedNote& note) { return FinishCutOffSend(note, claimed_entry); });
  return true;
}

}  // namespace envelopes
