// EMLCopyEnvelopeFiles: copies of a listed envelope's files for a look at the letter before
// (or instead of) receiving it. The files are delivered as receiving delivers them (a new
// M??????.FIL each, a packed one unpacked by the archiver in its own scratch directory), but
// straight from where the envelope's stored files lie, and nothing else is written: no box
// entry, central record or stored file changes, so the letter stays new for its recipient.
//
// A stored file's number is used again once the letter that had it is done with, so the
// copies count only when the envelope was still what it was listed as after they were made
// (its central record not completed, its local entry still live).
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "common/envelope_records.h"
#include "platform/codepage.h"
#include "platform/dos_files.h"
#include "ulmex/core/directories.h"
#include "ulmex/core/file_streams.h"
#include "ulmex/core/mail_settings.h"
#include "ulmex/core/path_names.h"
#include "ulmex/core/session_table.h"
#include "ulmex/diag/debug_text.h"
#include "ulmex/envelopes/envelope_names.h"
#include "formats/mailbox_records.h"
#include "formats/envelope_states.h"
#include "ulmex/envelopes/mail_files.h"
#include "ulmex/envelopes/mailbox_streams.h"
#include "ulmex/envelopes/receive_delivery.h"
#include "ulmex/envelope_files.h"
#include "ulmex/ulmex.h"

namespace envelopes {
namespace {

constexpr uint16_t kCheckBufferSize = 512;

using ulmex::Log;

bool IsPostOfficeEnvelope(const EMENVELOPE& envelope) {
  return IsPostOfficeBoxKind(envelope.boxKind);
}

// The central record the envelope was listed from, as it is now; false when it cannot be read.
bool ReadListedRecord(const std::string& path, int32_t position, MailBox& record) {
  ulmex::TFIstream in(path.c_str(), kCheckBufferSize, SH_DENYNONE);
  if (in.state() != ulmex::kStreamGood || position < 0) return false;
  in.Seek(position, SEEK_SET);
  return ReadCentralRecord(in, record) == RecordRead::kSound;
}

// Whether the envelope's stored files still belong to it.
bool StillAsListed(const EMENVELOPE& envelope) {
  MailBox record;
  if (IsPostOfficeEnvelope(envelope)) {
    // Once every recipient is done the record is completed and its files may be deleted.
    return ReadListedRecord(PostOfficeFile("MAIL.BOX"), envelope.centralPosition, record) &&
           record.kind == kRecordWritten &&
           std::memcmp(record.stamp.data(), envelope.stamp, record.stamp.size()) == 0;
  }
  // A local envelope's files are deleted with its entry.
  ulmex::TFIstream in(LocalMailFile("LOCAL.BOX").c_str(), kCheckBufferSize, SH_DENYNONE);
  if (in.state() != ulmex::kStreamGood || envelope.entryPosition < 0) return false;
  in.Seek(envelope.entryPosition, SEEK_SET);
  UserBox entry;
  ReadBoxEntry(in, entry);
  return in.state() == ulmex::kStreamGood && entry.marker == kEntryLive && entry.position == envelope.centralPosition;
}

}  // namespace
}  // namespace envelopes

extern "C" uint16_t WINAPI EMLCopyEnvelopeFiles(uint16_t session, const EMENVELOPE* envelope, const char* directory,
                                                EMFILEITEMARRAY** copies) {
  using namespace envelopes;
  ADDDEBSTR("==> EMLCopyEnvelopeFiles( )");
  if (copies != nullptr) *copies = nullptr;
  if (envelope == nullptr || directory == nullptr || copies == nullptr) {
    Log("    Нулевая ссылка на конверт");
    Log("    Res => Error");
    return 1;
  }
  if (SessionWindow(session) == 0) {
    Log("    Недействительный handle почтовой сессии");
    Log("    Res => Error");
    return 1;
  }
  const bool post_office = IsPostOfficeEnvelope(*envelope);
  if (post_office && EMLGetConnectionType() != PO_TYPE_LAN) {
    Log("    Отсутствует связь с почтовым узлом");
    Log("    Res => Error");
    return 1;
  }
  const ulmex::MailSettings& settings = ulmex::TheMailSettings();
  const std::optional<std::string>& stored_dir = post_office ? settings.post_office_file_dir : settings.local_file_dir;
  if (!stored_dir) {
    Log("    Res => Error");
    return 1;
  }
  std::optional<std::vector<std::string>> files =
      DeliverFilesFrom(*envelope, *stored_dir, directory, [](std::string_view, const std::string&) {});
  if (!files) {
    ADDDEBSTR("    Res => Error");
    return 1;
  }
  DeliveredFiles delivered(std::move(*files));
  if (!StillAsListed(*envelope)) {
    ADDDEBSTR("    Envelope is no longer as listed");
    delivered.Delete();
    ADDDEBSTR("    Res => Error");
    return 1;
  }
  EMFILEITEMARRAY* result = envelope_records::NewFileItemArray();
  for (size_t i = 0; i < delivered.paths().size(); ++i) {
    EMFILEITEM* item = envelope_records::CopyFileItem(envelope->files->items[i]);
    std::free(item->storedFile);
    item->storedFile = envelope_records::CopyText(delivered.paths()[i].c_str());
    item->flags &= static_cast<uint8_t>(~EML_FILE_PACKED);
    envelope_records::AppendFileItem(result, item);
  }
  delivered.Keep();
  *copies = result;
  ADDDEBSTR("    Res => Ok");
  return 0;
}
