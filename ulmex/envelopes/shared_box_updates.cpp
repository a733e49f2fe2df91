// Box updates shared by sending, receiving and deleting. Writers of a box or of MAIL.BOX
// deny writing to others and readers deny nothing, so a reader never stops a writer. The
// local box files are shared the same way by the programs of one workstation.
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
#include "ulmex/core/user_registry.h"
#include "ulmex/envelopes/box_entry_updates.h"
#include "ulmex/envelopes/envelope_conversion.h"
#include "ulmex/envelopes/envelope_names.h"
#include "formats/envelope_states.h"
#include "ulmex/envelopes/mail_files.h"
#include "ulmex/envelopes/mailbox_streams.h"
#include "ulmex/envelopes/post_office_marks.h"
#include "ulmex/ulmex.h"

namespace envelopes {
namespace {

// Stream buffer sizes: a large one for appending whole central records, a small one for a single
// LOCAL.BOX entry and the smallest for rewriting one marker byte.
constexpr uint16_t kRecordBufferSize = 2048;
constexpr uint16_t kEntryBufferSize = 128;
constexpr uint16_t kMarkBufferSize = 32;
// The box every user reads: VSEM.BOX.
constexpr const char* kBroadcastName = "VSEM";
constexpr uint16_t kReceiptReadBufferSize = 512;
// Offset of the subject length byte in a central record.
constexpr int32_t kSubjectLengthOffset = 35;
// A reference longer than this carries the receipt stamp in its characters 13 to 18.
constexpr uint8_t kPlainReferenceLength = 12;

// An empty path counts as missing without asking the file system; access mode 0 tests existence
// only.
bool Exists(const std::string& path) { return !path.empty() && platform::access(path.c_str(), 0) == 0; }

// LOCAL.BOX is only ever updated in place; the first save of a workstation creates it,
// without truncating what another program may create at the same moment.
void CreateLocalBoxIfMissing(const std::string& path) {
  // The open below has no O_TRUNC, so a LOCAL.BOX that appears between this check and the open
  // keeps its contents; a failed create is ignored here and shows when SaveEnvelope opens the file
  // for update.
  if (Exists(path)) return;
  const int handle = platform::sopen(path.c_str(), O_RDWR | O_CREAT | O_BINARY, SH_DENYNONE);
  if (handle >= 0) platform::close(handle);
}

bool IsMailUser(const std::string& name, const MailUsers& users) {
  for (const std::string& user : users)
    if (StrCmpDos(user.c_str(), name.c_str()) == 0) return true;
  return false;
}

}  // namespace

// LMAIL.BOX is appended and flushed before LOCAL.BOX is touched, so a box entry never points at a
// central record that was not written; after a failed flush the entry stays as it was.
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
      envelope.status == EML_STATUS_RECEIVED && SessionUserType(session) != kSpecialClient) {
    // The old recipient array is freed before the new one replaces it, and the sender is copied
    // in, so the envelope owns every item; special clients keep their recipient list.
    envelope_records::FreeAddressItemArray(envelope.recipients);
    envelope.recipients = envelope_records::NewAddressItemArray();
    envelope_records::AppendAddressItem(envelope.recipients, envelope_records::CopyAddressItem(&envelope.sender));
  }
  MailBox record = EnvelopeToMailBox(envelope);
  UserBox entry = EnvelopeToUserBox(envelope, static_cast<uint8_t>(boxKind));

  const std::string records_path = LocalMailFile("LMAIL.BOX");
  const std::string box_path = LocalMailFile("LOCAL.BOX");
  if (records_path.empty()) return false;
  CreateLocalBoxIfMissing(box_path);
  ulmex::TFOstream records(records_path.c_str(), ulmex::TFOstream::kAppend, kRecordBufferSize, SH_DENYWR);
  if (records.state() != ulmex::kStreamGood) return false;
  ulmex::TFOstream box(box_path.c_str(), ulmex::TFOstream::kUpdate, kEntryBufferSize, SH_DENYWR);
  if (box.state() != ulmex::kStreamGood) return false;

  // The append position, read before the write, is where the record starts; the box entry stores
  // the same offset to find it again.
  record.position = records.Tell();
  entry.position = record.position;
  WriteCentralRecord(records, record);
  bool written = records.Flush() == ulmex::kStreamGood;
  // An entry position of -1 means the envelope has no LOCAL.BOX entry yet; a negative result of
  // AppendBoxEntry is taken as failure and leaves the position at -1.
  if (written && envelope.entryPosition == -1) {
    const int32_t at = AppendBoxEntry(box, entry);
    written = at >= 0;
    if (written) envelope.entryPosition = at;
  } else if (written) {
    // A saved entry is rewritten at its old offset, and it now points at the record just appended.
    box.Seek(envelope.entryPosition, SEEK_SET);
    WriteBoxEntry(box, entry);
    written = box.Flush() == ulmex::kStreamGood;
  }
  if (written) envelope.centralPosition = record.position;
  ADDDEBSTR(written ? "    Res => SaveEnvelope => Ok" : "    Res => SaveEnvelope => Error");
  return written;
}

