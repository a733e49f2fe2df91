/*
 * Shares one address dictionary among the programs of a workstation. DictionaryLock opens stem.lck
 * exclusively, waiting while another program holds it, and keeps the id high-water mark in that
 * file; SharedDictionary takes the lock around Load, NewId and Save. Load and Save leave behind
 * loaded_, the dictionary's image as read or written, and stamp_, the identities of its files with
 * the main file first. Refresh checks only that first entry; Save checks every entry, then writes
 * directly, merges against loaded_, or saves a copy and goes on with the other program's
 * dictionary.
 */
#include "ulmex/addressbook/dictionary_sharing.h"

#include <algorithm>
#include <cstdio>

#include "platform/clock.h"
#include "platform/dos_files.h"
#include "ulmex/addressbook/dictionary_file.h"
#include "ulmex/addressbook/dictionary_merge.h"
#include "ulmex/core/path_names.h"

namespace ulmex {

namespace {

// The copy directories are .001 to .999, with the number printed in three digits.
constexpr int kCopyDirectories = 999;

// The detail comes before the optional copy here, unlike the field order of SaveOutcome.
SharedDictionary::SaveOutcome Outcome(SharedDictionary::SaveOutcome::Kind kind, std::string detail,
                                      std::string copy = {}) {
  return SharedDictionary::SaveOutcome{kind, std::move(copy), std::move(detail)};
}

}  // namespace

// ---- the lock ---------------------------------------------------------------------------------

DictionaryLock::DictionaryLock(const std::string& stem) {
  const std::string path = stem + ".lck";
  const uint64_t started = platform::clock().monotonic_ms();
  for (;;) {
    // With SH_DENYRW the open fails with EACCES while another program has the file open; O_CREAT
    // makes the file on first use.
    handle_ = platform::sopen(path.c_str(), O_RDWR | O_CREAT | O_BINARY, SH_DENYRW);
    if (handle_ >= 0) return;
    // Only another program's open is worth waiting for; a lock file that cannot be made or
    // written stays so.
    if (platform::dos_errno() != DOS_EACCES || platform::access(path.c_str(), 2) != 0) return;
    // At 50 ms steps the 10 s limit allows roughly 200 tries; on giving up handle_ stays negative
    // and held() is false.
    if (platform::clock().monotonic_ms() - started >= kDictionaryLockWaitMs) return;
    platform::sleep_ms(kDictionaryLockStepMs);
  }
}

DictionaryLock::~DictionaryLock() {
  if (handle_ >= 0) platform::close(handle_);
}

// The mark is stored as 4 bytes, little-endian, followed by their complement: a file that
// does not check out (torn, or written by something else) reads as no mark at all, so a
// damaged file can never use the ids up.
int32_t DictionaryLock::HighWater() {
  // A new, empty lock file gives a short read and thus the mark 0.
  uint8_t bytes[8];
  if (handle_ < 0 || platform::lseek(handle_, 0, SEEK_SET) != 0 ||
      platform::read(handle_, bytes, sizeof bytes) != static_cast<int>(sizeof bytes))
    return 0;
  // Example: the mark 300 is stored as 2C 01 00 00 D3 FE FF FF; any byte that is not the
  // complement of its partner makes the mark 0.
  for (int i = 0; i < 4; ++i)
    if (static_cast<uint8_t>(~bytes[i]) != bytes[4 + i]) return 0;
  return static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                              static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
}

void DictionaryLock::SetHighWater(int32_t mark) {
  if (handle_ < 0 || platform::lseek(handle_, 0, SEEK_SET) != 0) return;
  const auto value = static_cast<uint32_t>(mark);
  uint8_t bytes[8];
  for (int i = 0; i < 4; ++i) {
    bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    bytes[4 + i] = static_cast<uint8_t>(~bytes[i]);
  }
  platform::write(handle_, bytes, sizeof bytes);
}

// ---- the shared dictionary --------------------------------------------------------------------

SharedDictionary::SharedDictionary(std::optional<std::string> directory, std::string base, std::string ownNode)
    : directory_(std::move(directory)), base_(std::move(base)), ownNode_(std::move(ownNode)) {}

std::string SharedDictionary::Stem() const { return JoinPath(directory_.value_or(""), base_); }

std::string SharedDictionary::MainPath() const { return Stem() + ".dic"; }

// The main file comes first, because Refresh and Load take front() as the main file. Without a
// directory the stamp stays empty, which keeps Refresh from reloading.
SharedDictionary::Stamp SharedDictionary::StampOf(const DictionaryImage& image) const {
  Stamp stamp;
  if (!directory_) return stamp;
  stamp.emplace_back(MainPath(), platform::DosFileIdentity{});
  for (const GatewayFileImage& file : image.gatewayFiles)
    stamp.emplace_back(JoinPath(*directory_, file.base + ".dic"), platform::DosFileIdentity{});
  return Restamp(stamp);
}

SharedDictionary::Stamp SharedDictionary::Restamp(const Stamp& stamp) const {
  Stamp now = stamp;
  for (auto& [path, identity] : now) platform::dos_file_identity(path.c_str(), &identity);
  return now;
}

std::unique_ptr<TAdrDictionary> SharedDictionary::NewDictionary() const {
  auto dictionary = std::make_unique<TAdrDictionary>();
  dictionary->SetOwnNode(ownNode_);
  return dictionary;
}

std::unique_ptr<TAdrDictionary> SharedDictionary::ReadFiles(const std::string& mainPath,
                                                            std::vector<std::string>* shared) const {
  auto dictionary = NewDictionary();
  ReadDictionaryFiles(*dictionary, mainPath, shared);
  return dictionary;
}

// The mark never falls across a reload: the new dictionary is raised to the old one's mark and to
// the lock's. An image that cannot be taken leaves an empty base.
void SharedDictionary::Adopt(std::unique_ptr<TAdrDictionary> dictionary, int32_t lockMark) {
  if (dictionary_) dictionary->RaiseHighWater(dictionary_->HighWater());
  dictionary->RaiseHighWater(lockMark);
  if (!TakeImage(*dictionary, &loaded_)) loaded_ = DictionaryImage{};
  stamp_ = StampOf(loaded_);
  dictionary_ = std::move(dictionary);
}

void SharedDictionary::Load(const char* mainPath) {
  shared_.clear();
  if (!directory_ && !mainPath) {
    auto dictionary = NewDictionary();
    dictionary->CompleteTree();
    Adopt(std::move(dictionary), 0);
    return;
  }
  std::optional<DictionaryLock> lock;
  if (directory_) lock.emplace(Stem());
  // Noted before reading: should a save come in between (only when the lock could not be
  // taken), the content is newer than the note, and the next save merges once too often
  // rather than overwrite a change unseen.
  platform::DosFileIdentity main;
  if (directory_) platform::dos_file_identity(MainPath().c_str(), &main);
  // A given mainPath is read in place of the main file, yet the stamp still names MainPath, so
  // later saves go to the usual files.
  auto dictionary = ReadFiles(mainPath ? std::string(mainPath) : MainPath(), &shared_);
  Adopt(std::move(dictionary), lock && lock->held() ? lock->HighWater() : 0);
  if (!stamp_.empty()) stamp_.front().second = main;
}

bool SharedDictionary::HoldsOwnChanges() {
  if (!dictionary_) return false;
  DictionaryImage now;
  return !TakeImage(*dictionary_, &now) || !(now == loaded_);
}

bool SharedDictionary::Refresh() {
  if (!directory_ || !dictionary_ || stamp_.empty()) return false;
  // A save puts the main file in place last and always replaces it: its identity alone
  // tells whether anybody saved.
  platform::DosFileIdentity main;
  platform::dos_file_identity(stamp_.front().first.c_str(), &main);
  // Unchanged files, or unsaved changes of this program, keep the dictionary as it is; otherwise
  // Load reads the usual files again, not an earlier mainPath.
  if (main == stamp_.front().second || HoldsOwnChanges()) return false;
  Load();
  return true;
}

int32_t SharedDictionary::NewId() {
  if (!dictionary_) return 0;
  if (!directory_) return dictionary_->NewId();
  DictionaryLock lock(Stem());
  // Raising to the lock's mark first puts the new id above every id recorded in the lock file.
  if (lock.held()) dictionary_->RaiseHighWater(lock.HighWater());
  const int32_t id = dictionary_->NewId();
  // An id of 0 means the ids are used up and leaves the mark as it was.
  if (lock.held() && id != 0) lock.SetHighWater(id);
  return id;
}

std::optional<std::string> SharedDictionary::WriteCopy(TAdrDictionary& dictionary) const {
  for (int number = 1; number <= kCopyDirectories; ++number) {
    char extension[8];
    std::snprintf(extension, sizeof extension, ".%03d", number);
    const std::string copy = Stem() + extension;
    // Creating the directory reserves the name: only the program whose mkdir succeeds writes into
    // it.
    if (platform::mkdir(copy.c_str()) != 0) {
      if (platform::dos_errno() == DOS_EACCES && platform::access(copy.c_str(), 0) == 0) continue;  // taken
      return std::nullopt;
    }
    if (WriteDictionaryFiles(dictionary, copy, base_)) return copy;
    return std::nullopt;
  }
  return std::nullopt;
}

SharedDictionary::SaveOutcome SharedDictionary::Save() {
  using Kind = SaveOutcome::Kind;
  if (!directory_ || !dictionary_) return Outcome(Kind::kFailed, "нет локального почтового каталога");
  DictionaryLock lock(Stem());
  if (!lock.held()) return Outcome(Kind::kFailed, "файл блокировки недоступен");
  const int32_t mark = lock.HighWater();
  std::string clash;

  // No noted file changed since the last load or save, so the dictionary is written as it is.
  if (Restamp(stamp_) == stamp_) {
    if (!WriteDictionaryFiles(*dictionary_, *directory_, base_, &clash))
      return Outcome(Kind::kFailed, clash.empty() ? "файл не записан" : "два шлюза пишут один файл");
    // The lock gets the larger of the two marks, so ids handed out by other programs are not given
    // again.
    dictionary_->RaiseHighWater(mark);
    lock.SetHighWater(dictionary_->HighWater());
    if (!TakeImage(*dictionary_, &loaded_)) loaded_ = DictionaryImage{};
    stamp_ = StampOf(loaded_);
    return Outcome(Kind::kWritten, "записан");
  }

  // Another program saved since this one loaded or saved.
  DictionaryImage ours;
  if (!TakeImage(*dictionary_, &ours, &clash)) return Outcome(Kind::kFailed, "два шлюза пишут один файл");
  std::unique_ptr<TAdrDictionary> theirs = ReadFiles(MainPath(), nullptr);
  DictionaryImage theirsImage;
  TakeImage(*theirs, &theirsImage);
  MergeResult merge = MergeImages(loaded_, ours, theirsImage);
  // Raised to both marks, theirs can be adopted on a conflict without lowering the mark.
  theirs->RaiseHighWater(std::max(dictionary_->HighWater(), mark));

  if (merge.merged) {
    auto merged = NewDictionary();
    BuildFromImage(*merged, *merge.merged);
    merged->modified = dictionary_->modified;
    merged->RaiseHighWater(theirs->HighWater());
    // On failure nothing is adopted: dictionary_, loaded_ and stamp_ stay, so the next save takes
    // the merge path again.
    if (!WriteDictionaryFiles(*merged, *directory_, base_, &clash))
      return Outcome(Kind::kFailed, "объединён, но файл не записан");
    lock.SetHighWater(merged->HighWater());
    Adopt(std::move(merged), mark);
    return Outcome(Kind::kMerged, "объединён с изменениями другой программы");
  }

  std::optional<std::string> copy = WriteCopy(*dictionary_);
  if (!copy) return Outcome(Kind::kFailed, "одну запись изменили обе программы, и копия не записана");
  // The program now goes on with the other's dictionary; its own changes survive only in the copy.
  lock.SetHighWater(theirs->HighWater());
  Adopt(std::move(theirs), mark);
  return Outcome(Kind::kRefused, "запись " + std::to_string(merge.conflictId) + " изменили обе программы (" + merge.reason + ")",
                 *copy);
}

}  // namespace ulmex
