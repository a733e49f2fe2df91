/*
 * Names a letter for a person. SenderName asks the library to complete the sender's address
 * against the address book. LetterTextName joins the stamp's date, that name and the subject into
 * one file name, cut to the byte count that LetterNameRoom derives from the target directory's
 * length.
 */
#include "tools/cli/letter_names.h"

#include <algorithm>
#include <cstdio>

#include "platform/dos_paths.h"
#include "tools/cli/address_items.h"
#include "tools/cli/received_letter.h"

namespace cli {
namespace {

constexpr const char* kTextExtension = ".txt";
// LetterTextName raises any smaller `most` to this, so at least 12 bytes remain after ".txt".
constexpr size_t kShortestName = 16;

// Blanks of any run become one; the ends lose theirs.
std::string SingleBlanks(const std::string& text) {
  std::string out;
  for (char c : text) {
    // A blank is dropped when nothing precedes it or another blank does, e.g. "  a  b " becomes "a
    // b" once trailing blanks go.
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace

std::string SenderName(const EMENVELOPE& envelope) {
  const std::string address = envelope.sender.address ? envelope.sender.address : "";
  if (address.empty()) return address;
  EMADDRESSITEM typed{};
  // The address serves as both address and name; one with a backslash (gateway\external) is asked
  // about as an external addressee.
  typed.address = typed.name = const_cast<char*>(address.c_str());
  typed.kind = address.find('\\') == std::string::npos ? EML_ADDR_INDIVIDUAL : EML_ADDR_EXTERNAL;
  EMADDRESSITEM* table[] = {&typed};
  EMADDRESSITEMARRAY array{0, 1, 1, table};
  LibraryAddressArray completed;
  // An address the book does not hold comes back with id 0 and its own text.
  if (EMLFILLUSERINFO(&array, completed.out()) == 0 && completed.get() != nullptr && completed.get()->count == 1) {
    const EMADDRESSITEM& found = *completed.get()->items[0];
    // A description that is blank once blank runs are collapsed falls back to the plain address.
    if (found.addressBookId != 0 && found.name != nullptr && SingleBlanks(found.name) != "") return SingleBlanks(found.name);
  }
  return address;
}

std::string LetterTextName(const EMENVELOPE& envelope, const std::string& sender_name, size_t most) {
  std::string date;
  const uint8_t* s = envelope.stamp;
  // A zero day or month means no stamp, and the date is left out; {13, 12, 126} gives
  // "2026-12-13".
  if (s[0] != 0 && s[1] != 0) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", 1900 + s[2], s[1], s[0]);
    date = text;
  }
  std::string head = SingleBlanks(date + " " + sender_name);
  std::string subject = SingleBlanks(envelope.subject ? envelope.subject : "");
  most = std::max(most, kShortestName);
  const size_t room = most - std::string(kTextExtension).size();
  if (head.size() > room) head.resize(room);
  // The subject is cut first. With most 16, room is 12: a head "2026-12-13 X" of 12 bytes leaves
  // the subject empty.
  if (head.size() + 1 + subject.size() > room) subject.resize(room > head.size() + 1 ? room - head.size() - 1 : 0);
  std::string name = SafeFileName(SingleBlanks(head + " " + subject));
  if (name.front() == '.') name.front() = '_';
  return name + kTextExtension;
}

size_t LetterNameRoom(const std::string& dos_directory) {
  constexpr size_t kMost = 120, kCopyNumber = 7;
  const size_t used = dos_directory.size() + 1 + kCopyNumber + 1;
  // For a 20-byte directory, used is 29; the result is the smaller of 120 and MAXPATH minus 29, or
  // 0 when MAXPATH is already reached.
  return used < MAXPATH ? std::min(kMost, MAXPATH - used) : 0;
}

}  // namespace cli
