// The table of common forms, and the walk that applies it to UTF-8 text.
#include "platform/transliteration.h"

#include <algorithm>
#include <array>

#include "cp866_table.h"

namespace platform {
namespace {

// One table entry: a character and the text written in its place. An empty form drops the
// character.
struct Form {
  char32_t c;
  std::string_view form;
};

// Sorted by character. Forms hold only characters that code page 866 has.
constexpr Form kForms[] = {
    {U'\u00A9', "(C)"}, {U'\u00AB', "\""},  {U'\u00AD', ""},    {U'\u00AE', "(R)"},
    {U'\u00B1', "+-"},  {U'\u00B4', "'"},   {U'\u00B5', "u"},   {U'\u00BB', "\""},  {U'\u00BC', "1/4"},
    {U'\u00BD', "1/2"}, {U'\u00BE', "3/4"}, {U'\u00C0', "A"},   {U'\u00C1', "A"},   {U'\u00C2', "A"},
    {U'\u00C3', "A"},   {U'\u00C4', "A"},   {U'\u00C5', "A"},   {U'\u00C6', "AE"},  {U'\u00C7', "C"},
    {U'\u00C8', "E"},   {U'\u00C9', "E"},   {U'\u00CA', "E"},   {U'\u00CB', "E"},   {U'\u00CC', "I"},
    {U'\u00CD', "I"},   {U'\u00CE', "I"},   {U'\u00CF', "I"},   {U'\u00D0', "D"},   {U'\u00D1', "N"},
    {U'\u00D2', "O"},   {U'\u00D3', "O"},   {U'\u00D4', "O"},   {U'\u00D5', "O"},   {U'\u00D6', "O"},
    {U'\u00D7', "x"},   {U'\u00D8', "O"},   {U'\u00D9', "U"},   {U'\u00DA', "U"},   {U'\u00DB', "U"},
    {U'\u00DC', "U"},   {U'\u00DD', "Y"},   {U'\u00DE', "TH"},  {U'\u00DF', "ss"},  {U'\u00E0', "a"},
    {U'\u00E1', "a"},   {U'\u00E2', "a"},   {U'\u00E3', "a"},   {U'\u00E4', "a"},   {U'\u00E5', "a"},
    {U'\u00E6', "ae"},  {U'\u00E7', "c"},   {U'\u00E8', "e"},   {U'\u00E9', "e"},   {U'\u00EA', "e"},
    {U'\u00EB', "e"},   {U'\u00EC', "i"},   {U'\u00ED', "i"},   {U'\u00EE', "i"},   {U'\u00EF', "i"},
    {U'\u00F0', "d"},   {U'\u00F1', "n"},   {U'\u00F2', "o"},   {U'\u00F3', "o"},   {U'\u00F4', "o"},
    {U'\u00F5', "o"},   {U'\u00F6', "o"},   {U'\u00F8', "o"},   {U'\u00F9', "u"},   {U'\u00FA', "u"},
    {U'\u00FB', "u"},   {U'\u00FC', "u"},   {U'\u00FD', "y"},   {U'\u00FE', "th"},  {U'\u00FF', "y"},
    {U'\u0406', "I"},   {U'\u0456', "i"},   {U'\u0490', "Г"},   {U'\u0491', "г"},   {U'\u2002', " "},
    {U'\u2003', " "},   {U'\u2007', " "},   {U'\u2009', " "},   {U'\u200A', " "},   {U'\u200B', ""},
    {U'\u2010', "-"},   {U'\u2011', "-"},   {U'\u2012', "-"},   {U'\u2013', "-"},   {U'\u2014', "-"},
    {U'\u2015', "-"},   {U'\u2018', "'"},   {U'\u2019', "'"},   {U'\u201A', "'"},   {U'\u201B', "'"},
    {U'\u201C', "\""},  {U'\u201D', "\""},  {U'\u201E', "\""},  {U'\u201F', "\""},  {U'\u2022', "*"},
    {U'\u2026', "..."}, {U'\u202F', " "},   {U'\u2032', "'"},   {U'\u2033', "\""},  {U'\u2039', "<"},
    {U'\u203A', ">"},   {U'\u20AC', "EUR"}, {U'\u2122', "(TM)"}, {U'\u2190', "<-"}, {U'\u2192', "->"},
    {U'\u2212', "-"},   {U'\u2260', "!="},  {U'\u2264', "<="},  {U'\u2265', ">="},  {U'\uFEFF', ""},
};

// Runs at compile time and requires each character to be strictly greater than the one before it.
// This rules out both disorder and duplicates, which the lower_bound in common_form relies on.
constexpr bool Sorted() {
  for (size_t i = 1; i < std::size(kForms); ++i)
    if (kForms[i - 1].c >= kForms[i].c) return false;
  return true;
}
static_assert(Sorted(), "the table is searched by halves");

}  // namespace

// Binary search over kForms. For U+00AE, lower_bound stops on that entry and returns "(R)". For
// U+00B0, which is absent, it stops on U+00B1, and the mismatch gives nullopt. Characters with an
// empty form, such as U+200B, return an engaged optional holding an empty view, which callers must
// tell apart from nullopt.
std::optional<std::string_view> common_form(char32_t c) {
  const auto* end = std::end(kForms);
  const auto* found = std::lower_bound(std::begin(kForms), end, c, [](const Form& f, char32_t key) { return f.c < key; });
  if (found == end || found->c != c) return std::nullopt;
  return found->form;
}

bool dos_code_page_holds(char32_t c) { return cp866_chars::byte_of(c).has_value(); }

// Walks the text one decoded character at a time. Characters the DOS code page holds are copied
// unchanged; others are replaced by their common form. Any character with neither is copied
// unchanged and, when `lacking` is given, listed there once, in order of first appearance.
std::string transliterate_for_dos(std::string_view utf8, std::vector<std::string>* lacking) {
  std::string out;
  // The input size is only a starting guess, since a form can be longer than the UTF-8 it
  // replaces: "(TM)" is four bytes where U+2122 takes three.
  out.reserve(utf8.size());
  for (size_t at = 0; at < utf8.size();) {
    const auto decoded = cp866_chars::decode_utf8(utf8, at);
    // When decode_utf8 yields nothing, the single byte at `at` is copied as it is and the walk
    // moves on by one byte. Undecodable input is therefore kept, and the loop always advances.
    if (!decoded) {
      out += utf8[at++];
      continue;
    }
    const std::string_view original = utf8.substr(at, decoded->length);
    at += decoded->length;
    // The code page is checked before the table, so a character the page holds is kept even if
    // kForms also lists it.
    if (dos_code_page_holds(decoded->c)) {
      out += original;
    } else if (auto form = common_form(decoded->c)) {
      out += *form;
    } else {
      out += original;
      // The linear search keeps `lacking` free of duplicates; a null pointer skips this
      // bookkeeping.
      if (lacking != nullptr && std::find(lacking->begin(), lacking->end(), original) == lacking->end())
        lacking->emplace_back(original);
    }
  }
  return out;
}

}  // namespace platform
