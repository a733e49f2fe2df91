#include "ulmex/envelopes/receive_delivery.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "platform/dos_files.h"
#include "ulmex/core/copy_file.h"
#include "ulmex/core/directories.h"
#include "ulmex/core/mail_settings.h"
#include "ulmex/core/path_names.h"
#include "ulmex/core/unique_name.h"
#include "ulmex/envelopes/archiver_module.h"
#include "ulmex/envelopes/envelope_names.h"
#include "ulmex/envelopes/mail_files.h"
#include "ulmex/envelopes/scratch_directories.h"
#include "ulmex/envelopes/receive_refusals.h"
#include "ulmex/ulmex.h"
#include "unizip/unizip.h"

namespace envelopes {
namespace {

constexpr const char* kDeliveredPattern = "M??????.FIL";


// Upper bound on the names tried for one file, so a directory whose names are all taken ends the
// search instead of looping on.
constexpr int kMostNamesTried = 10000;

// Renames a file of the scratch directory to a free M??????.FIL name of the receive
// directory; each name is noted before the rename that may take it (a rename never
// replaces a file).
std::optional<std::string> MoveIntoReceiveDirectory(const std::string& source, const char* receive_dir,
                                                    const DeliveredFileNotice& notice) {
  // A negative starting number means the directory could not be looked at. Numbers are taken
  // modulo 1000000 to fit the six ? places, so after 999999 the search goes on at 0.
  int32_t number = ulmex::NextNumber(receive_dir, kDeliveredPattern);
  if (number < 0) return std::nullopt;
  for (int tried = 0; tried < kMostNamesTried; ++tried, ++number) {
    const std::string target = ulmex::JoinPath(receive_dir, ulmex::FillPattern(kDeliveredPattern, number % 1000000));
    if (platform::access(target.c_str(), 0) == 0) continue;
    notice("delivering", target + "|" + source);
    if (platform::rename(source.c_str(), target.c_str()) == 0) {
      notice("delivered", target);
      return target;
    }
    // If the target is now present, another process took that name between the check and the
    // rename, so the next number is tried.
    if (platform::access(target.c_str(), 0) != 0) return std::nullopt;  // not taken: the rename failed
  }
  return std::nullopt;
}

// The copy is removed when the move fails, so the next call finds the name COPY.FIL free again.
std::optional<std::string> CopyPlainFile(const std::string& source, const char* receive_dir, ScratchDirectory& scratch,
                                         const DeliveredFileNotice& notice) {
  const std::string* dir = scratch.Directory();
  if (dir == nullptr) return std::nullopt;
  const std::string copy = ulmex::JoinPath(*dir, "COPY.FIL");
  if (ulmex::CopyFile(copy.c_str(), source.c_str()) != ulmex::kCopyOk) return std::nullopt;
  const std::optional<std::string> target = MoveIntoReceiveDirectory(copy, receive_dir, notice);
  if (!target) platform::remove(copy.c_str());
  return target;
}

// What the packed files of a letter may still unpack to: ARCRATIO times the size of the
// letter's stored files as they arrived (the size in its record is the sender's word).
class UnpackBudget {
 public:
  // Items without a valid stored name, and stored files whose size comes back negative, add
  // nothing. Example: stored files of 40000 and 10000 bytes with a ratio of 20 give 1000000. A
  // product past UINT64_MAX is clamped there instead of wrapping.
  UnpackBudget(const EMENVELOPE& envelope, const std::string& stored_dir) {
    uint64_t size = 0;
    for (int i = 0; envelope.files != nullptr && i < envelope.files->count; ++i) {
      const EMFILEITEM* item = envelope.files->items[i];
      const std::optional<PlainName> name =
          item != nullptr && item->storedFile != nullptr ? PlainName::From(item->storedFile) : std::nullopt;
      if (!name) continue;
      const int32_t stored = ulmex::FileSize(JoinName(stored_dir, *name).c_str());
      size += stored < 0 ? 0 : static_cast<uint64_t>(stored);
    }
    const uint64_t ratio = ulmex::TheMailSettings().arc.unpack_ratio;
    left_ = size > UINT64_MAX / ratio ? UINT64_MAX : size * ratio;
  }
  uint64_t left() const { return left_; }
  // The budget never goes below 0: with 1000 left, a 1200-byte file leaves 0. A file whose size
  // cannot be read uses up the whole remainder, so later archives get no room.
  void Spend(const std::string& file) {
    const int32_t size = ulmex::FileSize(file.c_str());
    left_ -= size < 0 ? left_ : std::min<uint64_t>(left_, static_cast<uint64_t>(size));
  }

