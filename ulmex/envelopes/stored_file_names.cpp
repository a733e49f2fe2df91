// Stored files of envelopes: MAILFIL\mNNNNNN.fil, numbered 0..999999. The numbering is shared
// through FILES.REC, held exclusively while it is read and rewritten; the file itself is
// then created exclusively, so a number drawn twice (FILES.REC unreachable) still gives
// every program its own file.
#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "platform/dos_files.h"
#include "ulmex/core/mail_settings.h"
#include "ulmex/core/path_names.h"
#include "formats/counter_codecs.h"
#include "ulmex/envelopes/envelope_counters.h"

namespace envelopes {
namespace {

constexpr uint64_t kCounterOpenWindowMs = 500;
constexpr uint64_t kCounterOpenPauseMs = 10;
constexpr uint64_t kPeerVisibilityMs = 200;
constexpr uint64_t kAfterNamingMs = 55;
constexpr int kCreationFailuresAllowed = 20;

// The number after `number`, in unsigned arithmetic as FILES.REC may hold anything:
// 999999 and every value beyond it wrap to 0.
int32_t After(uint32_t number) {
  const uint32_t next = number + 1u;
  return next >= static_cast<uint32_t>(kStoredFileNumbers) ? 0 : static_cast<int32_t>(next);
}

void WaitUntil(uint64_t started, uint64_t span) {
  const uint64_t elapsed = platform::clock().monotonic_ms() - started;
  if (elapsed < span) platform::sleep_ms(span - elapsed);
}

int OpenCounterFile(const std::string& path, bool single_attempt) {
  const uint64_t started = platform::clock().monotonic_ms();
  for (;;) {
    const int handle = platform::sopen(path.c_str(), O_RDWR | O_CREAT | O_BINARY, SH_DENYRW, S_IREAD | S_IWRITE);
    if (handle >= 0 || single_attempt) return handle;
    if (platform::clock().monotonic_ms() - started >= kCounterOpenWindowMs) return -1;
    platform::sleep_ms(kCounterOpenPauseMs);
  }
}

std::string StoredFilePath(const std::string& file_dir, int32_t number) {
  char name[32];
  std::snprintf(name, sizeof name, "m%06ld.fil", static_cast<long>(number));
  return ulmex::JoinPath(file_dir, name);
}

}  // namespace

int32_t NextFileCounterIn(const std::string& mail_dir, StoredFileCounter& counter, int32_t current) {
  int32_t next = After(static_cast<uint32_t>(current));
  const std::string path = ulmex::JoinPath(mail_dir, "FILES.REC");
  const int handle = OpenCounterFile(path, counter.counter_failed);
  if (handle < 0) {
    counter.counter_failed = true;
    return next;
  }
  uint8_t bytes[kFilesRecSize];
  const int got = platform::read(handle, bytes, sizeof bytes);
  if (auto stored = DecodeFilesRec(bytes, got > 0 ? static_cast<size_t>(got) : 0)) {
    const auto stored_number = static_cast<uint32_t>(*stored);
    if (stored_number >= static_cast<uint32_t>(next)) next = After(stored_number);
  }
  const FilesRecBytes encoded = EncodeFilesRec(next);
  platform::lseek(handle, 0, SEEK_SET);
  platform::write(handle, encoded.data(), static_cast<unsigned>(encoded.size()));
  platform::close(handle);
  return next;
}

std::string NewStoredFileNameIn(const std::string& mail_dir, StoredFileCounter& counter, bool wait_for_peers,
                                char* number, const CreatedFileNotice& created) {
  if (number != nullptr) std::memcpy(number, "999999", 7);
  const std::string file_dir = ulmex::JoinPath(mail_dir, "MAILFIL");
  counter.counter_failed = false;
  int failures = 0;
  // Every number taken already: give up instead of walking the directory for ever.
  int32_t skipped = 0;
  std::string path;
  for (;;) {
    counter.current = NextFileCounterIn(mail_dir, counter, counter.current);
    path = StoredFilePath(file_dir, counter.current);
    if (platform::access(path.c_str(), 0) == 0) {
      if (++skipped >= kStoredFileNumbers) return {};
      continue;
    }
    const bool drawn = !counter.counter_failed;  // from FILES.REC: no one else's number
    if (created && drawn) created(path, StoredFileEvent::kMayBeMade);
    const int handle =
        platform::sopen(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_BINARY, SH_DENYRW, S_IREAD | S_IWRITE);
    if (handle < 0) {
      // A create whose answer was lost (the file server gone mid-call) may have made the file
      // all the same: it stays told of, and the caller deletes it with the others it does
      // not use.
      if (created && drawn && platform::dos_errno() != DOS_ENODEV) created(path, StoredFileEvent::kNotMade);
      if (failures >= kCreationFailuresAllowed) return {};
      ++failures;
      continue;
    }
    if (created && !drawn) created(path, StoredFileEvent::kMayBeMade);
    if (wait_for_peers) WaitUntil(platform::clock().monotonic_ms(), kPeerVisibilityMs);
    platform::close(handle);
    const int reopened = platform::sopen(path.c_str(), O_RDWR | O_BINARY, SH_DENYRW);
    if (reopened < 0) {
      // The file made for this name is of no use: it is deleted (the caller was told of it, and
      // takes it back when it cannot be deleted now).
      platform::remove(path.c_str());
      if (failures >= kCreationFailuresAllowed) return {};
      ++failures;
      continue;
    }
    platform::close(reopened);
    break;
  }
  platform::sleep_ms(kAfterNamingMs);
  if (number != nullptr) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%06ld", static_cast<long>(counter.current));
    std::memcpy(number, digits, 6);
    number[6] = '\0';
  }
  return path;
}

}  // namespace envelopes

namespace envelopes {
namespace {

// One numbering per file directory, for as long as the library stays loaded.
StoredFileCounter& CounterOf(int local) {
  static StoredFileCounter local_counter;
  static StoredFileCounter post_office_counter;
  return local != 0 ? local_counter : post_office_counter;
}

const std::optional<std::string>& MailDirOf(int local) {
  const ulmex::MailSettings& settings = ulmex::TheMailSettings();
  return local != 0 ? settings.local_mail_dir : settings.post_office_dir;
}

}  // namespace

int32_t NextFileCounter(int32_t current, int local) {
  const std::optional<std::string>& dir = MailDirOf(local);
  if (!dir || dir->empty()) return After(static_cast<uint32_t>(current));
  StoredFileCounter fresh;
  return NextFileCounterIn(*dir, fresh, current);
}

char* NewStoredFileName(char* destination, size_t size, int local, char* number, const CreatedFileNotice& created) {
  if (destination == nullptr || size == 0) return nullptr;
  destination[0] = '\0';
  if (number != nullptr) std::memcpy(number, "999999", 7);
  const std::optional<std::string>& dir = MailDirOf(local);
  if (!dir || dir->empty()) return nullptr;
  const std::string path = NewStoredFileNameIn(*dir, CounterOf(local), local == 0, number, created);
  if (path.empty() || path.size() >= size) return nullptr;
  std::memcpy(destination, path.c_str(), path.size() + 1);
  return destination;
}

}  // namespace envelopes
