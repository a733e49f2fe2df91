#include "ulmex/envelopes/receive_journal.h"

#include <cstdio>
#include <cstdlib>

#include "platform/dos_files.h"
#include "ulmex/core/mail_settings.h"
#include "ulmex/core/path_names.h"
#include "ulmex/core/unique_name.h"

namespace envelopes {
namespace {

constexpr const char* kNotePattern = "R??????.RCV";
constexpr int kNoteAttempts = 100;
constexpr size_t kReadBlock = 4096;

std::optional<std::string> LocalMailDir() { return ulmex::TheMailSettings().local_mail_dir; }

bool WriteAll(int handle, std::string_view text) {
  while (!text.empty()) {
    const int written = platform::write(handle, text.data(), static_cast<unsigned>(text.size()));
    if (written <= 0) return false;
    text.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

std::string ReadAll(int handle) {
  std::string text;
  if (platform::lseek(handle, 0, SEEK_SET) != 0) return text;
  char block[kReadBlock];
  for (int got; (got = platform::read(handle, block, sizeof block)) > 0;) text.append(block, static_cast<size_t>(got));
  return text;
}

std::optional<long> Number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const std::string copy(text);
  char* end = nullptr;
  const long value = std::strtol(copy.c_str(), &end, 10);
  if (end == nullptr || *end != '\0') return std::nullopt;
  return value;
}

std::optional<JournalNote::Saving> ParseSaving(std::string_view value) {
  const size_t first = value.find(' ');
  const size_t second = first == std::string_view::npos ? first : value.find(' ', first + 1);
  if (second == std::string_view::npos || value.size() != second + 1 + 12) return std::nullopt;
  const std::optional<long> length = Number(value.substr(0, first));
  const std::optional<long> kind = Number(value.substr(first + 1, second - first - 1));
  if (!length || !kind) return std::nullopt;
  JournalNote::Saving saving;
  saving.box_length = static_cast<int32_t>(*length);
  saving.kind = static_cast<uint8_t>(*kind);
  for (size_t i = 0; i < saving.stamp.size(); ++i) {
    const std::string hex(value.substr(second + 1 + 2 * i, 2));
    char* end = nullptr;
    saving.stamp[i] = static_cast<uint8_t>(std::strtoul(hex.c_str(), &end, 16));
    if (end != hex.c_str() + 2) return std::nullopt;
  }
  return saving;
}

}  // namespace

ReceiveJournal::~ReceiveJournal() {
  if (handle_ >= 0) platform::close(handle_);
}

bool ReceiveJournal::Begin(uint16_t origin_box) {
  const std::optional<std::string> dir = LocalMailDir();
  if (!dir) return false;
  // Counted from the notes there are (usually none), not with the library's counter of
  // names: the note is taken by creating it, already denied to others.
  int32_t number = ulmex::NextNumber(dir->c_str(), kNotePattern);
  if (number < 0) return false;
  for (int attempt = 0; attempt < kNoteAttempts && handle_ < 0; ++attempt, ++number) {
    const std::string path = ulmex::JoinPath(*dir, ulmex::FillPattern(kNotePattern, number));
    handle_ = platform::sopen(path.c_str(), O_RDWR | O_CREAT | O_EXCL, SH_DENYRW);
    if (handle_ >= 0) path_ = path;
    // Taken, or just made and looked at by a receive cleaning up: that one deletes it.
    else if (platform::dos_errno() != DOS_EEXIST && platform::dos_errno() != DOS_EACCES) return false;
  }
  return handle_ >= 0 && Note("origin", std::to_string(origin_box));
}

bool ReceiveJournal::Note(std::string_view key, std::string_view value) {
  if (handle_ < 0) return false;
  std::string line(key);
  if (!value.empty()) line.append(" ").append(value);
  line += '\n';
  return WriteAll(handle_, line);
}

void ReceiveJournal::Finish() {
  if (handle_ < 0) return;
  Note("done");
  platform::close(handle_);
  handle_ = -1;
  platform::unlink(path_.c_str());
}

std::string SavingText(int32_t box_length, uint8_t kind, const RecordStamp& stamp) {
  char text[64];
  std::snprintf(text, sizeof text, "%ld %u %02X%02X%02X%02X%02X%02X", static_cast<long>(box_length),
                static_cast<unsigned>(kind), stamp[0], stamp[1], stamp[2], stamp[3], stamp[4], stamp[5]);
  return text;
}

JournalNote ParseJournalNote(std::string_view text) {
  JournalNote note;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (end == std::string_view::npos) break;  // a line cut off while it was written
    const size_t blank = line.find(' ');
    const std::string_view key = line.substr(0, blank);
    const std::string_view value = blank == std::string_view::npos ? std::string_view{} : line.substr(blank + 1);
    if (key == "origin") {
      if (auto n = Number(value)) note.origin = static_cast<uint16_t>(*n);
    } else if (key == "box") {
      if (auto n = Number(value)) note.box_entry = static_cast<int32_t>(*n);
    } else if (key == "local" && !value.empty()) {
      note.local_files.emplace_back(value);
    } else if (key == "delivered" && !value.empty()) {
      note.delivered.emplace_back(value);
    } else if (key == "saving") {
      note.saving = ParseSaving(value);
    } else if (key == "saved") {
      if (auto n = Number(value)) note.saved = static_cast<int32_t>(*n);
    } else if (key == "marked") {
      note.marked = true;
    } else if (key == "taken") {
      note.taken = true;
    } else if (key == "done") {
      note.done = true;
    }
  }
  return note;
}

void ForEachAbandonedNote(const std::function<bool(const JournalNote&)>& finish) {
  const std::optional<std::string> dir = LocalMailDir();
  if (!dir) return;
  std::vector<std::string> notes;
  platform::ffblk found{};
  if (platform::findfirst(ulmex::JoinPath(*dir, kNotePattern).c_str(), &found, FA_NORMAL) == 0) {
    do notes.push_back(ulmex::JoinPath(*dir, found.ff_name));
    while (platform::findnext(&found) == 0);
  }
  for (const std::string& path : notes) {
    const int handle = platform::sopen(path.c_str(), O_RDWR, SH_DENYRW);
    if (handle < 0) continue;  // its receive is still at work, or another receive finishes it
    const JournalNote note = ParseJournalNote(ReadAll(handle));
    const bool finished = note.done || finish(note);
    if (finished && !note.done && platform::lseek(handle, 0, SEEK_END) >= 0) WriteAll(handle, "done\n");
    platform::close(handle);
    if (finished) platform::unlink(path.c_str());
  }
}

}  // namespace envelopes
