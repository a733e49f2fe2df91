/*
 * Remembers, per box, which envelope each number of the last listing showed, in one text file
 * under the machine root's listings directory, and reads it back so that a number leads to the
 * same envelope later. SaveListing writes a header line and then one line per envelope, which
 * LoadListing parses back. EntryKinds is given each envelope in listed order and keeps state
 * between calls.
 */
#include "tools/cli/envelope_numbers.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>
#include <unistd.h>

#include <filesystem>

#include "platform/dos_paths.h"
#include "tools/cli/status_names.h"

namespace cli {
namespace {

namespace fs = std::filesystem;

constexpr const char* kListingHeader = "ulmex listing 1";

// The box name is the file name, so each box keeps exactly one listing and a new one replaces it.
fs::path ListingPath(const std::string& box) { return fs::path(platform::machine_root()) / "listings" / box; }

}  // namespace

ListedIdentity ListedIdentity::Of(const EMENVELOPE& envelope) {
  ListedIdentity identity;
  identity.entry_position = envelope.entryPosition;
  identity.central_position = envelope.centralPosition;
  std::copy(std::begin(envelope.stamp), std::end(envelope.stamp), identity.stamp.begin());
  return identity;
}

bool SaveListing(const std::string& box, const std::vector<ListedIdentity>& listed, std::string& error) {
  const fs::path path = ListingPath(box);
  std::error_code code;
  fs::create_directories(path.parent_path(), code);
  // Written aside and renamed into place: a listing that runs at the same moment leaves one
  // whole file or the other.
  std::string temporary = (path.parent_path() / ("." + box + ".XXXXXX")).string();
  // mkstemp replaces the XXXXXX inside temporary's buffer, so temporary then names the created
  // file; it lies beside the listing, so the rename stays within one directory.
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) {
    error = "cannot write in " + path.parent_path().string() + ": " + std::strerror(errno);
    return false;
  }
  std::string text = std::string(kListingHeader) + "\n";
  // One line an envelope: its entry position, central position and the six bytes of its stamp.
  text.reserve(text.size() + listed.size() * 40);
  char digits[24];
  const auto field = [&](int64_t value, char after) {
    text.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
    text += after;
  };
  for (const ListedIdentity& e : listed) {
    field(e.entry_position, ' ');
    field(e.central_position, ' ');
    // Each stamp byte but the last is followed by a blank, the last by the line end: entry 5,
    // central 12 and stamp 1 to 6 give "5 12 1 2 3 4 5 6".
    for (size_t i = 0; i < e.stamp.size(); ++i) field(e.stamp[i], i + 1 < e.stamp.size() ? ' ' : '\n');
  }
  bool written = true;
  // Writes until every byte is out; a write that returns zero or an error ends the loop with
  // written false.
  for (size_t at = 0; written && at < text.size();) {
    const ssize_t put = ::write(fd, text.data() + at, text.size() - at);
    written = put > 0;
    if (written) at += static_cast<size_t>(put);
  }
  written = ::close(fd) == 0 && written;
  if (written) fs::rename(temporary, path, code);
  // The error is the rename's message when the rename failed, else errno's text; the temporary
  // file is then removed and any earlier listing stays as it was.
  if (!written || code) {
    error = "cannot write " + path.string() + ": " + (code ? code.message() : std::string(std::strerror(errno)));
    fs::remove(temporary, code);
    return false;
  }
  return true;
}

KeptListing LoadListing(const std::string& box, std::vector<ListedIdentity>& listed) {
  listed.clear();
  std::error_code code;
  const fs::path path = ListingPath(box);
  if (!fs::is_regular_file(path, code)) return KeptListing::kNone;
  std::ifstream in(path);
  std::string line;
  if (!in || !std::getline(in, line) || line != kListingHeader) return KeptListing::kDamaged;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    ListedIdentity e;
    unsigned stamp[6] = {};
    fields >> e.entry_position >> e.central_position;
    for (unsigned& byte : stamp) fields >> byte;
    // A line with fewer than eight readable numbers, an empty line included, makes the whole
    // listing damaged and clears what was read before it.
    if (fields.fail()) return listed.clear(), KeptListing::kDamaged;
    for (size_t i = 0; i < 6; ++i) e.stamp[i] = static_cast<uint8_t>(stamp[i]);
    listed.push_back(e);
  }
  return in.bad() ? KeptListing::kDamaged : KeptListing::kKept;
}

// For the sent box the set remembers every central position seen so far, so central positions 7,
// 7, 9 give sent-item, receipt, sent-item; the result therefore depends on being called once per
// envelope in listed order.
const char* EntryKinds::Next(const EMENVELOPE& envelope) {
  switch (box_kind_) {
    case EML_BOX_SENT:
      return central_positions_.insert(envelope.centralPosition).second ? "sent-item" : "receipt";
    // The whole local box lists every envelope under its selector: the status tells them apart.
    case EML_BOX_LOCAL_OUTGOING:
    case EML_BOX_LOCAL_ALL:
      return StatusName(envelope.status);
    default:
      return nullptr;
  }
}

}  // namespace cli
