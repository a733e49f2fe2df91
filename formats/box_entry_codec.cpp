/*
 * Packs a UserBox into its 13-byte box entry: kind, marker, stamp, position as four little-endian
 * bytes, then status.
 */
#include "formats/box_entry_codec.h"

namespace envelopes {

BoxEntryBytes EncodeBoxEntry(const UserBox& entry) {
  BoxEntryBytes out{};
  out[0] = entry.kind;
  out[1] = entry.marker;
  for (size_t i = 0; i < entry.stamp.size(); ++i) out[2 + i] = entry.stamp[i];
  const auto position = static_cast<uint32_t>(entry.position);
  for (size_t i = 0; i < 4; ++i) out[8 + i] = static_cast<uint8_t>(position >> (8 * i));
  out[12] = entry.status;
  return out;
}

}  // namespace envelopes
