// EMLReceiveEnvelope and its steps.
//
// The receive directory is the only place this code writes delivered files to: every
// stored-file name and file name taken from an envelope or a box file must be a plain name
// (PlainName) before it is joined to a directory, and the archiver refuses archive
// entries that carry a path.
//
// An envelope is received with all of its files or not at all. An envelope of the post
// office has its files fetched into the local file directory and delivered into the receive
// directory before its local copy is saved and the post office records it as received: a
// file that cannot be fetched or delivered (a refused name, a missing stored file, an
// archive without the file, a receive directory that is missing or read-only) leaves the
// envelope in its box, and the receive fails. Each receive keeps a note of its steps
// (receive_journal.h), by which the next receive finishes or undoes it if it was cut off.
#include "ulmex/envelopes/envelope_receiving.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/envelope_records.h"
#include "platform/codepage.h"
#include "platform/dos_files.h"
#include "platform/window.h"
#include "ulmex/core/copy_file.h"
#include "ulmex/core/directories.h"
#include "ulmex/core/file_streams.h"
#include "ulmex/core/mail_settings.h"
#include "ulmex/core/open_retry.h"
#include "ulmex/core/path_names.h"
#include "ulmex/core/session_table.h"
#include "ulmex/core/time_stamp.h"
#include "ulmex/diag/debug_text.h"
#include "ulmex/envelopes/box_entry_updates.h"
#include "ulmex/envelopes/central_file_tail.h"
#include "ulmex/envelopes/envelope_conversion.h"
#include "ulmex/envelopes/envelope_counters.h"
#include "ulmex/envelopes/envelope_names.h"
#include "formats/envelope_states.h"
#include "ulmex/envelopes/mail_files.h"
#include "ulmex/envelopes/mailbox_streams.h"
#include "ulmex/envelopes/post_office_marks.h"
#include "ulmex/envelopes/receive_delivery.h"
#include "ulmex/envelopes/receive_journal.h"
#include "ulmex/envelopes/receive_recovery.h"
#include "ulmex/envelopes/receive_refusals.h"
#include "ulmex/envelopes/shared_box_updates.h"
#include "ulmex/ulmex.h"

