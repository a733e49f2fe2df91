#include "ulmex/envelopes/receive_recovery.h"

#include <algorithm>
#include <optional>

#include "common/envelope_records.h"
#include "platform/dos_files.h"
#include "ulmex/core/file_streams.h"
#include "ulmex/core/mail_settings.h"
#include "ulmex/core/path_names.h"
#include "ulmex/core/session_table.h"
#include "formats/box_entry_codec.h"
#include "ulmex/envelopes/envelope_conversion.h"
#include "ulmex/envelopes/envelope_names.h"
#include "ulmex/envelopes/envelope_receiving.h"
#include "ulmex/envelopes/mail_files.h"
#include "ulmex/envelopes/mailbox_streams.h"
#include "ulmex/envelopes/receive_delivery.h"
#include "ulmex/envelopes/receive_journal.h"
#include "ulmex/ulmex.h"

namespace envelopes {
namespace {

constexpr uint16_t kBoxReadBufferSize = 512;
constexpr uint16_t kRecordReadBufferSize = 1024;
constexpr uint16_t kMarkBufferSize = 32;

const ulmex::MailSettings& Settings() { return ulmex::TheMailSettings(); }

std::optional<UserBox> ReadEntryAt(const std::string& box, int32_t position) {
  ulmex::TFIstream in(box.c_str(), kBoxReadBufferSize, SH_DENYNONE);
  if (in.state() != ulmex::kStreamGood || position < 0) return std::nullopt;
  in.Seek(position, SEEK_SET);
  UserBox entry;
  ReadBoxEntry(in, entry);
  if (in.state() != ulmex::kStreamGood) return std::nullopt;
  return entry;
}

void MarkLocalEntryDeleted(int32_t position) {
  ulmex::TFOstream out(LocalMailFile("LOCAL.BOX").c_str(), ulmex::TFOstream::kUpdate, kMarkBufferSize, SH_DENYWR);
  if (out.state() != ulmex::kStreamGood) return;
  out.Seek(position + kBoxEntryMarkerOffset, SEEK_SET);
  out.WriteByte(kEntryDeleted);
}

void RemoveLocalStoredFiles(const std::vector<std::string>& stored_files) {
  const std::string file_dir = Settings().local_file_dir.value_or(std::string());
  for (const std::string& stored : stored_files)
    if (const std::optional<PlainName> name = PlainName::Check(stored, "stored file"))
      platform::remove(JoinName(file_dir, *name).c_str());
}

// A local copy whose saving was cut off before its position was noted: the live entry of
// that kind and stamp written after the length LOCAL.BOX had.
void DropEntrySavedAfter(const JournalNote::Saving& saving) {
  std::vector<int32_t> made;
  {
    ulmex::TFIstream in(LocalMailFile("LOCAL.BOX").c_str(), kBoxReadBufferSize, SH_DENYNONE);
    if (in.state() != ulmex::kStreamGood) return;
    in.Seek(saving.box_length, SEEK_SET);
    for (int32_t position = saving.box_length;; position += static_cast<int32_t>(kBoxEntrySize)) {
      UserBox entry;
      ReadBoxEntry(in, entry);
      if (in.state() != ulmex::kStreamGood) break;
      if (entry.marker == kEntryLive && entry.kind == saving.kind && entry.stamp == saving.stamp)
        made.push_back(position);
    }
  }
  for (int32_t position : made) MarkLocalEntryDeleted(position);
}

// Whether the post office records the envelope as received by this user: nothing when the
// user's box cannot be read.
std::optional<bool> RecordedAsReceived(const JournalNote& note) {
  if (note.marked) return true;
  if (note.origin != EML_BOX_USER || !note.box_entry) return false;
  const std::optional<UserBox> entry = ReadEntryAt(UserBoxPath(), *note.box_entry);
  if (!entry) return std::nullopt;
  return entry->status == EML_STATUS_RECEIVED;
}

// Delivers the local copy at this LOCAL.BOX position to the session's client; false when
// it is still to be done.
bool DeliverLocalCopy(uint16_t session, int32_t entry_position) {
  const std::optional<UserBox> entry = ReadEntryAt(LocalMailFile("LOCAL.BOX"), entry_position);
  if (!entry) return false;
  if (entry->marker != kEntryLive) return true;  // taken from the local box meanwhile
  MailBox record;
  {
    ulmex::TFIstream in(LocalMailFile("LMAIL.BOX").c_str(), kRecordReadBufferSize, SH_DENYNONE);
    if (in.state() != ulmex::kStreamGood) return false;
    in.Seek(entry->position, SEEK_SET);
    if (ReadCentralRecord(in, record) != RecordRead::kSound) return false;
  }
  record.position = entry->position;
  OwnedEnvelope envelope(EnvelopeFromRecords(*entry, record, entry->kind, entry_position, SessionUserType(session)));
  return envelope != nullptr && FinishReceiveEnvelope(session, std::move(envelope)) == 0;
}

bool FinishOrUndo(uint16_t session, const JournalNote& note, std::vector<int32_t>& finished) {
  if (note.origin == 0) return true;  // made, but nothing was done yet
  ADDDEBFSTR("    Receive of box %u cut off: finished now", static_cast<unsigned>(note.origin));
  if (note.taken) {
    if (note.saved) {
      DropReceivedLocalCopy(*note.saved, note.local_files);
      finished.push_back(*note.saved);
    }
    return true;
  }
  DeliveredFiles(note.delivered).Delete();
  // A rename cut off before it was noted as done (only the last one noted can be): the name
  // holds the file when its source in the scratch directory is gone.
  if (!note.delivering.empty()) {
    const auto& [name, source] = note.delivering.back();
    if (std::find(note.delivered.begin(), note.delivered.end(), name) == note.delivered.end() &&
        platform::access(source.c_str(), 0) != 0)
      platform::remove(name.c_str());
  }
  if (note.origin != EML_BOX_USER && note.origin != EML_BOX_BROADCAST) return true;
  if (note.saved) {
    const std::optional<bool> recorded = RecordedAsReceived(note);
    if (!recorded) return false;
    if (*recorded) {
      const bool delivered = DeliverLocalCopy(session, *note.saved);
      if (delivered) finished.push_back(*note.saved);
      return delivered;
    }
    DropReceivedLocalCopy(*note.saved, note.local_files);
    return true;
  }
  if (note.saving) DropEntrySavedAfter(*note.saving);
  RemoveLocalStoredFiles(note.local_files);
  return true;
}

}  // namespace

void DropReceivedLocalCopy(int32_t entry_position, const std::vector<std::string>& stored_files) {
  if (entry_position >= 0 && Settings().local_mail_dir) MarkLocalEntryDeleted(entry_position);
  RemoveLocalStoredFiles(stored_files);
}

std::vector<int32_t> FinishCutOffReceives(uint16_t session) {
  std::vector<int32_t> finished;
  ForEachAbandonedNote([&](const JournalNote& note) { return FinishOrUndo(session, note, finished); });
  return finished;
}

}  // namespace envelopes
