// Box entry (UserBox), 13 bytes, little-endian:
//   0 record kind, 1 marker (6, or 'D' when deleted), 2..7 stamp,
//   8..11 position of the central record (signed), 12 status.
// Entries are changed in place by single bytes: the marker and the status.
#pragma once

#include <array>
#include <cstdint>

#include "formats/mailbox_records.h"

namespace envelopes {

constexpr size_t kBoxEntrySize = 13;
constexpr int32_t kBoxEntryMarkerOffset = 1;
constexpr int32_t kBoxEntryStatusOffset = 12;

using BoxEntryBytes = std::array<uint8_t, kBoxEntrySize>;

BoxEntryBytes EncodeBoxEntry(const UserBox& entry);

// Reads 13 bytes and stores the fields as read; a reader that runs dry yields zeros for the
// missing bytes and reports Failed().
template <typename In>
In& DecodeBoxEntry(In& in, UserBox& entry) {
  entry.kind = in.Byte();
  entry.marker = in.Byte();
  in.Bytes(entry.stamp.data(), entry.stamp.size());
  entry.position = static_cast<int32_t>(in.Long());
  entry.status = in.Byte();
  return in;
}

}  // namespace envelopes
