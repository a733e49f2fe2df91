#include "ulmex/envelopes/send_recovery.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/dos_files.h"
#include "ulmex/core/file_streams.h"
#include "ulmex/core/mail_settings.h"
#include "ulmex/core/path_names.h"
#include "ulmex/envelopes/envelope_names.h"
#include "ulmex/envelopes/mail_files.h"
#include "ulmex/envelopes/mailbox_streams.h"
#include "ulmex/ulmex.h"

namespace envelopes {
namespace {

constexpr uint16_t kRecordReadBufferSize = 1024;

struct CutSend {
  std::vector<std::string> files;
  std::optional<int32_t> record;
  std::optional<platform::FileIdentity> central_file;  // which file MAIL.BOX was
};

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
    }
  });
  return send;
}

// Of the noted files, those the record at the position names: all of them when MAIL.BOX was
// replaced since (a compaction has moved the record, and which file it names is not known
// any more), none when no record of the send stands there; nothing when MAIL.BOX cannot be
// read.
std::optional<std::vector<std::string>> FilesInUse(int32_t position, const std::vector<std::string>& files,
                                                   const std::optional<platform::FileIdentity>& central_file) {
  const std::string path = PostOfficeFile("MAIL.BOX");
  if (central_file) {
    platform::DosFileIdentity now;
    if (platform::dos_file_identity(path.c_str(), &now) != 0 || !now.exists) return std::nullopt;
    if (now.device != central_file->device || now.inode != central_file->inode) return files;
  }
  ulmex::TFIstream in(path.c_str(), kRecordReadBufferSize, SH_DENYNONE);
  if (in.state() != ulmex::kStreamGood) return std::nullopt;
  in.Seek(position, SEEK_SET);
  MailBox record;
  std::vector<std::string> in_use;
  if (ReadCentralRecord(in, record) != RecordRead::kSound || record.position != position) return in_use;
  for (const FileItem& item : record.files) {
    char name[16];
    std::snprintf(name, sizeof name, "m%.6s.fil", item.number);
    for (const std::string& file : files)
      if (file == name) in_use.push_back(file);
  }
  return in_use;
}

// Deletes the noted files that no record of the send names: all of them when the send was
// cut off before its record, the ones it made but did not use when the record is in
// MAIL.BOX.
bool RemoveIfUnnamed(const AbandonedNote& note) {
  const CutSend send = ParseSendNote(note.text);
  if (send.files.empty()) return true;
  std::vector<std::string> in_use;
  if (send.record) {
    std::optional<std::vector<std::string>> named = FilesInUse(*send.record, send.files, send.central_file);
    if (!named) return false;
    in_use = std::move(*named);
  }
  const std::string file_dir = ulmex::TheMailSettings().post_office_file_dir.value_or(std::string());
  bool all_gone = true;
  for (const std::string& file : send.files) {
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

}  // namespace

void SendNote::FileMade(const std::string& path) { note_.Note("file", ulmex::GetFileName(path, true)); }

void SendNote::FileNotMade(const std::string& path) { note_.Note("unmade", ulmex::GetFileName(path, true)); }

void SendNote::AppendingRecordAt(int32_t position, const platform::FileIdentity& file) {
  note_.Note("record", std::to_string(position) + " " + std::to_string(file.device) + ":" + std::to_string(file.inode));
}

void RemoveFilesOfCutOffSends() {
  if (!ulmex::TheMailSettings().post_office_file_dir) return;
  ForEachAbandonedNote(kSendNotePattern, RemoveIfUnnamed);
}

}  // namespace envelopes
