// EMLSendEnvelope and the delivery steps behind it.
//
// Post-office files are shared: MAIL.BOX and node boxes are appended while held
// SH_DENYWR, so the position taken after the open is the record's own; user boxes are
// appended SH_DENYRW. Stamps and stored-file numbers are unique through the post office's
// date.rec and FILES.REC.
#include "ulmex/envelopes/envelope_sending.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/envelope_records.h"
#include "platform/codepage.h"
#include "platform/dos_files.h"
#include "platform/window.h"
#include "ulmex/core/copy_file.h"
#include "ulmex/core/file_streams.h"
#include "ulmex/core/mail_config.h"
#include "ulmex/core/mail_settings.h"
#include "ulmex/core/open_retry.h"
#include "ulmex/core/path_names.h"
#include "ulmex/core/session_table.h"
#include "ulmex/diag/message_box.h"
#include "ulmex/envelopes/envelope_conversion.h"
#include "ulmex/envelopes/envelope_counters.h"
#include "ulmex/envelopes/envelope_names.h"
#include "ulmex/envelopes/envelope_packing.h"
#include "ulmex/envelopes/mailbox_streams.h"
#include "ulmex/envelopes/shared_box_updates.h"
#include "ulmex/ulmex.h"

namespace envelopes {
namespace {

constexpr uint16_t kRecordBufferSize = 2048;
constexpr uint16_t kEntryBufferSize = 128;
constexpr uint16_t kLocalEntryBufferSize = 512;
constexpr int kNamingAttempts = 20;
constexpr size_t kPathBufferSize = 260;
constexpr size_t kMailNameMax = 31;
// Exclamation icon and one "Ok" button.
constexpr uint16_t kExclamationOk = 0x2030;
// The user type that keeps its own stamps, senders and sees recipient lists.
constexpr uint16_t kSpecialClient = 4;

void Log(const char* utf8) { ADDDEBSTR(platform::cp1251_literal(utf8)); }

void LogStamp(const char* format, const uint8_t* s) {
  ADDDEBFSTR(format, s[0], s[1], s[2], s[3], s[4], s[5]);
}

bool IsSendableStatus(uint8_t status) {
  return status == 16 || status == 17 || status == 18 || status == 20 || status == 21;
}

std::string PostOfficePath(const std::string& name) {
  return ulmex::JoinPath(ulmex::TheMailSettings().post_office_dir.value_or(std::string()), name);
}

std::string Text(const char* field, size_t width) { return TrimmedField(field, width); }

// Copies each file's local stored copy into the post office under a new number. On failure
// the copies made so far are deleted again and false comes back.
bool CopyFilesIntoPostOffice(MailBox& record) {
  const ulmex::MailSettings& settings = ulmex::TheMailSettings();
  const std::string local_dir = settings.local_mail_dir.value_or(std::string());
  const std::string office_dir = settings.post_office_dir.value_or(std::string());
  std::vector<std::string> copied;
  bool ok = true;
  for (FileItem& file : record.files) {
    char path[kPathBufferSize];
    char number[kFileNumberLength + 1];
    bool named = false;
    for (int attempt = 0; attempt < kNamingAttempts && !named; ++attempt)
      named = NewStoredFileName(path, sizeof path, 0, number) != nullptr;
    if (!named) {
      ok = false;
      break;
    }
    const std::string local_number(file.number, strnlen(file.number, kFileNumberLength));
    if (!CheckPlainName(local_number, "stored file") ||
        ulmex::CopyFile(path, ulmex::MailFilName(local_dir, local_number).c_str()) < 0) {
      platform::remove(path);  // the empty file made for this copy
      ok = false;
      break;
    }
    copied.emplace_back(number);
    std::memcpy(file.number, number, kFileNumberLength);
  }
  if (ok) return true;
  for (const std::string& number : copied) platform::remove(ulmex::MailFilName(office_dir, number).c_str());
  return false;
}

void DeleteStoredFiles(const MailBox& record) {
  const std::string office_dir = ulmex::TheMailSettings().post_office_dir.value_or(std::string());
  for (const FileItem& file : record.files)
    platform::remove(ulmex::MailFilName(office_dir, std::string(file.number, kFileNumberLength)).c_str());
}

// The local records are needed after the delivery; a workstation that cannot update them
// must not deliver, or the envelope would stay "waiting" and go out twice.
bool LocalBoxWritable(const EMENVELOPE& copy) {
  if (copy.centralPosition < 0 || copy.entryPosition < 0) return false;
  const ulmex::MailSettings& settings = ulmex::TheMailSettings();
  if (!settings.local_mail_dir) return false;
  for (const char* name : {"LMAIL.BOX", "LOCAL.BOX"}) {
    const std::string path = ulmex::JoinPath(*settings.local_mail_dir, name);
    ulmex::DosFilePtr file(platform::fopen(path.c_str(), "r+b"));
    if (!file) return false;
  }
  return true;
}

// Rewrites the saved local record as sent (kind 19) and its LOCAL.BOX entry (status 19).
bool MarkLocalCopySent(EMENVELOPE& copy, const RecipientBoxes& boxes) {
  MailBox record = EnvelopeToMailBox(copy);
  UserBox local = EnvelopeToUserBox(copy, kEntryIncoming);
  MarkDelivery(record, boxes);
  const ulmex::MailSettings& settings = ulmex::TheMailSettings();
  const std::string records_path = ulmex::JoinPath(*settings.local_mail_dir, "LMAIL.BOX");
  {
    ulmex::TFOstream out(records_path.c_str(), ulmex::TFOstream::kUpdate, kRecordBufferSize, ulmex::kPlainOpen);
    if (out.state() != ulmex::kStreamGood) return false;
    record.position = copy.centralPosition;
    record.kind = kRecordLocalSent;
    out.Seek(record.position, SEEK_SET);
    WriteCentralRecord(out, record);
    if (out.Flush() != ulmex::kStreamGood) return false;
  }
  local.position = record.position;
  local.status = EML_STATUS_SENT;
  local.kind = kEntryLocalOutgoing;
  copy.status = EML_STATUS_SENT;
  const std::string box_path = ulmex::JoinPath(*settings.local_mail_dir, "LOCAL.BOX");
  ulmex::TFOstream out(box_path.c_str(), ulmex::TFOstream::kUpdate, kLocalEntryBufferSize, ulmex::kPlainOpen);
  if (out.state() != ulmex::kStreamGood) return false;
  out.Seek(copy.entryPosition, SEEK_SET);
  WriteBoxEntry(out, local);
  return out.Flush() == ulmex::kStreamGood;
}

void AppendEntry(const std::string& path, const UserBox& entry, int share_mode) {
  ulmex::TFOstream out(path.c_str(), ulmex::TFOstream::kAppend, kEntryBufferSize, share_mode);
  if (out.state() == ulmex::kStreamGood) WriteBoxEntry(out, entry);
}

// The sender the envelope is filed under. Every client but the special one sends as the
// logged-on user; the special client may name another sender, and loses only the external
// part of its own name.
void SetSender(EMENVELOPE& copy, const char* me, uint16_t user_type) {
  char*& address = copy.sender.address;
  if (user_type != kSpecialClient || address == nullptr) {
    std::free(address);
    address = envelope_records::CopyText(me);
    return;
  }
  const char* backslash = std::strchr(address, '\\');
  const size_t own_length = backslash ? static_cast<size_t>(backslash - address) : std::strlen(address);
  if (own_length == std::strlen(me) && std::strncmp(address, me, own_length) == 0) {
    std::free(address);
    address = envelope_records::CopyText(me);
  }
}

void TagForChannel(EMENVELOPE& copy, uint16_t user_type) {
  if (copy.subject == nullptr) {
    char subject[32];
    std::snprintf(subject, sizeof subject, "@#%03u No Subject", static_cast<unsigned>(user_type));
    copy.subject = envelope_records::CopyText(subject);
  }
  std::memset(copy.reference, ' ', 6);
  std::memcpy(copy.reference + 6, copy.stamp, 6);
  copy.reference[12] = '\0';
  copy.referenceLength = 12;
}

}  // namespace

RecipientBoxes FindRecipientBoxes(const MailBox& record) {
  RecipientBoxes boxes;
  boxes.reserve(record.recipients.size());
  for (const AdressItem& recipient : record.recipients)
    boxes.push_back(FindBoxPath(Text(recipient.name, kSenderNameLength), Text(recipient.host, kHostLength)));
  return boxes;
}

void MarkDelivery(MailBox& record) { MarkDelivery(record, FindRecipientBoxes(record)); }

void MarkDelivery(MailBox& record, const RecipientBoxes& boxes) {
  for (FileItem& file : record.files) file.mark = EML_FILE_SENT_MARK;
  const std::string& own_host = ulmex::TheMailSettings().host;
  for (size_t k = 0; k < record.recipients.size(); ++k) {
    AdressItem& recipient = record.recipients[k];
    recipient.stamp = record.stamp;
    if (k >= boxes.size() || !boxes[k])
      recipient.state = EML_DELIVERY_NONE;
    else if (Text(recipient.host, kHostLength) == own_host || recipient.host[0] == ' ')
      recipient.state = EML_DELIVERY_BOX;
    else
      recipient.state = EML_DELIVERY_NODE;
  }
}

int DeliverToNode(NodesSent& nodesSent, const std::string& host, const UserBox& entry) {
  if (host == ulmex::TheMailSettings().host) return -1;
  const ulmex::Is99Config& config = ulmex::ThePostOfficeConfig();
  nodesSent.resize(config.connected.size(), false);
  size_t index = config.connected.size();
  for (size_t i = 0; i < config.connected.size(); ++i) {
    if (config.connected[i] == host) {
      index = i;
      break;
    }
  }
  if (index < config.connected.size()) {
    if (nodesSent[index]) return 2;
  } else {
    for (const ulmex::RemoteNode& remote : config.remote) {
      if (remote.node == host && remote.gateway < config.connected.size()) {
        index = remote.gateway;
        break;
      }
    }
    if (index >= config.connected.size()) return 0;
    if (nodesSent[index]) return 3;
  }
  nodesSent[index] = true;
  const std::string& node = config.connected[index];
  if (!CheckPlainName(node, "node")) return 0;
  const std::string path = PostOfficePath(node + ".BOX");
  if (platform::access(path.c_str(), 0) != 0) return 0;
  ulmex::TFOstream out(path.c_str(), ulmex::TFOstream::kAppend, kEntryBufferSize, SH_DENYWR);
  if (out.state() != ulmex::kStreamGood) return 0;
  WriteBoxEntry(out, entry);
  return 1;
}

uint16_t SendEnvelope(uint16_t session, EMENVELOPE& copy) {
  ADDDEBSTR(" Start SendEnvelope");
  LogStamp("   In Env Date %u %u %u %u %u %u", copy.stamp);
  const uint16_t user_type = SessionUserType(session);
  if (!ulmex::TheMailSettings().post_office_dir || !LocalBoxWritable(copy)) {
    Log("    Локальный почтовый ящик недоступен");
    return 1;
  }
  if (user_type != kSpecialClient || copy.stamp[0] == 0)
    NewEnvelopeStamp(reinterpret_cast<ulmex::TimeStamp*>(copy.stamp), 0);

  MailBox record = EnvelopeToMailBox(copy);
  UserBox incoming = EnvelopeToUserBox(copy, kEntryIncoming);
  UserBox sent_item = EnvelopeToUserBox(copy, kEntrySentItem);
  if (!CopyFilesIntoPostOffice(record)) {
    ShowMessage(kExclamationOk, platform::cp1251_literal("Конверт не послан"), "%s",
                platform::cp1251_literal("Ошибка копирования файлов при передаче конверта"));
    return 1;
  }
  const RecipientBoxes boxes = FindRecipientBoxes(record);
  MarkDelivery(record, boxes);

  {
    ulmex::TFOstream central(PostOfficePath("MAIL.BOX").c_str(), ulmex::TFOstream::kAppend, kRecordBufferSize,
                             SH_DENYWR);
    if (central.state() == ulmex::kStreamGood) {
      record.position = central.Tell();
      record.kind = kRecordWritten;
      WriteCentralRecord(central, record);
    }
    if (central.state() != ulmex::kStreamGood || central.Flush() != ulmex::kStreamGood) {
      // Nothing refers to the copied files: they go again, and the envelope waits locally.
      Log("    Ошибка записи в MAIL.BOX");
      DeleteStoredFiles(record);
      return 1;
    }
  }
  incoming.position = sent_item.position = record.position;
  incoming.status = EML_STATUS_DELIVERED;
  sent_item.status = EML_STATUS_SENT_ITEM;
  LogStamp("   Send Env Date %u %u %u %u %u %u", record.stamp.data());

  const std::string& own_host = ulmex::TheMailSettings().host;
  NodesSent nodes_sent;
  for (size_t k = 0; k < record.recipients.size(); ++k) {
    if (!boxes[k]) continue;
    const std::string host = Text(record.recipients[k].host, kHostLength);
    if (host == own_host)
      AppendEntry(*boxes[k], incoming, SH_DENYRW);
    else
      DeliverToNode(nodes_sent, host, incoming);
  }
  if (user_type != kSpecialClient) {
    const std::string sender = SplitAddress(copy.sender.address).name;
    if (CheckPlainName(sender, "box")) AppendEntry(PostOfficePath(sender + ".BOX"), sent_item, SH_DENYRW);
  }

  if (!MarkLocalCopySent(copy, boxes)) {
    // Delivered already: the post-office files stay, as the boxes refer to them.
    Log("    Ошибка записи в локальный почтовый ящик");
    return 1;
  }
  ADDDEBSTR(" End SendEnvelope");
  return SendNotice(session, copy);
}

uint16_t SendNotice(uint16_t session, EMENVELOPE& copy) {
  const platform::HWND window = SessionWindow(session);
  if (window == 0) {
    Log("    Отсутствует HWND окна обработчика");
    Log("    Res => Error");
    return 1;
  }
  const uint16_t user_type = SessionUserType(session);
  EMSENTNOTICE notice{};
  std::memset(notice.code, ' ', sizeof notice.code);
  if (user_type != 1 && copy.referenceLength == 12) std::memcpy(notice.code, copy.reference + 6, sizeof notice.code);
  notice.envelope = &copy;
  const platform::LRESULT answer =
      platform::SendMessage(window, EMLM_SENT, 0, reinterpret_cast<platform::LPARAM>(&notice));
  if (answer != 0 && user_type != 1) DropLocalCopy(&copy);
  return 0;
}

}  // namespace envelopes

