// The two counter files that keep envelope stamps and stored-file numbers unique:
//   date.rec   exactly 6 bytes: the last issued stamp (day, month, year - 1900, h, m, s)
//   FILES.REC  exactly 4 bytes: the last issued stored-file number, signed 32-bit LE
// Shorter files hold nothing usable and read as absent.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace envelopes {

constexpr size_t kDateRecSize = 6;
constexpr size_t kFilesRecSize = 4;
// Stored files are numbered 0..999999 (m000000.fil .. m999999.fil).
constexpr int32_t kStoredFileNumbers = 1000000;

using DateRecBytes = std::array<uint8_t, kDateRecSize>;
using FilesRecBytes = std::array<uint8_t, kFilesRecSize>;

inline std::optional<DateRecBytes> DecodeDateRec(const uint8_t* data, size_t size) {
  if (size < kDateRecSize) return std::nullopt;
  DateRecBytes stamp;
  for (size_t i = 0; i < kDateRecSize; ++i) stamp[i] = data[i];
  return stamp;
}

inline DateRecBytes EncodeDateRec(const DateRecBytes& stamp) { return stamp; }

inline std::optional<int32_t> DecodeFilesRec(const uint8_t* data, size_t size) {
  if (size < kFilesRecSize) return std::nullopt;
  const uint32_t value = static_cast<uint32_t>(data[0]) | (static_cast<uint32_t>(data[1]) << 8) |
                         (static_cast<uint32_t>(data[2]) << 16) | (static_cast<uint32_t>(data[3]) << 24);
  return static_cast<int32_t>(value);
}

inline FilesRecBytes EncodeFilesRec(int32_t number) {
  const auto value = static_cast<uint32_t>(number);
  return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
          static_cast<uint8_t>(value >> 24)};
}

}  // namespace envelopes
