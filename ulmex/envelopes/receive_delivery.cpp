#include "ulmex/envelopes/receive_delivery.h"

#include <string_view>

#include "platform/clock.h"
#include "platform/dos_files.h"
#include "ulmex/core/copy_file.h"
#include "ulmex/core/directories.h"
#include "ulmex/core/mail_settings.h"
#include "ulmex/core/path_names.h"
#include "ulmex/core/unique_name.h"
#include "ulmex/envelopes/archiver_module.h"
#include "ulmex/envelopes/envelope_names.h"
#include "ulmex/ulmex.h"

namespace envelopes {
namespace {

constexpr const char* kDeliveredPattern = "M??????.FIL";
constexpr const char* kScratchPattern = "U??????.TMP";
// A scratch directory younger than this may be one whose owner is still making its owner
// file; looking at that file then could even keep the owner from making it.
constexpr std::time_t kScratchGraceSeconds = 60;

// Deletes every file of a directory, then the directory.
void EmptyAndRemove(const std::string& dir) {
  std::vector<std::string> names;
  platform::ffblk found{};
  if (platform::findfirst(ulmex::JoinPath(dir, "*").c_str(), &found, FA_HIDDEN | FA_SYSTEM) == 0) {
    do names.emplace_back(found.ff_name);
    while (platform::findnext(&found) == 0);
  }
  for (const std::string& name : names) platform::unlink(ulmex::JoinPath(dir, name).c_str());
  platform::rmdir(dir.c_str());
}

// The scratch directory of one delivery, made when the first packed file needs it and
// removed with everything in it at the end.
class Scratch {
 public:
  explicit Scratch(const char* receive_dir) : receive_dir_(receive_dir) {}
  ~Scratch() {
    if (owner_ < 0) return;
    platform::close(owner_);
    EmptyAndRemove(dir_);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  // Null when no scratch directory could be made.
  const std::string* Directory() {
    if (owner_ >= 0) return &dir_;
    const std::optional<std::string> dir = ulmex::UniqueDirectory(receive_dir_, kScratchPattern);
    if (!dir) return nullptr;
    owner_ = platform::sopen(ulmex::JoinPath(*dir, kScratchOwnerFile).c_str(), O_RDWR | O_CREAT | O_EXCL, SH_DENYRW);
    if (owner_ < 0) {
      platform::rmdir(dir->c_str());
      return nullptr;
    }
    dir_ = *dir;
    return &dir_;
  }

 private:
  const char* receive_dir_;
  std::string dir_;
  int owner_ = -1;
};

std::string LocalStoredFile(const char* stored) {
  return ulmex::JoinPath(ulmex::TheMailSettings().local_file_dir.value_or(std::string()), stored);
}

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
                                      Scratch& scratch, ArchiverModule& archiver, const DeliveredFileNotice& notice) {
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
  if (!ulmex::DirExists(receive_dir)) {
    ADDOEMDEBFSTR("    No receive directory %s", receive_dir);
    return std::nullopt;
  }
  RemoveAbandonedScratch(receive_dir);
  std::vector<std::string> delivered;
  Scratch scratch(receive_dir);
  ArchiverModule archiver;
  const int count = envelope.files != nullptr ? envelope.files->count : 0;
  for (int i = 0; i < count; ++i) {
    const EMFILEITEM* item = envelope.files->items[i];
    std::optional<std::string> path;
    if (item != nullptr && item->storedFile != nullptr && CheckPlainName(item->storedFile, "stored file")) {
      const std::string source = LocalStoredFile(item->storedFile);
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

void RemoveAbandonedScratch(const char* receive_dir) {
  std::vector<std::string> dirs;
  platform::ffblk found{};
  if (platform::findfirst(ulmex::JoinPath(receive_dir, kScratchPattern).c_str(), &found, FA_DIREC) == 0) {
    do
      if ((found.ff_attrib & FA_DIREC) != 0) dirs.push_back(ulmex::JoinPath(receive_dir, found.ff_name));
    while (platform::findnext(&found) == 0);
  }
  for (const std::string& dir : dirs) {
    platform::DosFileInfo info{};
    if (platform::dos_file_info(dir.c_str(), &info) != 0 ||
        info.mtime + kScratchGraceSeconds >= platform::clock().wall_time())
      continue;
    // Its owner holds the owner file while it lives: opening it denied to others fails.
    const int owner = platform::sopen(ulmex::JoinPath(dir, kScratchOwnerFile).c_str(), O_RDWR, SH_DENYRW);
    if (owner >= 0)
      platform::close(owner);
    else if (platform::dos_errno() != DOS_ENOFILE)
      continue;
    ADDOEMDEBFSTR("    Abandoned scratch directory %s removed", dir.c_str());
    EmptyAndRemove(dir);
  }
}

}  // namespace envelopes