bool DropLocalCopy(const EMENVELOPE* envelope) {
  if (envelope == nullptr || envelope->entryPosition == -1) return false;
  const std::string box_path = LocalMailFile("LOCAL.BOX");
  {
    ulmex::TFOstream box(box_path.c_str(), ulmex::TFOstream::kUpdate, kMarkBufferSize, SH_DENYWR);
    if (box.state() == ulmex::kStreamGood) {
      // Only the marker byte is overwritten; the entry keeps its size and place, so the positions
      // of later entries do not move.
      box.Seek(envelope->entryPosition + kBoxEntryMarkerOffset, SEEK_SET);
      box.WriteByte(kEntryDeleted);
    }
  }
  DeleteLocalStoredFiles(envelope);
  return true;
}

// Does nothing without a local file directory; null items and items without a stored name are
// skipped, and only names PlainName::Check accepts are joined to the directory and removed.
void DeleteLocalStoredFiles(const EMENVELOPE* envelope) {
  const ulmex::MailSettings& settings = ulmex::TheMailSettings();
  if (envelope != nullptr && envelope->files != nullptr && settings.local_file_dir) {
    for (int i = 0; i < envelope->files->count; ++i) {
      const EMFILEITEM* item = envelope->files->items[i];
      if (item == nullptr || item->storedFile == nullptr) continue;
      if (const std::optional<PlainName> name = PlainName::Check(item->storedFile, "stored file"))
        platform::remove(JoinName(*settings.local_file_dir, *name).c_str());
    }
  }
}

// Folds an unreadable registry into an empty list, so every name then fails the user test;
// ReadMailUsers keeps the two cases apart for callers that must tell them.
MailUsers LoadMailUsers() { return ReadMailUsers().value_or(MailUsers{}); }

std::optional<MailUsers> ReadMailUsers() {
  const std::optional<std::string>& cnf_dir = ulmex::TheMailSettings().cnf_dir;
  if (!cnf_dir) return std::nullopt;
  return ulmex::ReadRegisteredUserNames(ulmex::JoinPath(*cnf_dir, "freg.dbf").c_str());
}

std::optional<std::string> FindBoxPath(const std::string& name, const std::string& host) {
  return FindBoxPath(name, host, LoadMailUsers());
}

std::optional<std::string> FindBoxPath(const std::string& name, const std::string& host, const MailUsers& users) {
  const std::optional<PlainName> plain_name = PlainName::Check(name, "box");
  const std::optional<PlainName> plain_host = plain_name ? PlainName::Check(host, "node") : std::nullopt;
  if (!plain_host) return std::nullopt;
  const ulmex::MailSettings& settings = ulmex::TheMailSettings();
  const ulmex::Is99Config& config = ulmex::ThePostOfficeConfig();
  // Node lists are matched on the first kHostLength characters of the host, while this node is
  // recognised by the whole host string.
  const std::string_view host3 = std::string_view(host).substr(0, kHostLength);
  std::optional<PlainName> owner;
  if (host == settings.host) {
    // Only a user's box, or the broadcast box: MAIL.BOX and the node boxes are no one's.
    if (name != kBroadcastName && !IsMailUser(name, users)) return std::nullopt;
    owner = plain_name;
  } else {
    for (const std::string& node : config.connected) {
      if (node == host3) {
        owner = plain_host;
        break;
      }
    }
    if (!owner) {
      for (const ulmex::RemoteNode& remote : config.remote) {
        // A remote node is reached through the connected node its gateway index names, and an
        // index past the connected list is skipped; a remote entry with gateway 1 gives the node
        // box of the second connected node.
        if (remote.node == host3 && remote.gateway < config.connected.size()) {
          owner = PlainName::Check(config.connected[remote.gateway], "node");
          break;
        }
      }
    }
    if (!owner) return std::nullopt;
  }
  // Even a found owner gives nothing when its box file does not exist.
  std::string path = PostOfficeFile(owner->BoxFile());
  if (!Exists(path)) return std::nullopt;
  return path;
}

int MarkRecipient(MailBox& record, uint8_t state, const RecordStamp& stamp) {
  const std::optional<RecipientMark> mark = MarkRecipientOfRecord(record, state, stamp, 0);
  return mark ? mark->index : -1;
}

