// EMLSendEnvelope and the delivery steps behind it.
//
// Post-office files are shared: MAIL.BOX and every box are appended while held SH_DENYWR,
// so the position taken after the open is the record's own and readers never stop a
// sending. Stamps and stored-file numbers are unique through the post office's date.rec
// and FILES.REC. One program of the workstation at a time sends a local copy (its claim
// file); the copy is checked, under a short hold against the other programs, before the
// delivery (a copy sent already is not sent again), and marked sent under another such hold
// after it.
#include "ulmex/envelopes/envelope_sending.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/cyrillic.h"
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
#include "ulmex/diag/debug_text.h"
#include "ulmex/diag/message_box.h"
#include "ulmex/envelopes/box_entry_updates.h"
#include "ulmex/envelopes/central_file_tail.h"
#include "ulmex/envelopes/envelope_conversion.h"
#include "ulmex/envelopes/envelope_counters.h"
#include "ulmex/envelopes/envelope_listing.h"
#include "ulmex/envelopes/envelope_names.h"
#include "ulmex/envelopes/envelope_packing.h"
#include "formats/envelope_states.h"
#include "ulmex/envelopes/local_copy_holds.h"
#include "ulmex/envelopes/mail_files.h"
#include "ulmex/envelopes/mailbox_streams.h"
#include "ulmex/envelopes/owned_envelope.h"
#include "ulmex/envelopes/post_office_marks.h"
#include "ulmex/envelopes/send_recovery.h"
#include "ulmex/envelopes/shared_box_updates.h"
#include "ulmex/ulmex.h"