namespace envelopes {
namespace {

constexpr uint16_t kRecordReadBufferSize = 1024;
constexpr uint16_t kBoxReadBufferSize = 512;
constexpr size_t kPathBufferSize = 260;
constexpr uint8_t kPaddedReference = 12;

using ulmex::Log;

const ulmex::MailSettings& Settings() { return ulmex::TheMailSettings(); }

void ReplaceText(char*& field, const char* text) {
  std::free(field);
  field = text ? envelope_records::CopyText(text) : nullptr;
}

// Fetching the files: each file's post-office copy becomes a local stored file, noted in
// the journal as soon as it exists. False when some file could not be fetched; the files
// fetched are then deleted again and the copy keeps its post-office names. A stored file
// that is gone was mostly taken with the letter by another program's receive or delete:
// `still_listed` tells which, for the user.
bool FetchFiles(EMENVELOPE& copy, ReceiveJournal& journal, const std::function<bool()>& still_listed) {
  if (copy.files == nullptr) return true;
  const std::string office_files = Settings().post_office_file_dir.value_or(std::string());
  std::vector<std::string> fetched(static_cast<size_t>(copy.files->count));
  bool complete = true;
  for (int i = 0; complete && i < copy.files->count; ++i) {
    const EMFILEITEM* item = copy.files->items[i];
    char local[kPathBufferSize];
    if (item == nullptr || item->storedFile == nullptr) {
      complete = false;
      break;
    }
    const std::optional<PlainName> stored = PlainName::Check(item->storedFile, "stored file");
    if (!stored) {
      RefuseReceive(ReceiveRefusal::kUnsafeName, item->storedFile);
      complete = false;
      break;
    }
    const std::string source = JoinName(office_files, *stored);
    // Held open while it is copied, so that it cannot be deleted between this look and the copy.
    const ulmex::DosFilePtr held(platform::_fsopen(source.c_str(), "rb", SH_DENYWR));
    if (!held && platform::dos_errno() == DOS_ENOFILE) {
      RefuseReceive(still_listed() ? ReceiveRefusal::kStoredFileMissing : ReceiveRefusal::kTakenMeanwhile,
                    item->name != nullptr ? item->name : item->storedFile);
      complete = false;
      break;
    }
    if (NewStoredFileName(local, sizeof local, 1, nullptr) == nullptr) {
      complete = false;
      break;
    }
    fetched[static_cast<size_t>(i)] = local;
    journal.Note("local", ulmex::GetFileName(local, true));
    complete = ulmex::CopyFile(local, source.c_str()) == ulmex::kCopyOk;
    if (!complete) ADDOEMDEBFSTR("    File %s not fetched", source.c_str());
  }
  if (!complete) {
    for (const std::string& file : fetched)
      if (!file.empty()) platform::remove(file.c_str());
    return false;
  }
  for (int i = 0; i < copy.files->count; ++i)
    ReplaceText(copy.files->items[i]->storedFile, ulmex::GetFileName(fetched[static_cast<size_t>(i)], true).c_str());
  return true;
}

// The copy as it is filed in the local box.
void MakeLocalCopy(EMENVELOPE& copy, const MailBox& record) {
  copy.boxKind = copy.boxKind == EML_BOX_BROADCAST ? EML_BOX_LOCAL_BROADCAST : EML_BOX_LOCAL_RECEIVED;
  copy.status = EML_STATUS_RECEIVED;
  copy.centralPosition = -1;
  copy.entryPosition = -1;
  std::memset(copy.reference, 0, sizeof copy.reference);
  std::memcpy(copy.reference, record.reference, record.referenceLength);
  copy.referenceLength = record.referenceLength;
  if (copy.referenceLength < kPaddedReference) {
    std::memset(copy.reference + copy.referenceLength, ' ', kPaddedReference - copy.referenceLength);
    copy.referenceLength = kPaddedReference;
  }
  // An envelope from another node carries the stamp it had at its node of origin.
  if (SplitAddress(copy.sender.address).host != Settings().host && copy.referenceLength == kReferenceMax)
    std::memcpy(copy.stamp, copy.reference + kPaddedReference, sizeof copy.stamp);
}

std::vector<std::string> StoredFiles(const EMENVELOPE& envelope) {
  std::vector<std::string> stored;
  for (int i = 0; envelope.files != nullptr && i < envelope.files->count; ++i) {
    const EMFILEITEM* item = envelope.files->items[i];
    if (item != nullptr && item->storedFile != nullptr) stored.emplace_back(item->storedFile);
  }
  return stored;
}

// Each file put into the receive directory is noted before anything else happens to it.
DeliveredFileNotice NoteDelivered(ReceiveJournal& journal) {
  return [&journal](std::string_view key, const std::string& value) { journal.Note(key, value); };
}

// Hands the client the envelope with the delivered files (one path per file item). When it
// answers 1 it has taken them, and the local copy is dropped; else the delivered files are
// deleted.
void HandOver(platform::HWND window, const EMENVELOPE& copy, DeliveredFiles& delivered, ReceiveJournal& journal) {
  const OwnedEnvelope shown = CopyOfEnvelope(copy);
  for (int i = 0; shown->files != nullptr && i < shown->files->count; ++i) {
    EMFILEITEM* item = shown->files->items[i];
    ReplaceText(item->storedFile, delivered.paths()[static_cast<size_t>(i)].c_str());
    item->flags &= static_cast<uint8_t>(~EML_FILE_PACKED);
  }
  const platform::LRESULT answer =
      platform::SendMessage(window, EMLM_RECEIVED, 0, reinterpret_cast<platform::LPARAM>(shown.get()));
  if (answer == 1) {
    journal.Note("taken");
    DropReceivedLocalCopy(copy.entryPosition, StoredFiles(copy));
    delivered.Keep();
  } else {
    delivered.Delete();
  }
}

// A letter the post office records as received must be on this workstation's disk first:
// the delivered files, the local copy (its stored files, LMAIL.BOX and LOCAL.BOX) and the
// directories that got new names. False when something could not be committed.
bool CommitReceived(const char* receive_dir, const std::vector<std::string>& delivered,
                    const std::vector<std::string>& fetched) {
  const std::string local_dir = Settings().local_mail_dir.value_or(std::string());
  const std::string file_dir = Settings().local_file_dir.value_or(std::string());
  std::vector<std::string> files, directories;
  if (!delivered.empty()) {
    files = delivered;
    directories.emplace_back(receive_dir);
  }
  for (const std::string& stored : fetched) files.push_back(ulmex::JoinPath(file_dir, stored));
  if (!fetched.empty()) directories.push_back(file_dir);
  files.push_back(ulmex::JoinPath(local_dir, "LMAIL.BOX"));
  files.push_back(ulmex::JoinPath(local_dir, "LOCAL.BOX"));
  directories.push_back(local_dir);
  for (const std::string& file : files)
    if (platform::commit_file(file.c_str()) != 0) {
      ADDOEMDEBFSTR("    %s not committed", file.c_str());
      return false;
    }
  for (const std::string& directory : directories)
    if (platform::commit_directory(directory.c_str()) != 0) {
      ADDOEMDEBFSTR("    %s not committed", directory.c_str());
      return false;
    }
  return true;
}

// Whether a local envelope is still the live LOCAL.BOX entry it was listed as.
bool StillInLocalBox(const EMENVELOPE& copy) {
  if (copy.entryPosition < 0) return true;  // not listed: nothing to compare
  ulmex::TFIstream in(ulmex::JoinPath(Settings().local_mail_dir.value_or(std::string()), "LOCAL.BOX").c_str(),
                      kBoxReadBufferSize, SH_DENYNONE);
  if (in.state() != ulmex::kStreamGood) return false;
  in.Seek(copy.entryPosition, SEEK_SET);
  UserBox entry;
  ReadBoxEntry(in, entry);
  const bool local_kind =
      entry.kind == kEntryLocalReceived || entry.kind == kEntryLocalOutgoing || entry.kind == kEntryLocalBroadcast;
  return in.state() == ulmex::kStreamGood && entry.marker == kEntryLive && local_kind &&
         (entry.kind == copy.boxKind || copy.boxKind == EML_BOX_LOCAL_ALL);
}

// A letter of the user's box or of the broadcast box as it was listed: its box, its entry
// and its central record.
struct ListedLetter {
  bool broadcast = false;
  std::string box_path;
  ListedEntry entry;
  MailBox record;
};

// Reads the listed letter's central record. Nothing when the box or the record cannot be
// read, or the entry is no longer as listed (received or deleted already, or a stale or
// crafted position): nothing is changed for it.
std::optional<ListedLetter> ReadListedLetter(const EMENVELOPE& copy) {
  ListedLetter letter;
  letter.broadcast = copy.boxKind == EML_BOX_BROADCAST;
  letter.box_path = letter.broadcast ? PostOfficeFile("VSEM.BOX") : UserBoxPath();
  letter.entry = IncomingEntry(copy.entryPosition, copy.centralPosition);
  if (!Settings().post_office_dir || !ReadListedEntry(letter.box_path, letter.entry)) return std::nullopt;
  const std::string records_path = PostOfficeFile("MAIL.BOX");
  int32_t record_end = -1;
  {
    ulmex::TFIstream in(records_path.c_str(), kRecordReadBufferSize, SH_DENYNONE);
    if (in.state() != ulmex::kStreamGood) return std::nullopt;
    in.Seek(copy.centralPosition, SEEK_SET);
    if (ReadCentralRecord(in, letter.record) != RecordRead::kSound) return std::nullopt;
    record_end = in.Tell();
  }
  // A record cut short runs on into the next one: it cannot be received.
  if (!RecordBoundaryAt(records_path, record_end)) return std::nullopt;
  letter.record.position = copy.centralPosition;
  return letter;
}

// What one receive of a post-office letter has made so far, noted in its journal: the local
// stored files fetched, the files delivered into the receive directory, the local copy.
struct ReceiveWork {
  ReceiveJournal journal;
  std::vector<std::string> fetched;
  DeliveredFiles delivered;

