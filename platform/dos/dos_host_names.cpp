#include "dos_host_names.h"

#include <array>

#include "../cp866_table.h"
#include "platform/transliteration.h"

namespace platform::dos {
namespace {

bool is_ascii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// Capitals of code page 866: a..z, а..п (A0..AF) and р..я (E0..EF) to А..Я (80..9F), and
// the pairs ё є ї ў (F1 F3 F5 F7) to Ё Є Ї Ў (F0 F2 F4 F6).
constexpr unsigned char upper_byte(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 0x20);
  if (c >= 0xA0 && c <= 0xAF) return static_cast<unsigned char>(c - 0x20);
  if (c >= 0xE0 && c <= 0xEF) return static_cast<unsigned char>(c - 0x50);
  if (c >= 0xF1 && c <= 0xF7 && (c & 1) != 0) return static_cast<unsigned char>(c - 1);
  return c;
}

constexpr std::array<unsigned char, 256> kUpper = [] {
  std::array<unsigned char, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = upper_byte(static_cast<unsigned char>(c));
  return table;
}();

bool same_without_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (kUpper[static_cast<unsigned char>(a[i])] != kUpper[static_cast<unsigned char>(b[i])]) return false;
  return true;
}

// A common form may hold characters that DOS does not allow in a name ('"' for "«").
char name_char(char c) {
  switch (c) {
    case '"': case '*': case '?': case '<': case '>': case '|': case '\\': case '/': case ':': return '_';
    default: return c;
  }
}

}  // namespace

std::string host_name(std::string_view dos_name) {
  if (is_ascii(dos_name)) return std::string(dos_name);
  std::string out;
  out.reserve(dos_name.size() * 2);
  for (char c : dos_name) cp866_chars::append_utf8(out, cp866_chars::char_of(static_cast<unsigned char>(c)));
  return out;
}

bool host_keeps_as_is(std::string_view dos_name) { return is_ascii(dos_name) || !cp866_chars::is_utf8(dos_name); }

std::string dos_name(std::string_view host_name) {
  if (is_ascii(host_name) || !cp866_chars::is_utf8(host_name)) return std::string(host_name);
  std::string out;
  out.reserve(host_name.size());
  for (size_t at = 0; at < host_name.size();) {
    const cp866_chars::Decoded decoded = *cp866_chars::decode_utf8(host_name, at);
    at += decoded.length;
    if (auto byte = cp866_chars::byte_of(decoded.c)) {
      out += static_cast<char>(*byte);
    } else if (auto form = common_form(decoded.c)) {
      // Forms are written in UTF-8 and hold only characters of the code page.
      for (size_t f = 0; f < form->size();) {
        const auto part = cp866_chars::decode_utf8(*form, f);
        f += part ? part->length : 1;
        const auto byte_of_part = part ? cp866_chars::byte_of(part->c) : std::nullopt;
        out += byte_of_part ? name_char(static_cast<char>(*byte_of_part)) : '_';
      }
    } else {
      out += '_';
    }
  }
  return out;
}

std::string dos_upper(std::string_view dos_name) {
  std::string out(dos_name);
  for (char& c : out) c = static_cast<char>(kUpper[static_cast<unsigned char>(c)]);
  return out;
}

bool host_entry_matches(std::string_view host_entry, std::string_view dos_name_given) {
  if (is_ascii(host_entry)) return same_without_case(host_entry, dos_name_given);
  return same_without_case(dos_name(host_entry), dos_name_given);
}

}  // namespace platform::dos
