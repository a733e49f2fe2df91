#include "ulmex/envelopes/receive_journal.h"

#include <cstdio>
#include <cstdlib>

namespace envelopes {
namespace {

// Accepts only text that is wholly a decimal number. Empty text, or text such as 12x, gives
// nothing, so a damaged line is skipped rather than read as 12.
std::optional<long> Number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const std::string copy(text);
  char* end = nullptr;
  const long value = std::strtol(copy.c_str(), &end, 10);
  if (end == nullptr || *end != '\0') return std::nullopt;
  return value;
}

// Expects exactly 12 hex digits after the second space. Example: "4096 3 0A1B2C3D4E5F" has length
// 6 + 1 + 12 = 19 and gives length 4096, kind 3 and stamp bytes 0A through 5F.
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

bool ReceiveJournal::Begin(uint16_t origin_box) {
  // The origin line follows only once the note exists. A note left without it parses with origin
  // 0, which recovery treats as nothing done yet.
  return note_.Begin() && Note("origin", std::to_string(origin_box));
}

bool ReceiveJournal::Note(std::string_view key, std::string_view value) { return note_.Note(key, value); }

void ReceiveJournal::Finish() { note_.Finish(); }

void ReceiveJournal::Leave() { note_.Leave(); }

std::string SavingText(int32_t box_length, uint8_t kind, const RecordStamp& stamp) {
  char text[64];
  std::snprintf(text, sizeof text, "%ld %u %02X%02X%02X%02X%02X%02X", static_cast<long>(box_length),
                static_cast<unsigned>(kind), stamp[0], stamp[1], stamp[2], stamp[3], stamp[4], stamp[5]);
  return text;
}

JournalNote ParseJournalNote(std::string_view text) {
  JournalNote note;
  // For origin, box, saving and saved, the last line wins, and a damaged saving line clears an
  // earlier one. The local, delivering and delivered lines accumulate in note order. The marked,
  // taken and done flags are set by their key alone.
  ForEachNoteLine(text, [&note](std::string_view key, std::string_view value) {
    if (key == "origin") {
      if (auto n = Number(value)) note.origin = static_cast<uint16_t>(*n);
    } else if (key == "box") {
      if (auto n = Number(value)) note.box_entry = static_cast<int32_t>(*n);
    } else if (key == "local" && !value.empty()) {
      note.local_files.emplace_back(value);
    } else if (key == "delivering" && value.find('|') != std::string_view::npos) {
      // The value is split at the first bar: the target name comes before it, the source path
      // after it.
      const size_t bar = value.find('|');
      note.delivering.emplace_back(std::string(value.substr(0, bar)), std::string(value.substr(bar + 1)));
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
  });
  return note;
}

void ForEachAbandonedNote(const std::function<bool(const JournalNote&)>& finish) {
  ForEachAbandonedNote(kReceiveNotePattern,
                       [&finish](const AbandonedNote& note) { return finish(ParseJournalNote(note.text)); });
}

}  // namespace envelopes
