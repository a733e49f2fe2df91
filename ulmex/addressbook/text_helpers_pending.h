// TO BE REPLACED: stands in for the text helper of ulmex/core/ (TrimRight) until it is in
// main; then the address book includes it and this file goes.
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

}  // namespace ulmex::pending

#endif
