#include "ulmex/envelopes/receive_delivery.h"

#include <string_view>

#include "platform/dos_files.h"
#include "ulmex/core/copy_file.h"
#include "ulmex/core/directories.h"
#include "ulmex/core/mail_settings.h"
#include "ulmex/core/path_names.h"
#include "ulmex/core/unique_name.h"
#include "ulmex/envelopes/archiver_module.h"
#include "ulmex/envelopes/envelope_names.h"
#include "ulmex/envelopes/scratch_directories.h"
#include "ulmex/ulmex.h"

namespace envelopes {
namespace {

constexpr const char* kDeliveredPattern = "M??????.FIL";

std::optional<std::string> CopyPlainFile(const std::string& source, const char* receive_dir,
                                         const DeliveredFileNotice& notice) {
  const std::optional<std::string> target = ulmex::UniqueName(receive_dir, kDeliveredPattern);
  if (!target) return std::nullopt;
  notice(*target);
  if (ulmex::CopyFile(target->c_str(), source.c_str()) == ulmex::kCopyOk) return target;
  platform::remove(target->c_str());
  return std::nullopt;
}

std::optional<std::string> UnpackFile(const std::string& source, std::string name, const char* receive_dir,
                                      ScratchDirectory& scratch, ArchiverModule& archiver, const DeliveredFileNotice& notice) {
  if (!name.empty() && name.back() == '.') name.pop_back();  // a name without extension
  if (name.empty() || !CheckPlainName(name, "file")) return std::nullopt;
  const std::string* dir = scratch.Directory();
  if (dir == nullptr) return std::nullopt;
  const std::string command = "pkunzip -o " + CommandWord(source) + " " + CommandWord(*dir) + " " + CommandWord(name);
  ADDOEMDEBSTR(command.c_str());
  const uint16_t result = archiver.Run(kArchiverUnpackOrdinal, command.c_str());
  if (result != 0) {
    ADDDEBFSTR("   Res %u", static_cast<unsigned>(result));
    return std::nullopt;  // the archiver leaves nothing behind when it fails
  }
  const std::string extracted = ulmex::JoinPath(*dir, name);
  const std::optional<std::string> target = ulmex::MoveToUniqueName(extracted.c_str(), receive_dir, kDeliveredPattern);
  if (target) notice(*target);
  return target;
}

}  // namespace

std::optional<std::vector<std::string>> DeliverFiles(const EMENVELOPE& envelope, const char* receive_dir,
                                                     const DeliveredFileNotice& notice) {
  return DeliverFilesFrom(envelope, ulmex::TheMailSettings().local_file_dir.value_or(std::string()), receive_dir,
                          notice);
}

std::optional<std::vector<std::string>> DeliverFilesFrom(const EMENVELOPE& envelope, const std::string& stored_dir,
                                                         const char* receive_dir, const DeliveredFileNotice& notice) {
  if (!ulmex::DirExists(receive_dir)) {
    ADDOEMDEBFSTR("    No receive directory %s", receive_dir);
    return std::nullopt;
  }
  RemoveAbandonedScratch(receive_dir, kReceivingScratch);
  std::vector<std::string> delivered;
  ScratchDirectory scratch(receive_dir, kReceivingScratch);
  ArchiverModule archiver;
  const int count = envelope.files != nullptr ? envelope.files->count : 0;
  for (int i = 0; i < count; ++i) {
    const EMFILEITEM* item = envelope.files->items[i];
    std::optional<std::string> path;
    if (item != nullptr && item->storedFile != nullptr && CheckPlainName(item->storedFile, "stored file")) {
      const std::string source = ulmex::JoinPath(stored_dir, item->storedFile);
      path = (item->flags & EML_FILE_PACKED) != 0
                 ? UnpackFile(source, item->name != nullptr ? item->name : "", receive_dir, scratch, archiver, notice)
                 : CopyPlainFile(source, receive_dir, notice);
    }
    if (!path) {
      ADDOEMDEBFSTR("    File %s not delivered into %s", item && item->name ? item->name : "-", receive_dir);
      for (const std::string& file : delivered) platform::remove(file.c_str());
      return std::nullopt;
    }
    delivered.push_back(*path);
  }
  return delivered;
}

}  // namespace envelopes
