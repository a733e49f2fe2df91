#include "ulmex/envelopes/envelope_packing.h"

#include <cstdlib>
#include <optional>
#include <string>

#include "common/envelope_records.h"
#include "platform/dos_files.h"
#include "ulmex/core/copy_file.h"
#include "ulmex/core/directories.h"
#include "ulmex/core/path_names.h"
#include "ulmex/core/unique_name.h"
#include "ulmex/envelopes/archiver_module.h"
#include "ulmex/envelopes/envelope_conversion.h"
#include "ulmex/envelopes/envelope_counters.h"
#include "ulmex/envelopes/envelope_names.h"
#include "ulmex/envelopes/mail_files.h"
#include "ulmex/envelopes/scratch_directories.h"
#include "ulmex/ulmex.h"

namespace envelopes {
namespace {

constexpr size_t kPathBufferSize = 260;

std::string_view OwnName(std::string_view path) {
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool ExtensionExcluded(const std::string& list, std::string_view path) {
  std::string extension = ulmex::GetExtension(path);
  if (extension.empty() || extension == " ") return false;
  for (char& c : extension)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  size_t start = 0;
  while (start < list.size()) {
    size_t end = list.find(';', start);
    if (end == std::string::npos) end = list.size();
    const std::string_view entry(list.data() + start, end - start);
    if (!entry.empty() && std::string_view(extension).substr(0, entry.size()) == entry) return true;
    start = end + 1;
  }
  return false;
}

void SetStoredFile(EMFILEITEM& item, std::string_view name) {
  std::free(item.storedFile);
  item.storedFile = envelope_records::CopyText(std::string(name).c_str());
}

// A fresh stored-file name in the local file directory, the empty file deleted again so
// that the archiver or the copy creates it; empty when none could be made.
std::string FreshLocalStoredFile() {
  char path[kPathBufferSize];
  if (NewStoredFileName(path, sizeof path, 1, nullptr) == nullptr) return {};
  platform::remove(path);
  return path;
}

bool Pack(ArchiverModule& archiver, const std::string& archive, const std::string& source) {
  const std::string command = "pkzip -S -j " + CommandWord(archive) + " " + CommandWord(source);
  ADDOEMDEBSTR(command.c_str());
  const uint16_t result = archiver.Run(kArchiverPackOrdinal, command.c_str());
  ADDDEBFSTR("   Res %u", static_cast<unsigned>(result));
  return result == 0;
}

// The archive holds the file under its own name, and receiving asks for it by the name its
// file entry keeps (8 + 3 capitals). A file named otherwise is packed from a scratch
// directory of its own (scratch_directories.h), under the entry's name: a copy of a file to
// send, or the stored copy itself, moved there and back.
class EntryNamedSource {
 public:
  explicit EntryNamedSource(const char* name) : entry_(RecordFileName(name)) {}

  const std::string& entry() const { return entry_; }
  // Path of the file under the entry's name in a new scratch directory; empty when none
  // could be made.
  std::string Place(const std::string& file_dir) {
    const std::optional<PlainName> entry = PlainName::From(entry_);
    if (!entry) return {};
    scratch_.emplace(file_dir, kPackingScratch);
    const std::string* dir = scratch_->Directory();
    return dir != nullptr ? JoinName(*dir, *entry) : std::string();
  }

 private:
  std::string entry_;
  std::optional<ScratchDirectory> scratch_;
};

enum class Packed { kYes, kNo, kSourceUnreadable };

// Packs one file; anything but kYes leaves the item as it was, its stored copy (if any) in
// place. kSourceUnreadable: the file to send could not be read, and the user was told.
Packed PackItem(ArchiverModule& archiver, EMFILEITEM& item, const std::string& file_dir) {
  EntryNamedSource named(item.name);
  if (item.storedFile == nullptr) {
    std::string source = item.name;
    if (OwnName(source) != named.entry()) {
      source = named.Place(file_dir);
      if (source.empty()) return Packed::kNo;
      const int copied = ulmex::CopyFile(source.c_str(), item.name);
      if (copied == ulmex::kCopySourceNotOpened) return Packed::kSourceUnreadable;
      if (copied != ulmex::kCopyOk) return Packed::kNo;
    }
    const std::string archive = FreshLocalStoredFile();
    const bool packed = !archive.empty() && Pack(archiver, archive, source);
    if (source != item.name) platform::remove(source.c_str());
    if (!packed) return Packed::kNo;
    SetStoredFile(item, OwnName(archive));
    return Packed::kYes;
  }
  // An unpacked copy made earlier: it takes the entry's name for the archive to hold it.
  const std::optional<PlainName> stored = PlainName::Check(item.storedFile, "stored file");
  if (!stored) return Packed::kNo;
  const std::string archive = JoinName(file_dir, *stored);
  const std::string source = named.Place(file_dir);
  if (source.empty() || platform::rename(archive.c_str(), source.c_str()) != 0) return Packed::kNo;
  if (Pack(archiver, archive, source)) {
    platform::remove(source.c_str());
    return Packed::kYes;
  }
  // The copy goes back under the stored name the item keeps.
  platform::rename(source.c_str(), archive.c_str());
  return Packed::kNo;
}

void StorePlainCopy(EMFILEITEM& item) {
  const std::string copy = FreshLocalStoredFile();
  if (copy.empty()) return;
  ADDOEMDEBFSTR("  CopyFile %s ->%s", item.name, copy.c_str());
  if (ulmex::CopyFile(copy.c_str(), item.name) == ulmex::kCopyOk) SetStoredFile(item, OwnName(copy));
}

}  // namespace

bool PackingWanted(const ulmex::ArcSettings& arc, std::string_view path) {
  if (arc.arc == 0 || ExtensionExcluded(arc.arc_ext, path)) return false;
  for (const char c : OwnName(path))
    if (static_cast<unsigned char>(c) >= 128) return false;
  return true;
}

void PackEnvelope(EMENVELOPE& envelope) {
  ADDDEBSTR("==> PackEnvelope( )");
  const ulmex::MailSettings& settings = ulmex::TheMailSettings();
  const std::string file_dir = settings.local_file_dir.value_or(std::string());
  // Scratch directories of sends that died while packing.
  if (!file_dir.empty()) RemoveAbandonedScratch(file_dir, kPackingScratch);
  ArchiverModule archiver;
  uint32_t total = 0;
  const int count = envelope.files != nullptr ? envelope.files->count : 0;
  for (int i = 0; i < count; ++i) {
    EMFILEITEM* item = envelope.files->items[i];
    if (item == nullptr || item->name == nullptr) continue;
    if ((item->flags & EML_FILE_PACKED) == 0) {
      bool pack = PackingWanted(settings.arc, item->name);
      if (pack) {
        int32_t size = -1;
        if (item->storedFile == nullptr)
          size = ulmex::FileSize(item->name);
        else if (const std::optional<PlainName> stored = PlainName::From(item->storedFile))
          size = ulmex::FileSize(JoinName(file_dir, *stored).c_str());
        pack = size >= 0 && static_cast<uint32_t>(size) >= settings.arc.arc_min;
      }
      const Packed packed = pack ? PackItem(archiver, *item, file_dir) : Packed::kNo;
      if (packed == Packed::kYes)
        item->flags |= EML_FILE_PACKED;
      else if (item->storedFile == nullptr && packed != Packed::kSourceUnreadable)
        StorePlainCopy(*item);  // an unreadable file was reported once already
    }
    const std::optional<PlainName> stored =
        item->storedFile != nullptr ? PlainName::Check(item->storedFile, "stored file") : std::nullopt;
    if (stored) {
      const int32_t size = ulmex::FileSize(JoinName(file_dir, *stored).c_str());
      if (size >= 0) total += static_cast<uint32_t>(size);
    }
  }
  envelope.size = total;
  ADDDEBSTR("==> End => PackEnvelope( )");
}

}  // namespace envelopes
