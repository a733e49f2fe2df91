#include "ulmex/envelopes/send_recovery.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/dos_files.h"
#include "ulmex/core/file_streams.h"
#include "ulmex/core/mail_settings.h"
#include "ulmex/core/path_names.h"
#include "ulmex/envelopes/envelope_names.h"
#include "ulmex/envelopes/mailbox_streams.h"
#include "ulmex/ulmex.h"

namespace envelopes {
namespace {

constexpr uint16_t kRecordReadBufferSize = 1024;

struct CutSend {
  std::vector<std::string> files;
  std::optional<int32_t> record;
};

CutSend ParseSendNote(std::string_view text) {
  CutSend send;
  ForEachNoteLine(text, [&send](std::string_view key, std::string_view value) {
    if (key == "file" && !value.empty()) {
      send.files.emplace_back(value);
    } else if (key == "record") {
      const std::string copy(value);
      char* end = nullptr;
      const long position = std::strtol(copy.c_str(), &end, 10);
      if (!copy.empty() && end != nullptr && *end == '\0') send.record = static_cast<int32_t>(position);
    }
  });
  return send;
}

// Whether MAIL.BOX holds, at the position, a record that names one of the files; nothing
// when MAIL.BOX cannot be read.
std::optional<bool> RecordNamesFiles(int32_t position, const std::vector<std::string>& files) {
  const std::string path =
      ulmex::JoinPath(ulmex::TheMailSettings().post_office_dir.value_or(std::string()), "MAIL.BOX");
  ulmex::TFIstream in(path.c_str(), kRecordReadBufferSize, SH_DENYNONE);
  if (in.state() != ulmex::kStreamGood) return std::nullopt;
  in.Seek(position, SEEK_SET);
  MailBox record;
  if (ReadCentralRecord(in, record) != RecordRead::kSound || record.position != position) return false;
  for (const FileItem& item : record.files) {
    char name[16];
    std::snprintf(name, sizeof name, "m%.6s.fil", item.number);
    for (const std::string& file : files)
      if (file == name) return true;
  }
  return false;
}

bool RemoveIfUnnamed(const AbandonedNote& note) {
  const CutSend send = ParseSendNote(note.text);
  if (send.files.empty()) return true;
  if (send.record) {
    const std::optional<bool> named = RecordNamesFiles(*send.record, send.files);
    if (!named) return false;
    if (*named) return true;  // the send was cut off after its record: the files are in use
  }
  const std::string file_dir = ulmex::TheMailSettings().post_office_file_dir.value_or(std::string());
  bool all_gone = true;
  for (const std::string& file : send.files) {
    if (!CheckPlainName(file, "stored file")) continue;
    ADDOEMDEBFSTR("    Stored file %s of a send cut off removed", file.c_str());
    // One that cannot be removed now (the post office out of reach) keeps the note for later.
    if (platform::remove(ulmex::JoinPath(file_dir, file).c_str()) != 0 && platform::dos_errno() != DOS_ENOFILE)
      all_gone = false;
  }
  return all_gone;
}

}  // namespace

void SendNote::FileMade(const std::string& path) { note_.Note("file", ulmex::GetFileName(path, true)); }

void SendNote::AppendingRecordAt(int32_t position) { note_.Note("record", std::to_string(position)); }

void RemoveFilesOfCutOffSends() {
  if (!ulmex::TheMailSettings().post_office_file_dir) return;
  ForEachAbandonedNote(kSendNotePattern, RemoveIfUnnamed);
}

}  // namespace envelopes
