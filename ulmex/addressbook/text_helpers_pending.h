// TO BE REPLACED: stands in for the code-page conversion of common/ (DosToWin) and the text
// helper of ulmex/core/ (TrimRight) until both are in main; then the address book includes
// theirs and this file goes.
#ifndef ULMEX_ADDRESSBOOK_TEXT_HELPERS_PENDING_H
#define ULMEX_ADDRESSBOOK_TEXT_HELPERS_PENDING_H

#include <string>
#include <string_view>

namespace ulmex::pending {

// The text without trailing blanks, tabs and line feeds.
inline std::string TrimmedRight(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\n')) --end;
  return std::string(text.substr(0, end));
}

// Code page 866 to 1251: only the letters А..я move; every other byte stays.
inline std::string DosToWin(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80 && byte <= 0xAF) c = static_cast<char>(byte + 0x40);
    else if (byte >= 0xE0 && byte <= 0xEF) c = static_cast<char>(byte + 0x10);
  }
  return out;
}

}  // namespace ulmex::pending

#endif
