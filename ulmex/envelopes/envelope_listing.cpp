// EMLGetEnvelopeHeader: walks a box file front to back and hands every live entry, joined
// with its central record, to the session's window. The files are shared with other
// workstations that append while we read, so both are opened SH_DENYNONE; with the reopen
// flag they are closed while the client handles each message, so its handler may itself
// call the library on those files (receive, delete).
#include "ulmex/envelopes/envelope_listing.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/codepage.h"
#include "platform/dos_files.h"
#include "platform/dos_paths.h"
#include "platform/window.h"
#include "ulmex/core/file_streams.h"
#include "ulmex/core/mail_settings.h"
#include "ulmex/core/path_names.h"
#include "ulmex/core/session_table.h"
#include "ulmex/envelopes/envelope_conversion.h"
#include "formats/envelope_states.h"
#include "ulmex/envelopes/mail_files.h"
#include "ulmex/envelopes/mailbox_streams.h"
#include "ulmex/ulmex.h"

namespace envelopes {
namespace {

constexpr uint16_t kBoxBufferSize = 1024;
constexpr uint16_t kRecordBufferSize = 2048;

struct BoxFiles {
  std::string box;
  std::string records;
};

// The box file and the record file of a box kind; empty when the directory is not configured.
BoxFiles FilesOf(uint16_t boxKind) {
  const ulmex::MailSettings& settings = ulmex::TheMailSettings();
  if (IsPostOfficeBoxKind(boxKind)) {
    if (!settings.post_office_dir) return {};
    return {boxKind == EML_BOX_BROADCAST ? PostOfficeFile("VSEM.BOX") : UserBoxPath(), PostOfficeFile("MAIL.BOX")};
  }
  if (!settings.local_mail_dir) return {};
  return {LocalMailFile("LOCAL.BOX"), LocalMailFile("LMAIL.BOX")};
}

std::unique_ptr<ulmex::TFIstream> OpenShared(const std::string& path, uint16_t buffer_size) {
  if (path.empty()) return nullptr;
  auto stream = std::make_unique<ulmex::TFIstream>(path.c_str(), buffer_size, SH_DENYNONE);
  // An empty file opens at its end (state 2): that is an empty box, not a failure.
  if (stream->state() == ulmex::kStreamNotOpened || stream->state() == ulmex::kStreamNoMemory) return nullptr;
  return stream;
}

// Which entries a box kind lists, before their central record is read.
bool Selected(const UserBox& entry, uint16_t boxKind) {
  if (boxKind == EML_BOX_SENT) {
    if (entry.kind != kEntrySentItem) return false;
  } else if (entry.kind == kEntrySentItem) {
    return false;
  }
  if (entry.status == EML_STATUS_DELETED || entry.status == EML_STATUS_CLOSED) return false;
  if (IsLocalBoxKind(boxKind)) return boxKind == EML_BOX_LOCAL_ALL || boxKind == entry.kind;
  return entry.status != EML_STATUS_RECEIVED;
}

void LogDamagedEntry() {
  ADDDEBSTR(platform::cp1251_literal("Есть повреждения в локальном почтовом ящике Local.Box"));
}

}  // namespace

std::string SubjectTag(uint16_t userType) {
  if (!IsChannelClient(userType)) return {};
  char tag[16];
  std::snprintf(tag, sizeof tag, "@#%03u", static_cast<unsigned>(userType));
  return tag;
}

EMENVELOPE* EnvelopeFromBoxes(uint16_t session, const UserBox& entry, const MailBox& record, uint16_t boxKind,
                              int32_t entryPosition) {
  return EnvelopeFromRecords(entry, record, boxKind, entryPosition, SessionUserType(session));
}

uint16_t LANGetEnvelopeHeader(uint16_t session, uint16_t boxKind, uint16_t reopen) {
  ADDDEBSTR("==> LANGetEnvelopeHeader");
  // One look at the drive map for the whole listing, not one for every reopen.
  const platform::DriveMapHold drive_map;
  const BoxFiles files = FilesOf(boxKind);
  uint16_t result = 0;

  std::unique_ptr<ulmex::TFIstream> box = OpenShared(files.box, kBoxBufferSize);
  std::unique_ptr<ulmex::TFIstream> records = box ? OpenShared(files.records, kRecordBufferSize) : nullptr;
  if (!box || !records) {
    ADDDEBSTR("=== End => LANGetEnvelopeHeader");
    return 1;
  }

  const platform::HWND window = SessionWindow(session);
  const std::string tag = SubjectTag(SessionUserType(session));
  MailBox record;

  for (;;) {
    const int32_t entry_position = box->Tell();
    UserBox entry;
    ReadBoxEntry(*box, entry);
    if (box->state() != ulmex::kStreamGood) break;

    if (entry.marker != kEntryLive) {
      if (entry.marker != kEntryDeleted) LogDamagedEntry();
      continue;
    }
    if (!Selected(entry, boxKind)) continue;

    // A stream that met the end of MAIL.BOX stays failed, whatever it seeks to (a position
    // past the end, or a file that was empty when opened): open it afresh, so that one
    // damaged entry cannot blank the envelopes behind it.
    if (records->state() != ulmex::kStreamGood) {
      records = OpenShared(files.records, kRecordBufferSize);
      if (!records) {
        result = 1;
        break;
      }
    }
    // A negative position cannot name a record (and is not sought, which would leave the
    // stream somewhere undefined), and a record cut short by the end of its file (a crash
    // while it was written) has counts that cannot be trusted: both read as damaged.
    if (entry.position < 0) {
      record.Release();
    } else {
      records->Seek(entry.position, 0);
      if (ReadCentralRecord(*records, record) != RecordRead::kSound) record.Release();
    }

    if (!tag.empty() && record.subject.compare(0, tag.size(), tag) != 0) continue;

    if (reopen != 0) {
      box.reset();
      records.reset();
    }
    EMENVELOPE* envelope = EnvelopeFromBoxes(session, entry, record, boxKind, entry_position);
    ADDOEMDEBFSTR("    Env - %s", envelope->subject != nullptr ? envelope->subject : "");
    ADDDEBFSTR("    Owner - %s", envelope->sender.name != nullptr ? envelope->sender.name : "");
    record.Release();

    const platform::LRESULT answer =
        platform::SendMessage(window, EMLM_ENVELOPE, 0, reinterpret_cast<platform::LPARAM>(envelope));
    if (answer == 0) break;

    if (reopen != 0) {
      box = OpenShared(files.box, kBoxBufferSize);
      if (box) box->Seek(entry_position + static_cast<int32_t>(kBoxEntrySize), 0);
      records = box ? OpenShared(files.records, kRecordBufferSize) : nullptr;
      if (!box || !records) {
        result = 1;
        break;
      }
    }
  }

  record.Release();
  box.reset();
  records.reset();
  platform::SendMessage(window, EMLM_ENVELOPE, 0, 0);
  ADDDEBSTR("=== End => LANGetEnvelopeHeader");
  return result;
}

}  // namespace envelopes

extern "C" uint16_t WINAPI EMLGetEnvelopeHeader(uint16_t session, uint16_t boxKind, uint16_t reopen) {
  ADDDEBFSTR("==> EMLGetEnvelopeHeaderBuff( %u )", static_cast<unsigned>(boxKind));
  if (SessionWindow(session) == 0) {
    ADDDEBSTR(platform::cp1251_literal("    Недействительный handle почтовой сессии"));
    ADDDEBSTR("    Res => Error");
    return 1;
  }
  uint16_t result = 1;
  if (EMLGetConnectionType() == PO_TYPE_LAN || envelopes::IsLocalBoxKind(boxKind)) {
    result = envelopes::LANGetEnvelopeHeader(session, boxKind, reopen);
  } else {
    ADDDEBSTR(platform::cp1251_literal("    Отсутствует связь с почтовым узлом"));
  }
  ADDDEBSTR(result == 0 ? "=== Res => EMLGetEnvelopeHeaderBuff => Ok" : "=== Res => EMLGetEnvelopeHeaderBuff => Error");
  return result;
}
