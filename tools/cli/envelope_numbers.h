// The numbers a user types for envelopes: ulmex list numbers the envelopes of a box 1, 2, 3,
// ... in the order listed, and keeps, per box, which envelope each number showed (its entry
// position, central position and stamp) in the workstation's directory. receive, show and
// delete take a number through that listing, so it picks the envelope the user saw even
// when the box changed since: an envelope received or deleted meanwhile is refused, never
// replaced by the one that moved into its place.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "ulmex/ulmex.h"

namespace cli {

// What tells one listed envelope from every other of its box.
struct ListedIdentity {
  int32_t entry_position = -1;
  int32_t central_position = -1;
  std::array<uint8_t, 6> stamp{};

  static ListedIdentity Of(const EMENVELOPE& envelope);
  bool operator==(const ListedIdentity&) const = default;
};

// Keeps the listing of `box` (a name as --box takes it) for the workstation, replacing the
// one before; false with `error` when it cannot be written.
bool SaveListing(const std::string& box, const std::vector<ListedIdentity>& listed, std::string& error);
enum class KeptListing {
  kNone,     // the box was never listed on this workstation
  kKept,     // the listing is in `listed`
  kDamaged,  // a listing is there but cannot be read: its numbers are unknown
};
KeptListing LoadListing(const std::string& box, std::vector<ListedIdentity>& listed);

// The word that tells apart the envelopes of one box where its entries are of more than one
// kind, given envelope by envelope in the order listed; null for the other boxes.
//   sent:      "sent-item" (the sender's own entry) or "receipt" (a recipient received or
//              deleted the letter): the sender's entry is the first of the box that refers to
//              its central record, as it is written when the letter goes out.
//   local-out: "waiting" or "sent"; local: also "received" (the status's name).
class EntryKinds {
 public:
  explicit EntryKinds(uint16_t box_kind) : box_kind_(box_kind) {}
  const char* Next(const EMENVELOPE& envelope);

 private:
  uint16_t box_kind_;
  std::unordered_set<int32_t> central_positions_;
};

}  // namespace cli