  // Undoes it all while the post office does not record the letter as received: the
  // delivered files, the local copy saved at `saved_entry` (-1: none) and the fetched files
  // are deleted, and the journal is closed.
  void TakeBack(int32_t saved_entry) {
    delivered.Delete();
    DropReceivedLocalCopy(saved_entry, fetched);
    journal.Finish();
  }
};

// Fetches the files, delivers them into the receive directory (when the session has one)
// and saves the local copy. False when something failed; nothing in the post office has
// been touched then.
bool SaveLocalCopy(uint16_t session, EMENVELOPE& copy, const ListedLetter& letter, ReceiveWork& work) {
  const char* receive_dir = SessionReceiveDirectory(session);
  if (!work.journal.Begin(copy.boxKind) || !work.journal.Note("box", std::to_string(copy.entryPosition)) ||
      !FetchFiles(copy, work.journal, [&letter] { return ReadListedEntry(letter.box_path, letter.entry).has_value(); }))
    return false;
  work.fetched = StoredFiles(copy);
  if (receive_dir != nullptr) {
    std::optional<std::vector<std::string>> delivered = DeliverFiles(copy, receive_dir, NoteDelivered(work.journal));
    if (!delivered) return false;
    work.delivered.Hold(std::move(*delivered));
  }
  MakeLocalCopy(copy, letter.record);
  const std::string local_box = LocalMailFile("LOCAL.BOX");
  RecordStamp stamp{};
  std::memcpy(stamp.data(), copy.stamp, stamp.size());
  const int32_t box_length = std::max(ulmex::FileSize(local_box.c_str()), 0);
  work.journal.Note("saving", SavingText(box_length, static_cast<uint8_t>(copy.boxKind), stamp));
  if (SaveEnvelope(session, copy, copy.boxKind, true)) return true;
  Log("    Local box not written");
  return false;
}

// Records the letter as received in the post office (the broadcast box, which every user
// reads, records nothing), under its lock, where the entry is checked once more: another
// program of the workstation may have received or deleted the letter meanwhile. Then this
// receive takes back what it made, and the letter counts as received once. False when the
// letter is not recorded.
bool MarkReceived(ListedLetter& letter, const EMENVELOPE& copy, ReceiveWork& work) {
  const MarkResult marked = letter.broadcast ? MarkResult::kDone : MarkReceivedInPostOffice(letter.entry, letter.record);
  if (marked == MarkResult::kDone) return true;
  work.delivered.Delete();
  if (marked == MarkResult::kRefused) {
    Log("    Конверт уже получен или удален");
    RefuseReceive(ReceiveRefusal::kTakenMeanwhile);
    work.TakeBack(copy.entryPosition);
  } else {
    // The box records it as received, MAIL.BOX does not yet: the next receive finishes
    // the mark and delivers the local copy.
    Log("    Почтовый ящик недоступен");
    work.journal.Leave();
  }
  return false;
}

// Gives the received letter to the session's window: with the delivered files when the
// session has a receive directory, else with its local stored files.
void HandOverReceived(platform::HWND window, EMENVELOPE& copy, bool to_receive_dir, ReceiveWork& work) {
  if (window == 0) {
    Log("    Отсутствует HWND окна обработчика");
    work.delivered.Delete();
  } else if (to_receive_dir) {
    HandOver(window, copy, work.delivered, work.journal);
  } else {
    platform::SendMessage(window, EMLM_RECEIVED, 0, reinterpret_cast<platform::LPARAM>(&copy));
  }
}

// Receiving a post-office letter: it is read as listed, its files are fetched and
// delivered and its local copy saved and committed to disk; only then is the post office
// marked, and the client gets the letter. Until the mark, everything this receive made is
// taken back when a step fails: a letter whose files do not all arrive stays in its box.
bool ReceiveFromPostOffice(uint16_t session, EMENVELOPE& copy) {
  std::optional<ListedLetter> letter = ReadListedLetter(copy);
  if (!letter) {
    Log("    Почтовый ящик недоступен");
    return false;
  }
  ADDDEBSTR("    Step1");
  const platform::HWND window = SessionWindow(session);
  const char* receive_dir = SessionReceiveDirectory(session);
  ReceiveWork work;
  if (!SaveLocalCopy(session, copy, *letter, work)) {
    work.TakeBack(-1);
    return false;
  }
  work.journal.Note("saved", std::to_string(copy.entryPosition));
  ADDDEBSTR("    Step2");
  if (!CommitReceived(receive_dir, work.delivered.paths(), work.fetched)) {
    // Not on the disk for sure: the letter stays in the post office.
    Log("    Local files not committed");
    work.TakeBack(copy.entryPosition);
    return false;
  }
  if (!MarkReceived(*letter, copy, work)) return false;
  work.journal.Note("marked");
  HandOverReceived(window, copy, receive_dir != nullptr, work);
  work.journal.Finish();
  return true;
}

}  // namespace

uint16_t FinishReceiveEnvelope(uint16_t session, OwnedEnvelope copy) {
  ADDDEBSTR("==> FinishReceiveEnvelope( )");
  const platform::HWND window = SessionWindow(session);
  if (window == 0) {
    Log("    Отсутствует HWND окна обработчика");
    Log("    Res => Error");
    return 0;
  }
  const char* receive_dir = SessionReceiveDirectory(session);
  if (receive_dir == nullptr) {
    platform::SendMessage(window, EMLM_RECEIVED, 0, reinterpret_cast<platform::LPARAM>(copy.get()));
    ADDDEBFSTR("<== End FinishReceiveEnvelope( ) Res = %u", 0u);
    return 0;
  }

  uint16_t result = 1;
  ReceiveJournal journal;
  if (!StillInLocalBox(*copy)) {
    Log("    Envelope is no longer in the local box");
  } else if (journal.Begin(copy->boxKind) && journal.Note("saved", std::to_string(copy->entryPosition))) {
    for (const std::string& stored : StoredFiles(*copy)) journal.Note("local", stored);
    std::optional<std::vector<std::string>> files = DeliverFiles(*copy, receive_dir, NoteDelivered(journal));
    if (files) {
      DeliveredFiles delivered(std::move(*files));
      HandOver(window, *copy, delivered, journal);
      result = 0;
    }
    journal.Finish();
  }
  ADDDEBFSTR("<== End FinishReceiveEnvelope( ) Res = %u", static_cast<unsigned>(result));
  return result;
}

uint16_t LANReceiveEnvelope(uint16_t session, OwnedEnvelope copy) {
  ADDDEBSTR("==> LANReceiveEnvelope( )");
  const uint16_t result = ReceiveFromPostOffice(session, *copy) ? 0 : 1;
  ADDDEBFSTR("<== End LANReceiveEnvelope( ) Res=%u", static_cast<unsigned>(result));
  return result;
}

}  // namespace envelopes