bool HasPendingRecipient(const MailBox& record) {
  // Host fields are fixed width, so this node's name is padded to kHostLength before the byte-wise
  // compare; a recipient elsewhere counts only while its state is EML_DELIVERY_NODE.
  char own_host[kHostLength + 1];
  SetPaddedField(own_host, kHostLength, ulmex::TheMailSettings().host);
  for (const AdressItem& recipient : record.recipients) {
    const bool on_this_node = std::memcmp(recipient.host, own_host, kHostLength) == 0;
    if (on_this_node) {
      if (!IsFinalDeliveryState(recipient.state)) return true;
    } else if (recipient.state == EML_DELIVERY_NODE) {
      return true;
    }
  }
  return false;
}

std::optional<Receipt> ReceiptFor(const MailBox& record, const RecordStamp& stamp) {
  return LookUpReceipt(record, stamp).receipt;
}

ReceiptLookup LookUpReceipt(const MailBox& record, const RecordStamp& stamp) {
  // Three results: a sender on another node gives no receipt and a sure answer, an unreadable
  // registry gives no receipt and an unsure one, and otherwise the sender's box decides.
  const std::string sender_host = TrimmedField(record.senderHost, kHostLength);
  if (sender_host != ulmex::TheMailSettings().host) return {};
  const std::optional<MailUsers> users = ReadMailUsers();
  if (!users) {
    ADDDEBSTR("    freg.dbf cannot be read: the receipt waits");
    return {std::nullopt, false};
  }
  const std::string sender = TrimmedField(record.senderName, kSenderNameLength);
  std::optional<std::string> path = FindBoxPath(sender, sender_host, *users);
  if (!path) {
    // A user's box that is missing (or refused, a link) is no box; one on a file server out
    // of reach is no answer.
    const std::optional<PlainName> owner = PlainName::From(sender);
    // The answer is unsure only for a registered user whose box file the access test reports as
    // unreachable (DOS_ENODEV); a name that is no user, or a box that is plainly missing, gives a
    // sure no.
    const bool unknown = owner && IsMailUser(sender, *users) &&
                         platform::access(PostOfficeFile(owner->BoxFile()).c_str(), 0) != 0 &&
                         platform::dos_errno() == DOS_ENODEV;
    return {std::nullopt, !unknown};
  }
  ReceiptLookup lookup{Receipt{std::move(*path), LiveEntry(kEntrySentItem, stamp, record.position, EML_STATUS_SENT_ITEM)},
                       true};
  // The caller's stamp stays when MAIL.BOX carries none, because ReadReceiptStamp leaves its
  // destination alone on false.
  ReadReceiptStamp(record.position, lookup.receipt->entry.stamp);
  return lookup;
}

bool AppendReceipt(const MailBox& record, const RecordStamp& stamp) {
  const std::optional<Receipt> receipt = ReceiptFor(record, stamp);
  return !receipt || AppendBoxEntry(receipt->box, receipt->entry, false) >= 0;
}

bool ReadReceiptStamp(int32_t centralPosition, RecordStamp& destination) {
  const std::string path = PostOfficeFile("MAIL.BOX");
  if (path.empty()) return false;
  // Opened denying nothing, so reading a stamp never keeps a writer of MAIL.BOX out.
  ulmex::TFIstream in(path.c_str(), kReceiptReadBufferSize, SH_DENYNONE);
  if (in.state() != ulmex::kStreamGood) return false;
  in.Seek(centralPosition + kSubjectLengthOffset, SEEK_SET);
  uint8_t subject_length = 0;
  in.ReadByte(subject_length);
  // Seeks are absolute: the stream's relative origin is the file's position, which the
  // buffer has already run ahead of.
  const int32_t reference_at = centralPosition + kSubjectLengthOffset + 1 + subject_length;
  // For example a record at 1000 with a 20-byte subject has its subject length at 1035, the
  // reference length at 1056 and the stamp at 1069.
  in.Seek(reference_at, SEEK_SET);
  uint8_t reference_length = 0;
  in.ReadByte(reference_length);
  // A failed read of either length byte shows here, since the stream state is checked only after
  // both; references of 12 characters or fewer carry no stamp.
  if (in.state() != ulmex::kStreamGood || reference_length <= kPlainReferenceLength) return false;
  in.Seek(reference_at + 1 + kPlainReferenceLength, SEEK_SET);
  RecordStamp stamp{};
  in.ReadBytes(stamp.data(), stamp.size());
  if (in.state() != ulmex::kStreamGood) return false;
  destination = stamp;
  return true;
}

}  // namespace envelopes