namespace envelopes {
namespace {

constexpr int kNamingAttempts = 20;
constexpr size_t kPathBufferSize = 260;
constexpr size_t kMailNameMax = 31;

using ulmex::Log;

void LogStamp(const char* format, const uint8_t* s) {
  ADDDEBFSTR(format, s[0], s[1], s[2], s[3], s[4], s[5]);
}

std::string Text(const char* field, size_t width) { return TrimmedField(field, width); }

// The directory part of a DOS path ("F:\MAIL\MAILFIL" for "F:\MAIL\MAILFIL\m000001.fil").
std::string DirectoryOf(const std::string& path) {
  const size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? std::string() : path.substr(0, cut == 2 ? 3 : cut);
}

// Removes stored files of the post office; true when none of them is left (a file that
// cannot be removed, the post office turned read-only, stays for a later send to remove).
bool RemoveStoredFiles(const std::vector<std::string>& paths) {
  bool all_gone = true;
  for (const std::string& path : paths) {
    // Gone, or removed now; one that cannot be (the post office read-only or out of reach) stays.
    if (platform::remove(path.c_str()) != 0 && platform::dos_errno() != DOS_ENOFILE &&
        platform::dos_errno() != DOS_ENOPATH) {
      ADDOEMDEBFSTR("    Stored file %s cannot be removed now", path.c_str());
      all_gone = false;
    }
  }
  return all_gone;
}

enum class FilesPut {
  kPut,
  kPutLeavingSome,  // put, but files made and not used could not be deleted yet: the note keeps them
  kTakenBack,
  kLeftBehind,
};

// Copies each file's local stored copy into the post office under a new number, each
// noted as soon as it exists, and has the copies and their directory reach the disk before
// anything refers to them. On failure every file made so far, the empty ones reserved for
// a copy included, is removed again (kLeftBehind when some could not be: the note keeps
// them for the next send).
FilesPut CopyFilesIntoPostOffice(MailBox& record, SendNote& note) {
  const ulmex::MailSettings& settings = ulmex::TheMailSettings();
  const std::string local_dir = settings.local_mail_dir.value_or(std::string());
  // Every stored file this send made, used or not: a naming that made a file and then failed
  // (the post office out of reach for a moment) leaves one that nothing else will delete.
  std::vector<std::string> made, used;
  std::string stored_dir;
  bool ok = true;
  for (FileItem& file : record.files) {
    char path[kPathBufferSize];
    char number[kFileNumberLength + 1];
    bool named = false;
    for (int attempt = 0; attempt < kNamingAttempts && !named; ++attempt)
      named = NewStoredFileName(path, sizeof path, 0, number,
                                [&note, &made](const std::string& file, StoredFileEvent event) {
                                  if (event == StoredFileEvent::kMayBeMade) {
                                    note.FileMade(file);
                                    made.push_back(file);
                                  } else {
                                    note.FileNotMade(file);
                                    made.erase(std::remove(made.begin(), made.end(), file), made.end());
                                  }
                                }) != nullptr;
    if (!named) {
      ok = false;
      break;
    }
    const std::optional<PlainName> local_number =
        PlainName::Check(std::string_view(file.number, strnlen(file.number, kFileNumberLength)), "stored file");
    if (!local_number || ulmex::CopyFile(path, StoredFilePathIn(local_dir, *local_number).c_str(), true) < 0) {
      ok = false;
      break;
    }
    used.emplace_back(path);
    std::memcpy(file.number, number, kFileNumberLength);
    stored_dir = DirectoryOf(path);
  }
  if (ok && (stored_dir.empty() || platform::commit_directory(stored_dir.c_str()) == 0)) {
    std::vector<std::string> unused;
    for (const std::string& file_made : made)
      if (std::find(used.begin(), used.end(), file_made) == used.end()) unused.push_back(file_made);
    return RemoveStoredFiles(unused) ? FilesPut::kPut : FilesPut::kPutLeavingSome;
  }
  return RemoveStoredFiles(made) ? FilesPut::kTakenBack : FilesPut::kLeftBehind;
}

// True when every stored file of the record is gone.
bool DeleteStoredFiles(const MailBox& record) {
  const std::string office_dir = ulmex::TheMailSettings().post_office_dir.value_or(std::string());
  std::vector<std::string> paths;
  for (const FileItem& file : record.files)
    paths.push_back(ulmex::MailFilName(office_dir, std::string(file.number, kFileNumberLength)));
  return RemoveStoredFiles(paths);
}

// Rewrites the saved local record as sent (kind 19) and its LOCAL.BOX entry (status 19),
// through the held local files.
bool MarkLocalCopySent(EMENVELOPE& copy, const RecipientBoxes& boxes, HeldLocalCopy& held) {
  MailBox record = EnvelopeToMailBox(copy);
  UserBox local = EnvelopeToUserBox(copy, kEntryIncoming);
  MarkDelivery(record, boxes);
  record.position = copy.centralPosition;
  record.kind = kRecordLocalSent;
  held.records().Seek(record.position, SEEK_SET);
  WriteCentralRecord(held.records(), record);
  if (held.records().Flush() != ulmex::kStreamGood) return false;
  local.position = record.position;
  local.status = EML_STATUS_SENT;
  local.kind = kEntryLocalOutgoing;
  held.box().Seek(copy.entryPosition, SEEK_SET);
  WriteBoxEntry(held.box(), local);
  if (held.box().Flush() != ulmex::kStreamGood) return false;
  copy.status = EML_STATUS_SENT;
  return true;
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

// A new letter: its files packed and stored, tagged for the session's channel, and saved in
// the local box as waiting. False when it could not be saved; nothing refers to the packed
// copies then, and they are deleted.
bool SaveNewLetter(uint16_t session, EMENVELOPE& copy, uint16_t user_type) {
  PackEnvelope(copy);
  copy.boxKind = EML_BOX_LOCAL_OUTGOING;
  if (user_type != kPlainClient) TagForChannel(copy, user_type);
  copy.status = EML_STATUS_SAVED;
  if (SaveEnvelope(session, copy, EML_BOX_LOCAL_OUTGOING, user_type == kSpecialClient)) return true;
  DeleteLocalStoredFiles(&copy);
  return false;
}

}  // namespace

RecipientBoxes FindRecipientBoxes(const MailBox& record) {
  const MailUsers users = LoadMailUsers();
  RecipientBoxes boxes;
  boxes.reserve(record.recipients.size());
  for (const AdressItem& recipient : record.recipients)
    boxes.push_back(FindBoxPath(Text(recipient.name, kSenderNameLength), Text(recipient.host, kHostLength), users));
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

NodeDelivery DeliverToNode(NodesSent& nodesSent, const std::string& host, const UserBox& entry, bool once) {
  if (host == ulmex::TheMailSettings().host) return NodeDelivery::kOwnNode;
  const ulmex::Is99Config& config = ulmex::ThePostOfficeConfig();
  nodesSent.resize(config.connected.size(), kNodeUntouched);
  size_t index = config.connected.size();
  for (size_t i = 0; i < config.connected.size(); ++i) {
    if (config.connected[i] == host) {
      index = i;
      break;
    }
  }
  if (index < config.connected.size()) {
    if (nodesSent[index] != kNodeUntouched)
      return nodesSent[index] == kNodeAppended ? NodeDelivery::kConnectedHasOne : NodeDelivery::kNotDelivered;
  } else {
    for (const ulmex::RemoteNode& remote : config.remote) {
      if (remote.node == host && remote.gateway < config.connected.size()) {
        index = remote.gateway;
        break;
      }
    }
    if (index >= config.connected.size()) return NodeDelivery::kNotDelivered;
    if (nodesSent[index] != kNodeUntouched)
      return nodesSent[index] == kNodeAppended ? NodeDelivery::kRemoteHasOne : NodeDelivery::kNotDelivered;
  }
  nodesSent[index] = kNodeFailed;
  const std::optional<PlainName> node = PlainName::Check(config.connected[index], "node");
  if (!node) return NodeDelivery::kNotDelivered;
  const std::string path = PostOfficeFile(node->BoxFile());
  if (platform::access(path.c_str(), 0) != 0) return NodeDelivery::kNotDelivered;
  const bool appended =
      once ? AppendBoxEntryOnce(path, entry, false) != OnceAppend::kFailed : AppendBoxEntry(path, entry, false) >= 0;
  if (!appended || platform::commit_file(path.c_str()) != 0) return NodeDelivery::kNotDelivered;
  nodesSent[index] = kNodeAppended;
  return NodeDelivery::kAppended;
}

namespace {

// Whether this program may send the copy now: it holds the copy's claim, and the copy still
// waits in the local box (a copy sent already is not sent again; the marks after the
// delivery need the local files).
bool MayBeSent(const EMENVELOPE& copy, const SendingClaim& claim) {
  if (copy.entryPosition >= 0 && !claim.held()) {
    Log("    Конверт посылает другая программа");
    return false;
  }
  const HeldLocalCopy check(copy.entryPosition, copy.centralPosition);
  if (check.state() == HeldLocalCopy::State::kWaiting) return true;
  Log(check.state() == HeldLocalCopy::State::kSentAlready ? "    Конверт уже послан"
                                                           : "    Локальный почтовый ящик недоступен");
  return false;
}

// Gives the letter a stamp of the post office's date.rec; the special client keeps a stamp
// of its own. A stamp date.rec does not hold could be issued again, to another letter of
// this sender (a post office that went out of reach between reading and rewriting date.rec).
bool StampLetter(EMENVELOPE& copy, uint16_t user_type) {
  if (user_type == kSpecialClient && copy.stamp[0] != 0) return true;
  const std::optional<std::string>& office = ulmex::TheMailSettings().post_office_dir;
  if (office && NewEnvelopeStampIn(*office, *reinterpret_cast<ulmex::TimeStamp*>(copy.stamp))) return true;
  Log("    Ошибка записи date.rec");
  return false;
}

// Copies the stored files into the post office; false, with the user told, when they are
// not all there. `leaving_some`: some made and not used could not be deleted yet.
bool CopyStoredFiles(MailBox& record, SendNote& note, bool& leaving_some) {
  const FilesPut put = CopyFilesIntoPostOffice(record, note);
  leaving_some = put == FilesPut::kPutLeavingSome;
  if (put == FilesPut::kPut || leaving_some) return true;
  // Files that could not be removed stay named in the note: the next send removes them.
  if (put == FilesPut::kTakenBack) note.Finish();
  else note.Leave();
  ShowMessage(kExclamationOk, platform::cp1251_literal("Конверт не послан"), "%s",
              platform::cp1251_literal("Ошибка копирования файлов при передаче конверта"));
  return false;
}

// Appends the record to MAIL.BOX and has it reach the disk; false when the letter is not
// there for sure, and then it waits locally.
bool AppendRecord(MailBox& record, SendNote& note) {
  const std::string central_path = PostOfficeFile("MAIL.BOX");
  record.kind = kRecordWritten;
  bool appending = false;
  const CentralAppend appended =
      AppendCentralRecord(central_path, record, [&note, &appending](int32_t position, const platform::FileIdentity& file) {
        note.AppendingRecordAt(position, file);
        appending = true;
        return true;
      });
  // The note stays held until the local copy is marked sent: a send cut off from here on is
  // finished by the next one.
  if (appended == CentralAppend::kAppended && platform::commit_file(central_path.c_str()) == 0) return true;
  // A record that was being appended may have reached MAIL.BOX all the same (a file server
  // whose answer was lost): the note stays, and the next send removes the copied files only
  // when MAIL.BOX holds no record naming them. Otherwise nothing refers to the copied files,
  // and they are deleted now.
  if (appended == CentralAppend::kFull) {
    Log("    MAIL.BOX заполнен");
    ShowMessage(kExclamationOk, platform::cp1251_literal("Конверт не послан"), "%s",
                platform::cp1251_literal("MAIL.BOX заполнен: обратитесь к администратору почтового узла"));
  } else {
    Log("    Ошибка записи в MAIL.BOX");
  }
  if (appending) {
    note.Leave();
    return false;
  }
  if (DeleteStoredFiles(record)) note.Finish();
  else note.Leave();
  return false;
}

// Puts the letter into the post office: its stored files, then its record naming them and
// the recipients' boxes found for it. The note names the local copy and the files: a send
// cut off before the record names them has them removed by the next one, and one cut off
// after it is finished by the next one. `leaving_some`: files made and not used could not be
// deleted yet; the note must stay for the next send to delete them.
bool PutIntoPostOffice(const EMENVELOPE& copy, MailBox& record, RecipientBoxes& boxes, SendNote& note,
                       bool& leaving_some, uint16_t user_type) {
  if (!note.Begin() || !note.LocalCopy(copy.entryPosition, copy.centralPosition, record.stamp)) {
    Log("    Ошибка записи в локальный почтовый ящик");
    note.Finish();
    return false;
  }
  // The special client files no sent item: that step is done before it begins.
  if (user_type == kSpecialClient) note.SentItemFiled();
  if (!CopyStoredFiles(record, note, leaving_some)) return false;
  boxes = FindRecipientBoxes(record);
  MarkDelivery(record, boxes);
  return AppendRecord(record, note);
}

// Appends the incoming entry to the box of every recipient that has one. A recipient whose
// entry could not be written has not got the letter: its state becomes 0 in the record and
// its box is forgotten. The indexes of those recipients.
std::vector<size_t> DeliverEntries(MailBox& record, RecipientBoxes& boxes, const UserBox& incoming) {
  const std::string& own_host = ulmex::TheMailSettings().host;
  NodesSent nodes_sent;
  std::vector<size_t> undelivered;
  // A user named twice gets one entry: receiving or deleting it marks all the user's
  // recipient entries. Each box is appended to once, and its outcome counts for all of them.
  std::vector<std::pair<std::string, bool>> user_boxes;
  auto append_once = [&](const std::string& box) {
    for (const auto& [done, written] : user_boxes)
      if (StrCmpDos(done.c_str(), box.c_str()) == 0) return written;
    const bool written = AppendBoxEntry(box, incoming, false) >= 0 && platform::commit_file(box.c_str()) == 0;
    user_boxes.emplace_back(box, written);
    return written;
  };
  for (size_t k = 0; k < record.recipients.size(); ++k) {
    if (!boxes[k]) continue;
    const std::string host = Text(record.recipients[k].host, kHostLength);
    const bool written =
        host == own_host ? append_once(*boxes[k]) : NodeHasEntry(DeliverToNode(nodes_sent, host, incoming));
    if (!written) {
      undelivered.push_back(k);
      record.recipients[k].state = EML_DELIVERY_NONE;
      boxes[k].reset();
    }
  }
  return undelivered;
}

// Writes the recipients that did not get the letter into its record, and completes the
// record when nobody waits for it.
bool SettleRecord(const MailBox& record, const std::vector<size_t>& undelivered) {
  if (undelivered.empty() && HasPendingRecipient(record)) return true;
  if (SettleDelivery(record.position, undelivered) && platform::commit_file(PostOfficeFile("MAIL.BOX").c_str()) == 0)
    return true;
  Log("    Ошибка записи в MAIL.BOX");
  return false;
}

// Appends the sent item to the sender's box. The sent item as a listing of that box shows
// it, for the notice; nothing when it could not be written.
OwnedEnvelope FileSentItem(uint16_t session, const EMENVELOPE& copy, const MailBox& record, const UserBox& sent_item) {
  const std::optional<PlainName> sender = PlainName::Check(SplitAddress(copy.sender.address).name, "box");
  const std::string sender_box = sender ? PostOfficeFile(sender->BoxFile()) : std::string();
  // A box made now is an entry of the post office's directory, which must reach the disk too.
  const bool box_existed = sender && platform::access(sender_box.c_str(), 0) == 0;
  const int32_t sent_item_at = sender ? AppendBoxEntry(sender_box, sent_item, true) : -1;
  if (sent_item_at < 0 || platform::commit_file(sender_box.c_str()) != 0 ||
      (!box_existed && platform::commit_directory(DirectoryOf(sender_box).c_str()) != 0)) {
    Log("    Ошибка записи в почтовый ящик отправителя");
    return nullptr;
  }
  return OwnedEnvelope(EnvelopeFromBoxes(session, sent_item, record, EML_BOX_SENT, sent_item_at));
}

// Marks the local copy sent, under a short hold of the local box files.
bool MarkSent(EMENVELOPE& copy, const RecipientBoxes& boxes) {
  HeldLocalCopy local(copy.entryPosition, copy.centralPosition);
  return (local.state() == HeldLocalCopy::State::kWaiting || local.state() == HeldLocalCopy::State::kSentAlready) &&
         MarkLocalCopySent(copy, boxes, local);
}

}  // namespace

uint16_t SendEnvelope(uint16_t session, EMENVELOPE& copy) {
  ADDDEBSTR(" Start SendEnvelope");
  LogStamp("   In Env Date %u %u %u %u %u %u", copy.stamp);
  const uint16_t user_type = SessionUserType(session);
  if (!ulmex::TheMailSettings().post_office_dir) {
    Log("    Локальный почтовый ящик недоступен");
    return 1;
  }
  // The claim first: a cut-off send of this very copy is then finished here, by the claim's
  // holder, before the check below sees the copy sent.
  const SendingClaim claim(copy.entryPosition);
  if (!FinishCutOffSends(claim.held() ? copy.entryPosition : -1) && claim.held()) {
    // Another program may be finishing a cut-off send of this copy: sent now, it would go twice.
    Log("    Другая программа завершает прерванную посылку");
    return 1;
  }
  if (!MayBeSent(copy, claim) || !StampLetter(copy, user_type)) return 1;

  MailBox record = EnvelopeToMailBox(copy);
  RecipientBoxes boxes;
  SendNote note;
  bool leaving_some = false;
  if (!PutIntoPostOffice(copy, record, boxes, note, leaving_some, user_type)) return 1;
  UserBox incoming = EnvelopeToUserBox(copy, kEntryIncoming);
  UserBox sent_item = EnvelopeToUserBox(copy, kEntrySentItem);
  incoming.position = sent_item.position = record.position;
  incoming.status = EML_STATUS_DELIVERED;
  sent_item.status = EML_STATUS_SENT_ITEM;
  LogStamp("   Send Env Date %u %u %u %u %u %u", record.stamp.data());

  // Unsettled (MAIL.BOX out of reach), the record still says that the recipients whose entry
  // could not be written wait: the note stays, and the next send gives them their entries.
  const bool settled = SettleRecord(record, DeliverEntries(record, boxes, incoming));
  if (settled) note.Delivered();
  const OwnedEnvelope listed_sent_item =
      user_type != kSpecialClient ? FileSentItem(session, copy, record, sent_item) : nullptr;
  if (listed_sent_item) note.SentItemFiled();
  if (!MarkSent(copy, boxes)) {
    // Delivered already: the post-office files stay, as the boxes refer to them. The note
    // stays too: the next send marks the copy sent (and files a sent item that is missing).
    Log("    Ошибка записи в локальный почтовый ящик");
    note.Leave();
    return 1;
  }
  note.Marked();
  // What is not done yet stays noted for the next send: the entries of an unsettled record, a
  // sent item the sender's box did not take, files made and not used that could not be
  // deleted (the next send deletes every noted file the record does not name).
  if (!settled || (user_type != kSpecialClient && !listed_sent_item) || leaving_some) note.Leave();
  else note.Finish();
  ADDDEBSTR(" End SendEnvelope");
  return SendNotice(session, copy, listed_sent_item.get());
}

uint16_t SendNotice(uint16_t session, EMENVELOPE& copy, const EMENVELOPE* sentItem) {
  const platform::HWND window = SessionWindow(session);
  if (window == 0) {
    Log("    Отсутствует HWND окна обработчика");
    Log("    Res => Error");
    return 1;
  }
  const uint16_t user_type = SessionUserType(session);
  EMSENTNOTICE notice{};
  std::memset(notice.code, ' ', sizeof notice.code);
  if (user_type != kPlainClient && copy.referenceLength == 12) std::memcpy(notice.code, copy.reference + 6, sizeof notice.code);
  notice.envelope = &copy;
  notice.sentItem = const_cast<EMENVELOPE*>(sentItem);
  const platform::LRESULT answer =
      platform::SendMessage(window, EMLM_SENT, 0, reinterpret_cast<platform::LPARAM>(&notice));
  if (answer != 0 && user_type != kPlainClient) DropLocalCopy(&copy);
  return 0;
}

}  // namespace envelopes

extern "C" uint16_t WINAPI EMLGetNewEnvId(uint8_t* buffer) {
  if (buffer == nullptr) return 1;
  envelopes::NewEnvelopeStamp(reinterpret_cast<ulmex::TimeStamp*>(buffer), 1);
  return 0;
}

extern "C" uint16_t WINAPI EMLSendEnvelope(uint16_t session, const EMENVELOPE* envelope) {
  using ulmex::Log;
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
  const envelopes::OwnedEnvelope copy = envelopes::CopyOfEnvelope(*envelope);
  char me[envelopes::kMailNameMax + 1] = {};
  EMLWhoAmI(me, sizeof me);
  const uint16_t user_type = SessionUserType(session);
  envelopes::SetSender(*copy, me, user_type);
  if (copy->status == EML_STATUS_NEW && !envelopes::SaveNewLetter(session, *copy, user_type)) {
    Log("    Ошибка записи в локальный почтовый ящик");
    ADDDEBSTR("    Res => EMLSendEnvelope => Error");
    return 1;
  }
  const uint16_t result = EMLGetConnectionType() == PO_TYPE_LAN ? envelopes::SendEnvelope(session, *copy) : 1;
  ADDDEBSTR(result == 0 ? "    Res => EMLSendEnvelope => Ok" : "    Res => EMLSendEnvelope => Error");
  return result;
}