extern "C" uint16_t WINAPI EMLReceiveEnvelope(uint16_t session, const EMENVELOPE* envelope) {
  using envelopes::Log;
  ADDDEBSTR("==> EMLReceiveEnvelope( )");
  if (envelope == nullptr) {
    Log("    Нулевая ссылка на конверт");
    Log("    Res => Error");
    return 1;
  }
  if (SessionWindow(session) == 0) {
    Log("    Отсутствует HWND окна обработчика");
    Log("    Недействительный handle почтовой сессии");
    Log("    Res => Error");
    return 1;
  }
  const uint16_t box = envelope->boxKind;
  const bool post_office = envelopes::IsPostOfficeBoxKind(box);
  const bool connected = EMLGetConnectionType() == PO_TYPE_LAN;
  if (post_office && !connected) {
    Log("    Отсутствует связь с почтовым узлом");
    Log("    Res => Error");
    return 1;
  }
  const uint8_t status = envelope->status;
  const bool status_ok = box == EML_BOX_SENT ? envelopes::IsSentItemStatus(status)
                         : post_office       ? envelopes::IsIncomingStatus(status)
                                             : true;
  if (!status_ok) {
    Log("    Недопустимое значение статуса конверта");
    Log("    Res => Error");
    return 1;
  }
  // Marks in the post office and receives that were cut off are finished first. A local
  // envelope that finishing a cut-off receive has just taken out of the local box was
  // received by it.
  if (connected) envelopes::FinishCutOffMarks();
  const std::vector<int32_t> finished = envelopes::FinishCutOffReceives(session);
  if (!post_office && std::find(finished.begin(), finished.end(), envelope->entryPosition) != finished.end()) {
    Log("    Res => Ok");
    return 0;
  }
  envelopes::OwnedEnvelope copy = envelopes::CopyOfEnvelope(*envelope);
  uint16_t result;
  if (box == EML_BOX_SENT)
    result = envelopes::LANReceiveReceiption(session, std::move(copy));
  else if (post_office)
    result = envelopes::LANReceiveEnvelope(session, std::move(copy));
  else
    result = envelopes::FinishReceiveEnvelope(session, std::move(copy));
  Log(result == 0 ? "    Res => Ok" : "    Res => Error");
  return result;
}
