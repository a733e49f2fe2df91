// Box updates shared by sending, receiving and deleting. Share modes follow the post
// office's rules: appends to user boxes deny everything to others, rewrites in place and
// appends to MAIL.BOX deny writing, readers deny nothing. The local box files belong to
// this workstation.
#include "ulmex/envelopes/shared_box_updates.h"

#include <cstring>

#include "common/cyrillic.h"
#include "common/envelope_records.h"
#include "platform/dos_files.h"
#include "ulmex/core/file_streams.h"
#include "ulmex/core/mail_config.h"
#include "ulmex/core/mail_settings.h"
#include "ulmex/core/open_retry.h"
#include "ulmex/core/path_names.h"
#include "ulmex/core/session_table.h"
#include "ulmex/core/time_stamp.h"
#include "ulmex/envelopes/envelope_conversion.h"
#include "ulmex/envelopes/envelope_names.h"
#include "ulmex/envelopes/mailbox_streams.h"
#include "ulmex/ulmex.h"

namespace envelopes {
namespace {

constexpr uint16_t kRecordBufferSize = 2048;
constexpr uint16_t kEntryBufferSize = 128;
constexpr uint16_t kMarkBufferSize = 32;
constexpr uint16_t kRewriteBufferSize = 1024;
constexpr uint16_t kReceiptReadBufferSize = 512;
// Offset of the subject length byte in a central record.
constexpr int32_t kSubjectLengthOffset = 35;
// A reference longer than this carries the receipt stamp in its characters 13 to 18.
constexpr uint8_t kPlainReferenceLength = 12;

std::string LocalFile(const char* name) {
  const ulmex::MailSettings& settings = ulmex::TheMailSettings();
  return settings.local_mail_dir ? ulmex::JoinPath(*settings.local_mail_dir, name) : std::string();
}

std::string PostOfficeFile(const std::string& name) {
  const ulmex::MailSettings& settings = ulmex::TheMailSettings();
  return settings.post_office_dir ? ulmex::JoinPath(*settings.post_office_dir, name) : std::string();
}

bool Exists(const std::string& path) { return !path.empty() && platform::access(path.c_str(), 0) == 0; }

// LOCAL.BOX is only ever updated in place; the first save of a workstation creates it.
void CreateLocalBoxIfMissing(const std::string& path) {
  if (Exists(path)) return;
  ulmex::DosFilePtr created(platform::fopen(path.c_str(), "ab"));
}

}  // namespace

bool SaveEnvelope(uint16_t session, EMENVELOPE& envelope, uint16_t boxKind, bool keepStamp) {
  ADDDEBSTR("==> SaveEnvelope( )");
  envelope.boxKind = boxKind;
  if (!keepStamp) {
    ulmex::TimeStamp now{};
    ulmex::StampNow(now);
    std::memcpy(envelope.stamp, &now, sizeof envelope.stamp);
  }
  // A received envelope in the local box names its sender as its only recipient.
  if ((boxKind == EML_BOX_LOCAL_RECEIVED || boxKind == EML_BOX_LOCAL_BROADCAST) &&
      envelope.status == EML_STATUS_RECEIVED && SessionUserType(session) != 4) {
    envelope_records::FreeAddressItemArray(envelope.recipients);
    envelope.recipients = envelope_records::NewAddressItemArray();
    envelope_records::AppendAddressItem(envelope.recipients, envelope_records::CopyAddressItem(&envelope.sender));
  }
  MailBox record = EnvelopeToMailBox(envelope);
  UserBox entry = EnvelopeToUserBox(envelope, static_cast<uint8_t>(boxKind));

  const std::string records_path = LocalFile("LMAIL.BOX");
  const std::string box_path = LocalFile("LOCAL.BOX");
  if (records_path.empty()) return false;
  CreateLocalBoxIfMissing(box_path);
  ulmex::TFOstream records(records_path.c_str(), ulmex::TFOstream::kAppend, kRecordBufferSize, SH_DENYWR);
  if (records.state() != ulmex::kStreamGood) return false;
  ulmex::TFOstream box(box_path.c_str(), ulmex::TFOstream::kUpdate, kEntryBufferSize, SH_DENYWR);
  if (box.state() != ulmex::kStreamGood) return false;

  if (envelope.entryPosition == -1) {
    box.Seek(0, SEEK_END);
    envelope.entryPosition = box.Tell();
  } else {
    box.Seek(envelope.entryPosition, SEEK_SET);
  }
  record.position = records.Tell();
  entry.position = record.position;
  envelope.centralPosition = record.position;
  WriteCentralRecord(records, record);
  WriteBoxEntry(box, entry);
  const bool written = records.Flush() == ulmex::kStreamGood && box.Flush() == ulmex::kStreamGood;
  ADDDEBSTR(written ? "    Res => SaveEnvelope => Ok" : "    Res => SaveEnvelope => Error");
  return written;
}

int DropLocalCopy(const EMENVELOPE* envelope) {
  if (envelope == nullptr || envelope->entryPosition == -1) return 0;
  const std::string box_path = LocalFile("LOCAL.BOX");
  {
    ulmex::TFOstream box(box_path.c_str(), ulmex::TFOstream::kUpdate, kMarkBufferSize, ulmex::kPlainOpen);
    if (box.state() == ulmex::kStreamGood) {
      box.Seek(envelope->entryPosition + kBoxEntryMarkerOffset, SEEK_SET);
      box.WriteByte(kEntryDeleted);
    }
  }
  const ulmex::MailSettings& settings = ulmex::TheMailSettings();
  if (envelope->files != nullptr && settings.local_file_dir) {
    for (int i = 0; i < envelope->files->count; ++i) {
      const EMFILEITEM* item = envelope->files->items[i];
      if (item == nullptr || item->storedFile == nullptr) continue;
      if (!CheckPlainName(item->storedFile, "stored file")) continue;
      platform::remove(ulmex::JoinPath(*settings.local_file_dir, item->storedFile).c_str());
    }
  }
  return 1;
}

std::optional<std::string> FindBoxPath(const std::string& name, const std::string& host) {
  if (!CheckPlainName(name, "box") || !CheckPlainName(host, "node")) return std::nullopt;
  const ulmex::MailSettings& settings = ulmex::TheMailSettings();
  const ulmex::Is99Config& config = ulmex::ThePostOfficeConfig();
  const std::string_view host3 = std::string_view(host).substr(0, kHostLength);
  std::string owner;
  if (host == settings.host) {
    owner = name;
  } else {
    for (const std::string& node : config.connected) {
      if (node == host3) {
        owner = host;
        break;
      }
    }
    if (owner.empty()) {
      for (const ulmex::RemoteNode& remote : config.remote) {
        if (remote.node == host3 && remote.gateway < config.connected.size()) {
          owner = config.connected[remote.gateway];
          break;
        }
      }
    }
    if (owner.empty()) return std::nullopt;
  }
  std::string path = PostOfficeFile(owner + ".BOX");
  if (!Exists(path)) return std::nullopt;
  return path;
}

int MarkRecipient(MailBox& record, uint8_t state, const RecordStamp& stamp) {
  const ulmex::MailSettings& settings = ulmex::TheMailSettings();
  for (size_t k = 0; k < record.recipients.size(); ++k) {
    AdressItem& recipient = record.recipients[k];
    const std::string name = TrimmedField(recipient.name, kSenderNameLength);
    const std::string host = TrimmedField(recipient.host, kHostLength);
    if (StrCmpWin(name.c_str(), settings.user_name.c_str()) != 0 ||
        StrCmpWin(host.c_str(), settings.host.c_str()) != 0)
      continue;
    recipient.stamp = stamp;
    recipient.state = state;
    const std::string path = PostOfficeFile("MAIL.BOX");
    ulmex::TFOstream out(path.c_str(), ulmex::TFOstream::kUpdate, kRewriteBufferSize, SH_DENYWR);
    if (out.state() == ulmex::kStreamGood) {
      out.Seek(record.position + record.RecipientStampOffset(k), SEEK_SET);
      out.WriteBytes(stamp.data(), stamp.size());
      out.WriteByte(state);
    }
    return static_cast<int>(k);
  }
  return -1;
}

bool HasPendingRecipient(const MailBox& record) {
  char own_host[kHostLength + 1];
  SetPaddedField(own_host, kHostLength, ulmex::TheMailSettings().host);
  for (const AdressItem& recipient : record.recipients) {
    const bool on_this_node = std::memcmp(recipient.host, own_host, kHostLength) == 0;
    if (on_this_node) {
      if (recipient.state != EML_DELIVERY_DELETED && recipient.state != EML_DELIVERY_RECEIVED) return true;
    } else if (recipient.state == EML_DELIVERY_NODE) {
      return true;
    }
  }
  return false;
}

void AppendReceipt(const MailBox& record, const RecordStamp& stamp) {
  const std::string sender_host = TrimmedField(record.senderHost, kHostLength);
  if (sender_host != ulmex::TheMailSettings().host) return;
  const std::optional<std::string> path = FindBoxPath(TrimmedField(record.senderName, kSenderNameLength), sender_host);
  if (!path) return;
  UserBox receipt;
  receipt.kind = kEntrySentItem;
  receipt.marker = kEntryLive;
  receipt.stamp = stamp;
  receipt.position = record.position;
  receipt.status = EML_STATUS_SENT_ITEM;
  ReadReceiptStamp(record.position, receipt.stamp);
  ulmex::TFOstream out(path->c_str(), ulmex::TFOstream::kAppend, kEntryBufferSize, SH_DENYRW);
  if (out.state() == ulmex::kStreamGood) WriteBoxEntry(out, receipt);
}

bool ReadReceiptStamp(int32_t centralPosition, RecordStamp& destination) {
  const std::string path = PostOfficeFile("MAIL.BOX");
  if (path.empty()) return false;
  ulmex::TFIstream in(path.c_str(), kReceiptReadBufferSize, SH_DENYNONE);
  if (in.state() != ulmex::kStreamGood) return false;
  in.Seek(centralPosition + kSubjectLengthOffset, SEEK_SET);
  uint8_t subject_length = 0;
  in.ReadByte(subject_length);
  // Seeks are absolute: the stream's relative origin is the file's position, which the
  // buffer has already run ahead of.
  const int32_t reference_at = centralPosition + kSubjectLengthOffset + 1 + subject_length;
  in.Seek(reference_at, SEEK_SET);
  uint8_t reference_length = 0;
  in.ReadByte(reference_length);
  if (in.state() != ulmex::kStreamGood || reference_length <= kPlainReferenceLength) return false;
  in.Seek(reference_at + 1 + kPlainReferenceLength, SEEK_SET);
  RecordStamp stamp{};
  in.ReadBytes(stamp.data(), stamp.size());
  if (in.state() != ulmex::kStreamGood) return false;
  destination = stamp;
  return true;
}

}  // namespace envelopes