 private:
  uint64_t left_ = 0;
};

std::optional<std::string> UnpackFile(const std::string& source, std::string name, const char* receive_dir,
                                      ScratchDirectory& scratch, ArchiverModule& archiver, UnpackBudget& budget,
                                      const DeliveredFileNotice& notice) {
  // The dot is dropped before the name is checked and handed to the archiver, so that README. is
  // looked for as README.
  if (!name.empty() && name.back() == '.') name.pop_back();  // a name without extension
  const std::optional<PlainName> plain = name.empty() ? std::nullopt : PlainName::Check(name, "file");
  if (!plain) {
    RefuseReceive(ReceiveRefusal::kUnsafeName, name);
    return std::nullopt;
  }
  const std::string* dir = scratch.Directory();
  if (dir == nullptr) return std::nullopt;
  // The remaining budget goes into the command after -m, so each archive sees only what earlier
  // files left.
  const std::string command = "pkunzip -o -m" + std::to_string(budget.left()) + " " + CommandWord(source) + " " +
                              CommandWord(*dir) + " " + CommandWord(name);
  ADDOEMDEBSTR(command.c_str());
  const uint16_t result = archiver.Run(kArchiverUnpackOrdinal, command.c_str());
  if (result != 0) {
    ADDDEBFSTR("   Res %u", static_cast<unsigned>(result));
    // Only these codes record a refusal for the client; any other failure just ends the delivery.
    if (result == UNIZIP_E_TOOBIG)
      RefuseReceive(ReceiveRefusal::kUnpacksTooLarge, name);
    else if (result == UNIZIP_E_BADZIP || result == UNIZIP_E_NOENTRY)
      RefuseReceive(ReceiveRefusal::kDamagedArchive, name);
    return std::nullopt;  // the archiver leaves nothing behind when it fails
  }
  const std::string extracted = JoinName(*dir, *plain);
  // Spent before the move, so the budget shrinks even if the move then fails.
  budget.Spend(extracted);
  const std::optional<std::string> target = MoveIntoReceiveDirectory(extracted, receive_dir, notice);
  if (!target) platform::remove(extracted.c_str());
  return target;
}

}  // namespace

std::optional<std::vector<std::string>> DeliverFiles(const EMENVELOPE& envelope, const char* receive_dir,
                                                     const DeliveredFileNotice& notice) {
  return DeliverFilesFrom(envelope, ulmex::TheMailSettings().local_file_dir.value_or(std::string()), receive_dir,
                          notice);
}

// Stops at the first item that cannot be delivered. Returning then destroys delivered, which
// removes every file already moved in. An item without a stored file, or one whose name fails the
// check (refused as unsafe), fails the whole delivery. An envelope with no items gives an empty
// list.
std::optional<std::vector<std::string>> DeliverFilesFrom(const EMENVELOPE& envelope, const std::string& stored_dir,
                                                         const char* receive_dir, const DeliveredFileNotice& notice) {
  if (!ulmex::DirExists(receive_dir)) {
    ADDOEMDEBFSTR("    No receive directory %s", receive_dir);
    return std::nullopt;
  }
  RemoveAbandonedScratch(receive_dir, kReceivingScratch);
  DeliveredFiles delivered;
  ScratchDirectory scratch(receive_dir, kReceivingScratch);
  ArchiverModule archiver;
  UnpackBudget budget(envelope, stored_dir);
  const int count = envelope.files != nullptr ? envelope.files->count : 0;
  for (int i = 0; i < count; ++i) {
    const EMFILEITEM* item = envelope.files->items[i];
    std::optional<std::string> path;
    const std::optional<PlainName> stored =
        item != nullptr && item->storedFile != nullptr ? PlainName::Check(item->storedFile, "stored file") : std::nullopt;
    if (item != nullptr && item->storedFile != nullptr && !stored) RefuseReceive(ReceiveRefusal::kUnsafeName, item->storedFile);
    if (stored) {
      const std::string source = JoinName(stored_dir, *stored);
      path = (item->flags & EML_FILE_PACKED) != 0
                 ? UnpackFile(source, item->name != nullptr ? item->name : "", receive_dir, scratch, archiver, budget, notice)
                 : CopyPlainFile(source, receive_dir, scratch, notice);
    }
    if (!path) {
      ADDOEMDEBFSTR("    File %s not delivered into %s", item && item->name ? item->name : "-", receive_dir);
      return std::nullopt;
    }
    delivered.Add(*path);
  }
  // Release hands the paths to the caller, so the destructor removes nothing.
  return delivered.Release();
}

// Removal errors are ignored. The list is cleared so that a later Delete or the destructor does
// not try again.
void DeliveredFiles::Delete() {
  for (const std::string& file : paths_) platform::remove(file.c_str());
  paths_.clear();
}

}  // namespace envelopes