using envelopes::kSpecialClient;

extern "C" uint16_t WINAPI EMLGetNewEnvId(uint8_t* buffer) {
  if (buffer == nullptr) return 1;
  envelopes::NewEnvelopeStamp(reinterpret_cast<ulmex::TimeStamp*>(buffer), 1);
  return 0;
}

extern "C" uint16_t WINAPI EMLSendEnvelope(uint16_t session, const EMENVELOPE* envelope) {
  using envelopes::Log;
  ADDDEBSTR("==> EMLSendEnvelope( )");
  if (envelope == nullptr) {
    Log("    Нулевая ссылка на конверт");
    ADDDEBSTR("    Res => EMLSendEnvelope => Error");
    return 1;
  }
  if (SessionWindow(session) == 0) {
    Log("    Отсутствует HWND окна обработчика");
    Log("    Недействительный handle почтовой сессии");
    ADDDEBSTR("    Res => EMLSendEnvelope => Error");
    return 1;
  }
  if (!envelopes::IsSendableStatus(envelope->status)) {
    Log("    Недопустимое значение статуса конверта");
    ADDDEBSTR("    Res => EMLSendEnvelope => Error");
    return 1;
  }
  envelopes::LogStamp("   first Env Date %u %u %u %u %u %u", envelope->stamp);

  // The working copy; the client's envelope is never changed. Released after the notice.
  EMENVELOPE* copy = envelope_records::CloneEnvelope(envelope);
  char me[envelopes::kMailNameMax + 1] = {};
  EMLWhoAmI(me, sizeof me);
  const uint16_t user_type = SessionUserType(session);
  envelopes::SetSender(*copy, me, user_type);

  if (copy->status == EML_STATUS_NEW) {
    envelopes::PackEnvelope(*copy);
    copy->boxKind = EML_BOX_LOCAL_OUTGOING;
    if (user_type != 1) envelopes::TagForChannel(*copy, user_type);
    copy->status = EML_STATUS_SAVED;
    envelopes::SaveEnvelope(session, *copy, EML_BOX_LOCAL_OUTGOING, user_type == kSpecialClient);
  }
  const uint16_t result = EMLGetConnectionType() == PO_TYPE_LAN ? envelopes::SendEnvelope(session, *copy) : 1;
  envelope_records::FreeEnvelope(copy);
  ADDDEBSTR(result == 0 ? "    Res => EMLSendEnvelope => Ok" : "    Res => EMLSendEnvelope => Error");
  return result;
}
